#include "ImageFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace {
void putLe16(QByteArray& b, quint32 v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void putLe32(QByteArray& b, quint32 v) {
    putLe16(b, v & 0xFFFF);
    putLe16(b, v >> 16);
}
void putEntry(QByteArray& b, quint16 tag, quint16 type, quint32 value) {
    putLe16(b, tag);
    putLe16(b, type);
    putLe32(b, 1);
    putLe32(b, value);
}
// Qt reads GIF but cannot write it: a GIF of 8-bit codes that never grows its code table (a
// clear code before every 254 pixels), which every decoder reads.
QByteArray gif(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray b("GIF89a", 6);
    putLe16(b, quint32(image.width()));
    putLe16(b, quint32(image.height()));
    b += char(0xF7); // global colour table of 256 entries
    b += char(0);
    b += char(0);
    const QList<QRgb> colours = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours.at(i) : 0;
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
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
    auto put = [&](quint32 code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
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
    put(257);
    if (bitCount > 0)
        codes += char(bits & 0xFF);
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

QImage ImageFiles::picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(colour.darker(200));
    painter.drawRect(0, 0, width - 1, height - 1);
    return image;
}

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
    // TIFF header, an empty IFD0, and IFD1 naming the preview that follows it.
    QByteArray tiff("II", 2);
    putLe16(tiff, 42);
    putLe32(tiff, 8);
    putLe16(tiff, 0);  // IFD0: no entries
    putLe32(tiff, 14); // next IFD
    const quint32 previewOffset = 14 + 2 + 3 * 12 + 4;
    putLe16(tiff, 3);
    putEntry(tiff, 0x0103, 3, 6); // compression: JPEG
    putEntry(tiff, 0x0201, 4, previewOffset);
    putEntry(tiff, 0x0202, 4, quint32(preview.size()));
    putLe32(tiff, 0);
    tiff += preview;
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    if (body.size() + 2 > 65535)
        qFatal("preview too large for an EXIF block");
    QByteArray segment("\xFF\xE1", 2);
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    segment += body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray ImageFiles::jpegDeclaring(const QByteArray& jpeg, int width, int height) {
    // Walk the segments to the start of frame (baseline or progressive): length, precision,
    // height, width.
    QByteArray bytes = jpeg;
    qsizetype at = 2;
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

QByteArray ImageFiles::corruptJpeg() {
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    bytes += QByteArray(200, '\x5A');
    return bytes;
}

QString ImageFiles::write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
