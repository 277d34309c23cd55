/*
 * Builds test pictures and image files. Pictures are drawn with QPainter, then encoded through
 * Qt's writers or a hand-written GIF encoder. Two helpers edit JPEG bytes: one inserts an EXIF
 * APP1 segment, the other rewrites the frame header's dimensions. The JPEG helpers take bytes such
 * as encoded() returns and build new arrays, leaving their input as it was. marked() and
 * markedCorners() work as a pair: one paints coloured corners, the other reads them back from a
 * drawn copy to show where they went. Failing to encode, to find a frame header or to write a file
 * ends the program through qFatal instead of returning an error.
 */
#include "ImageFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace {
// Appends the low 16 bits with the least significant byte first, the order in which GIF stores its
// sizes.
void putLe16(QByteArray& b, quint32 v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
// Qt reads GIF but cannot write it: a GIF of 8-bit codes that never grows its code table (a
// clear code before every 254 pixels), which every decoder reads.
QByteArray gif(const QImage& source) {
    // Threshold dithering reduces the picture to at most 256 palette indices, and each pixel's
    // index byte is then written as its own code.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray b("GIF89a", 6);
    putLe16(b, quint32(image.width()));
    putLe16(b, quint32(image.height()));
    b += char(0xF7); // global colour table of 256 entries
    b += char(0);
    b += char(0);
    // A palette with fewer than 256 colours is padded with black, since the header has announced
    // 256 entries.
    const QList<QRgb> colours = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours.at(i) : 0;
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    // The image descriptor places the image at 0,0 at full size; its zero flags byte means no
    // local colour table and no interlace.
    b += ',';
    putLe16(b, 0);
    putLe16(b, 0);
    putLe16(b, quint32(image.width()));
    putLe16(b, quint32(image.height()));
    b += char(0);
    b += char(8); // minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs each code as 9 bits, least significant bit first, and flushes whole bytes. At most 7
    // bits stay held between calls, so the 32-bit buffer cannot overflow.
    auto put = [&](quint32 code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    // Codes 256 and 257 are clear and end, so a decoder's table starts at 258. It gains at most
    // 253 entries in the 254 codes after each clear, which keeps its next free code below 512,
    // where codes would widen to 10 bits.
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (run == 0)
                put(256);
            put(line[x]);
            run = (run + 1) % 254;
        }
    }
    // The end code is written next, followed by any partial byte with its unused high bits zero.
    put(257);
    if (bitCount > 0)
        codes += char(bits & 0xFF);
    // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length. A
    // zero-length block and the ';' trailer end the file.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        b += char(block.size());
        b += block;
    }
    b += char(0);
    b += ';';
    return b;
}

} // namespace

// The frame is one pixel wide along every edge, in the fill colour darkened to half its
// brightness.
QImage ImageFiles::picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(colour.darker(200));
    painter.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// Each seed gives different colours and positions. Shape sizes scale with the picture: at
// 6000×4000 the ellipses are 50 to 349 pixels wide and 40 to 289 high, and at 600×400 about a
// tenth of that.
QImage ImageFiles::cameraPicture(int seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((seed * 70) % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 70 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37 + seed * 11) % 360, 150 + i % 100, 100 + i % 150));
        painter.drawEllipse((i * 7919 + seed * 131) % width, (i * 104729 + seed * 17) % height,
                            (50 + i % 300) * width / 6000, (40 + (i * 3) % 250) * height / 4000);
    }
    return image;
}

// GIF bypasses QImageWriter and ignores `quality`; for other formats, -1 keeps the writer's
// default quality.
QByteArray ImageFiles::encoded(const QImage& image, const char* format, int quality) {
    if (qstrcmp(format, "gif") == 0)
        return gif(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot encode %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray ImageFiles::jpegWithPreview(const QByteArray& jpeg, const QByteArray& preview) {
    return jpegWithExif(jpeg, 0, preview);
}

QByteArray ImageFiles::jpegWithExif(const QByteArray& jpeg, int orientation, const QByteArray& preview,
                                    bool bigEndian) {
    // Every offset below counts from the start of the TIFF header. put16 and put32 write in the
    // byte order the header announces, and put32 writes its value as two 16-bit halves in that
    // order.
    QByteArray tiff;
    auto put16 = [&](quint32 v) {
        const char hi = char((v >> 8) & 0xFF), lo = char(v & 0xFF);
        tiff += bigEndian ? hi : lo;
        tiff += bigEndian ? lo : hi;
    };
    auto put32 = [&](quint32 v) {
        put16(bigEndian ? v >> 16 : v & 0xFFFF);
        put16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    // Writes one 12-byte IFD entry: tag, type, a count of 1 and a 4-byte value field. Type 3 is
    // SHORT and type 4 is LONG.
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) { // a SHORT sits in the first two bytes of the value field
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    // The TIFF header, IFD0 with the orientation, then IFD1 naming the preview that follows it.
    tiff += bigEndian ? QByteArray("MM", 2) : QByteArray("II", 2);
    put16(42);
    put32(8);
    const quint32 ifd0Entries = orientation ? 1 : 0;
    // IFD1 follows IFD0's count, entries and next-IFD link. With an orientation it starts at 8 + 2
    // + 12 + 4 = 26; without one it starts at 14.
    const quint32 ifd1 = 8 + 2 + ifd0Entries * 12 + 4;
    put16(ifd0Entries);
    if (orientation)
        entry(0x0112, 3, quint32(orientation));
    // IFD0's next-IFD link is 0 when there is no preview, so the chain ends at IFD0.
    put32(preview.isEmpty() ? 0 : ifd1);
    if (!preview.isEmpty()) {
        // The preview bytes start right after IFD1's three entries and its zero link: at 26 + 2 +
        // 36 + 4 = 68 with an orientation, or 56 without one.
        const quint32 previewOffset = ifd1 + 2 + 3 * 12 + 4;
        put16(3);
        entry(0x0103, 3, 6); // compression: JPEG
        entry(0x0201, 4, previewOffset);
        entry(0x0202, 4, quint32(preview.size()));
        put32(0);
        tiff += preview;
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The segment's two-byte length field counts itself, so the body plus 2 must fit in 65535.
    if (body.size() + 2 > 65535)
        qFatal("preview too large for an EXIF block");
    QByteArray segment("\xFF\xE1", 2);
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    segment += body;
    // The new segment goes right after the two start-of-image bytes, ahead of every segment the
    // JPEG already had.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray ImageFiles::jpegDeclaring(const QByteArray& jpeg, int width, int height) {
    // Walk the segments to the start of frame (baseline or progressive): length, precision,
    // height, width.
    QByteArray bytes = jpeg;
    qsizetype at = 2;
    // Each segment is 0xFF, a marker byte and a big-endian length that counts its own two bytes
    // but not the marker, so the next segment starts at at + 2 + length. The test at + 9 < size
    // keeps the width bytes inside the array. Any byte other than 0xFF where a segment should
    // start ends the walk and reaches the qFatal.
    while (at + 9 < bytes.size() && uchar(bytes[at]) == 0xFF) {
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            bytes[at + 5] = char(height >> 8);
            bytes[at + 6] = char(height & 0xFF);
            bytes[at + 7] = char(width >> 8);
            bytes[at + 8] = char(width & 0xFF);
            return bytes;
        }
        at += 2 + (uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]));
    }
    qFatal("no frame header in the JPEG");
}

QImage ImageFiles::marked(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    // The corners are quarter-size. At 64×48, red covers columns 0–15 and rows 0–11, green covers
    // columns 48–63 and rows 0–11, and the bottom corners stay blue.
    painter.fillRect(0, 0, width / 4, height / 4, Qt::red);
    painter.fillRect(width - width / 4, 0, width / 4, height / 4, Qt::green);
    return image;
}

QList<QColor> ImageFiles::markedCorners(const QImage& image) {
    // A pixel matches when each channel is within 60 of the reference, which lets the small shifts
    // from lossy encoding and resampling pass.
    auto near = [](QRgb a, QColor b) {
        return std::abs(qRed(a) - b.red()) < 60 && std::abs(qGreen(a) - b.green()) < 60 &&
               std::abs(qBlue(a) - b.blue()) < 60;
    };
    // Samples a sixteenth of the size in from each corner, at least one pixel, to stay clear of
    // blurred edges. At 64×48 the points are (4,3), (59,3), (4,44) and (59,44), so an unturned
    // copy gives red, green, blue, blue.
    const int dx = std::max(1, image.width() / 16), dy = std::max(1, image.height() / 16);
    const QList<QPoint> at{{dx, dy},
                           {image.width() - 1 - dx, dy},
                           {dx, image.height() - 1 - dy},
                           {image.width() - 1 - dx, image.height() - 1 - dy}};
    QList<QColor> found;
    for (const QPoint& p : at) {
        const QRgb c = image.pixel(p);
        found << (near(c, Qt::red)     ? QColor(Qt::red)
                  : near(c, Qt::green) ? QColor(Qt::green)
                  : near(c, Qt::blue)  ? QColor(Qt::blue)
                                       : QColor(Qt::black));
    }
    return found;
}

QByteArray ImageFiles::corruptJpeg() {
    // A 20-byte header followed by 200 identical filler bytes, with no frame header or scan after
    // it.
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    bytes += QByteArray(200, '\x5A');
    return bytes;
}

QString ImageFiles::write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open or a short write ends the program. The path is returned so that a call can be
    // used inline.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
