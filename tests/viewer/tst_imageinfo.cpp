/*
 * Checks CImageInfo, which reads a file's header and reports width, height, colour depth and image
 * type for PNG, GIF, JPEG and BMP files. Test files go into a temporary directory, some written by
 * Qt's encoders and some built byte by byte with the helper functions below; each is read with
 * ReadImageInfo and checked field by field through expectValues. The data-driven rows cover the
 * depth rules of each format, sizes past 16 bits and past the int range, the JPEG marker walk and
 * its search limit, and input that is not a picture. Two more tests check that every read clears
 * the previous result and that unreadable paths leave all fields zero.
 */
#include "viewer/CImageInfo.h"

#include "Sandbox.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Appends the low 16 bits of v, high byte first: 0x1234 gives 0x12 then 0x34. Higher bits are
// dropped by the char conversion.
void putBe16(QByteArray& b, quint32 v) {
    b += char(v >> 8);
    b += char(v);
}

// Big-endian 32 bits as two 16-bit halves, upper half first.
void putBe32(QByteArray& b, quint32 v) {
    putBe16(b, v >> 16);
    putBe16(b, v);
}

// Low byte first: 0x1234 gives 0x34 then 0x12.
void putLe16(QByteArray& b, quint32 v) {
    b += char(v);
    b += char(v >> 8);
}

void putLe32(QByteArray& b, quint32 v) {
    putLe16(b, v);
    putLe16(b, v >> 16);
}

// A picture encoded by Qt's own writers.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
    // Encodes into memory through a QBuffer, so no file is needed until writeFile stores the
    // result.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    // qFatal stops the whole run if a format cannot be encoded, rather than letting a row carry
    // empty bytes.
    if (!writer.write(image))
        qFatal("cannot encode %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QImage picture(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    // An indexed image needs a colour table: two entries, with every pixel set to index 1. Other
    // formats get a colour with alpha 180, which only formats with an alpha channel keep.
    if (format == QImage::Format_Indexed8) {
        image.setColorCount(2);
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(255, 255, 255));
        image.fill(1);
    } else {
        image.fill(QColor(200, 120, 40, 180));
    }
    return image;
}

// Signature and IHDR chunk: enough for the header reader, no pixel data.
QByteArray pngHeader(quint32 width, quint32 height, int bitDepth, int colourType) {
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    // 13 is the IHDR data length: width 4, height 4, bit depth 1, colour type 1, and three more
    // bytes.
    putBe32(b, 13);
    b += "IHDR";
    putBe32(b, width);
    putBe32(b, height);
    b += char(bitDepth);
    b += char(colourType);
    b += QByteArray(3, '\0'); // compression, filter, interlace
    // The CRC is written as zero, because the reader does not check it.
    putBe32(b, 0);            // CRC, not examined
    return b;
}

// Header and logical screen descriptor.
QByteArray gifHeader(const char* version, quint32 width, quint32 height, int packed) {
    // QByteArray(const char*) stops at the terminator, so only the six version characters are
    // copied.
    QByteArray b(version);
    putLe16(b, width);
    putLe16(b, height);
    b += char(packed);
    b += '\0'; // background colour index
    b += '\0'; // aspect ratio
    return b;
}

// File header and BITMAPINFOHEADER.
QByteArray bmpHeader(qint32 width, qint32 height, int bitsPerPixel) {
    QByteArray b("BM");
    // 54 is used both as the file size and as the pixel data offset: a 14-byte file header plus a
    // 40-byte info header, with no pixels after them.
    putLe32(b, 54);
    putLe32(b, 0);
    putLe32(b, 54);
    putLe32(b, 40);
    putLe32(b, quint32(width));
    putLe32(b, quint32(height));
    // One plane and the bit count; the 24 zero bytes fill the rest of the 40-byte info header.
    putLe16(b, 1);
    putLe16(b, quint32(bitsPerPixel));
    b += QByteArray(24, '\0');
    return b;
}

const QByteArray soi("\xFF\xD8", 2);

// Marker byte after 0xFF, then a big-endian length that counts its own two bytes but not the
// marker: a 14-byte payload gets length 16.
QByteArray segment(int marker, const QByteArray& payload) {
    QByteArray b("\xFF", 1);
    b += char(marker);
    putBe16(b, quint32(payload.size() + 2));
    return b + payload;
}

// Frame payload: precision 8, height before width, the component count, then three bytes for each
// component.
QByteArray frame(int marker, quint32 height, quint32 width, int components) {
    QByteArray payload(1, 8); // sample precision
    putBe16(payload, height);
    putBe16(payload, width);
    payload += char(components);
    for (int i = 0; i < components; ++i)
        payload += QByteArray("\x01\x11\x00", 3);
    return segment(marker, payload);
}

// A payload that would read as a 0xFFFF × 0xFFFF picture if its segment were taken for a frame.
QByteArray decoyPayload() {
    // Forty 0xFF bytes with the first set to 8, so read as a frame it gives precision 8 and height
    // and width 0xFFFF.
    return QByteArray(40, '\xFF').replace(0, 1, "\x08");
}

QByteArray exifPayload() {
    // Holds a stray 0xFF 0xC0 pair: segment lengths, not a byte search, must lead to the frame.
    QByteArray b("Exif\0\0MM\0\x2A\xFF\xC0\x12\x34\x56\x78", 16);
    return b + QByteArray(300, '\x11');
}

// A picture shown elsewhere in these tests: 640 × 480, three components.
QByteArray minimalJpeg() {
    return soi + frame(0xC0, 480, 640, 3) + QByteArray("\xFF\xD9", 2);
}

} // namespace

class TestImageInfo : public QObject {
    Q_OBJECT

private:
    // m_fileCount gives every written file its own name, image1.bin, image2.bin and so on, inside
    // a directory removed along with the test object.
    QTemporaryDir m_dir;
    int m_fileCount = 0;

    QString writeFile(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("image%1.bin").arg(++m_fileCount));
        QFile file(path);
        // A short write is fatal too, so a row never reads a truncated file.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A failing QCOMPARE here returns only from this helper; the failure is still recorded for the
    // test. Depth() is cast to int for the comparison.
    static void expectValues(const CImageInfo& info, int width, int height, int depth, int imageType) {
        QCOMPARE(info.Width(), width);
        QCOMPARE(info.Height(), height);
        QCOMPARE(int(info.Depth()), depth);
        QCOMPARE(info.ImageType(), imageType);
    }

private Q_SLOTS:
    void readsHeader_data();
    void readsHeader();
    void resetsOnEveryRead();
    void ignoresWhatCannotBeRead();
};

void TestImageInfo::readsHeader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("imageType");

    constexpr int none = CImageInfo::NotRecognised, gif = CImageInfo::Gif, jpeg = CImageInfo::Jpeg,
                  png = CImageInfo::Png, bmp = CImageInfo::Bmp;

    // Files written by Qt's encoders.
    QTest::newRow("Qt PNG, RGB 8-bit")
        << encoded(picture(37, 23, QImage::Format_RGB32), "png") << 37 << 23 << 24 << png;
    QTest::newRow("Qt PNG, RGBA 8-bit")
        << encoded(picture(300, 2, QImage::Format_ARGB32), "png") << 300 << 2 << 32 << png;
    QTest::newRow("Qt PNG, grey 8-bit")
        << encoded(picture(5, 7, QImage::Format_Grayscale8), "png") << 5 << 7 << 8 << png;
    QTest::newRow("Qt PNG, grey 16-bit")
        << encoded(picture(5, 7, QImage::Format_Grayscale16), "png") << 5 << 7 << 16 << png;
    QTest::newRow("Qt PNG, RGBA 16-bit")
        << encoded(picture(9, 4, QImage::Format_RGBA64), "png") << 9 << 4 << 64 << png;
    QTest::newRow("Qt PNG, two-colour palette")
        << encoded(picture(11, 3, QImage::Format_Indexed8), "png") << 11 << 3 << 8 << png;
    QTest::newRow("Qt JPEG, colour") << encoded(picture(640, 480, QImage::Format_RGB32), "jpeg") << 640 << 480
                                     << 24 << jpeg;
    QTest::newRow("Qt JPEG, grey") << encoded(picture(33, 17, QImage::Format_Grayscale8), "jpeg") << 33 << 17
                                   << 8 << jpeg;
    QTest::newRow("Qt JPEG, progressive")
        << encoded(picture(257, 1000, QImage::Format_RGB32), "jpeg", true) << 257 << 1000 << 24 << jpeg;
    // Two bytes in front of the JPEG start do not stop it being found, because the reader searches
    // for the start.
    QTest::newRow("Qt JPEG after two garbage bytes")
        << QByteArray("\x00\x42", 2) + encoded(picture(64, 48, QImage::Format_RGB32), "jpeg") << 64 << 48
        << 24 << jpeg;
    QTest::newRow("Qt BMP, 24-bit bottom-up")
        << encoded(picture(640, 480, QImage::Format_RGB888), "bmp") << 640 << 480 << 24 << bmp;
    // Qt writes a two-colour palette with 4 bits per pixel, and the depth follows the file rather
    // than the image.
    QTest::newRow("Qt BMP, two-colour palette written with 4 bits")
        << encoded(picture(10, 20, QImage::Format_Indexed8), "bmp") << 10 << 20 << 4 << bmp;
    QByteArray topDown = encoded(picture(640, 480, QImage::Format_RGB888), "bmp");
    // Offset 22 is the BMP height field (14-byte file header, width at 18, height at 22). The
    // expected height is 480, the absolute value.
    topDown.replace(22, 4, QByteArray("\x20\xFE\xFF\xFF", 4)); // -480
    QTest::newRow("BMP top-down, height -480") << topDown << 640 << 480 << 24 << bmp;

    // PNG depth per colour type and bit depth.
    QTest::newRow("PNG palette, 4-bit indices") << pngHeader(10, 20, 4, 3) << 10 << 20 << 8 << png;
    QTest::newRow("PNG palette, 1-bit indices") << pngHeader(10, 20, 1, 3) << 10 << 20 << 8 << png;
    QTest::newRow("PNG grey, 1-bit") << pngHeader(10, 20, 1, 0) << 10 << 20 << 1 << png;
    QTest::newRow("PNG RGB, 16-bit") << pngHeader(10, 20, 16, 2) << 10 << 20 << 48 << png;
    QTest::newRow("PNG grey and alpha, 8-bit") << pngHeader(10, 20, 8, 4) << 10 << 20 << 16 << png;
    QTest::newRow("PNG RGBA, 8-bit") << pngHeader(10, 20, 8, 6) << 10 << 20 << 32 << png;
    // 3 × 100 = 300 does not fit in 255, so the depth stays 0 while the size and type are still
    // stored.
    QTest::newRow("PNG RGB, bit depth 100: depth over 255 not stored")
        << pngHeader(10, 20, 100, 2) << 10 << 20 << 0 << png;
    // Colour type 5 clears every field. Type 7 is also unknown, and the JPEG placed after it is
    // then found.
    QTest::newRow("PNG unknown colour type 5") << pngHeader(10, 20, 8, 5) << 0 << 0 << 0 << none;
    QTest::newRow("PNG unknown colour type falls through to a JPEG behind it")
        << pngHeader(10, 20, 8, 7) + minimalJpeg() << 640 << 480 << 24 << jpeg;
    QTest::newRow("PNG 70,000 pixels wide") << pngHeader(70000, 3, 8, 2) << 70000 << 3 << 24 << png;
    QTest::newRow("PNG 100,000 pixels tall") << pngHeader(2, 100000, 8, 0) << 2 << 100000 << 8 << png;
    // 0x80000000 is above the largest int, so the width stays 0 while the height of 5 is kept.
    QTest::newRow("PNG width above 2^31-1 not stored")
        << pngHeader(0x80000000u, 5, 8, 2) << 0 << 5 << 24 << png;
    // The fourth signature byte is replaced with 'x' and the file still counts as PNG.
    QTest::newRow("PNG only three signature bytes compared")
        << QByteArray("\x89PNx") + pngHeader(1, 1, 8, 2).mid(4) << 1 << 1 << 24 << png;
    // Only the signature is present, so the size fields read as zero and only the type is set.
    QTest::newRow("PNG signature alone, rest of buffer zero")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) << 0 << 0 << 0 << png;

    // GIF: little-endian sizes, depth from the packed byte.
    QTest::newRow("GIF89a, packed 0xF7")
        << gifHeader("GIF89a", 0x1234, 0x0102, 0xF7) << 0x1234 << 0x0102 << 8 << gif;
    QTest::newRow("GIF87a, packed 0x80") << gifHeader("GIF87a", 320, 200, 0x80) << 320 << 200 << 1 << gif;
    QTest::newRow("GIF, largest size")
        << gifHeader("GIF89a", 65535, 65535, 0x92) << 65535 << 65535 << 3 << gif;

    // BMP beyond 16 bits, and a header field that cannot be a size.
    QTest::newRow("BMP 70,000 wide, top-down 100,000 tall")
        << bmpHeader(70000, -100000, 32) << 70000 << 100000 << 32 << bmp;
    QTest::newRow("BMP with the most negative height") << bmpHeader(4, INT32_MIN, 1) << 4 << 0 << 1 << bmp;
    QTest::newRow("BMP with a negative width") << bmpHeader(-4, 4, 8) << 0 << 4 << 8 << bmp;

    // JPEG marker scan.
    const QByteArray sof0 = frame(0xC0, 0x0123, 0x0456, 3);
    // The segments before the frame are skipped by their lengths, so the frame-like bytes inside
    // the EXIF payload and the decoy segment are never read as a frame.
    QTest::newRow("JPEG with JFIF, EXIF, tables before the frame")
        << soi + segment(0xE0, QByteArray("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14)) +
               segment(0xE1, exifPayload()) + segment(0xDB, QByteArray(65, '\x02')) +
               segment(0xC4, decoyPayload()) + sof0
        << 0x0456 << 0x0123 << 24 << jpeg;
    // Depth is 8 bits per component: 1 gives 8, 4 gives 32, and 32 gives 256, which is too large
    // to store.
    QTest::newRow("JPEG one component") << soi + frame(0xC0, 10, 20, 1) << 20 << 10 << 8 << jpeg;
    QTest::newRow("JPEG four components") << soi + frame(0xC2, 10, 20, 4) << 20 << 10 << 32 << jpeg;
    QTest::newRow("JPEG 32 components: depth over 255 not stored")
        << soi + frame(0xC0, 10, 20, 32) << 20 << 10 << 0 << jpeg;
    // 0xC4, 0xC8 and 0xCC sit among the frame codes but are skipped; every other code from 0xC0 to
    // 0xCF is taken as a frame, as the loop below shows.
    QTest::newRow("JPEG 0xC4, 0xC8 and 0xCC segments are not frames")
        << soi + segment(0xC4, decoyPayload()) + segment(0xC8, decoyPayload()) +
               segment(0xCC, decoyPayload()) + sof0
        << 0x0456 << 0x0123 << 24 << jpeg;
    for (const int code : {0xC1, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF})
        QTest::addRow("JPEG frame marker 0x%X", code) << soi + frame(code, 7, 9, 3) << 9 << 7 << 24 << jpeg;
    // Extra 0xFF bytes before a marker are skipped.
    QTest::newRow("JPEG fill bytes before a marker")
        << soi + segment(0xE0, QByteArray(16, 'j')) + QByteArray(5, '\xFF') + sof0 << 0x0456 << 0x0123 << 24
        << jpeg;
    // A payload ending in 0xFF must not be taken as the start of the next marker.
    QTest::newRow("JPEG segment ending in 0xFF")
        << soi + segment(0xFE, QByteArray("note\xFF", 5)) + sof0 << 0x0456 << 0x0123 << 24 << jpeg;
    QTest::newRow("JPEG without a frame")
        << soi + segment(0xE0, QByteArray(16, 'j')) + QByteArray("\xFF\xD9", 2) << 0 << 0 << 0 << none;
    // The walk stops beyond a fixed reach: the frame after one 65,537-byte segment, or after two
    // 40,004-byte segments, is not found.
    QTest::newRow("JPEG frame behind a 65,535-byte segment, beyond the limit")
        << soi + segment(0xE1, QByteArray(65533, 'a')) + sof0 << 0 << 0 << 0 << none;
    QTest::newRow("JPEG frame behind two 40,000-byte segments, beyond the limit")
        << soi + segment(0xE1, QByteArray(40000, 'a')) + segment(0xE2, QByteArray(40000, 'b')) + sof0 << 0
        << 0 << 0 << none;
    // A start at offset 65,522 is the last one accepted; one byte more and nothing is recognised.
    QTest::newRow("JPEG after 65,522 garbage bytes: last place found")
        << QByteArray(65522, 'x') + minimalJpeg() << 640 << 480 << 24 << jpeg;
    QTest::newRow("JPEG after 65,523 garbage bytes: beyond the limit")
        << QByteArray(65523, 'x') + minimalJpeg() << 0 << 0 << 0 << none;
    QTest::newRow("JPEG after 70,000 garbage bytes: beyond the buffer")
        << QByteArray(70000, 'x') + minimalJpeg() << 0 << 0 << 0 << none;

    // Nothing recognisable.
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0 << none;
    QTest::newRow("text starting like GIF") << QByteArray("GIx, not a picture\n") << 0 << 0 << 0 << none;
    // The start bytes at offset 65,525 are not recognised.
    QTest::newRow("0xFF 0xD8 0xFF at the very end of the buffer")
        << QByteArray(65525, 'x') + QByteArray("\xFF\xD8\xFF\xC0", 4) << 0 << 0 << 0 << none;
}

void TestImageInfo::readsHeader() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, depth);
    QFETCH(int, imageType);

    // A fresh object for each row, so no earlier read can affect the values.
    CImageInfo info;
    info.ReadImageInfo(writeFile(bytes));
    expectValues(info, width, height, depth, imageType);
}

void TestImageInfo::resetsOnEveryRead() {
    CImageInfo info;
    // A new object reports zeros and NotRecognised before any read.
    expectValues(info, 0, 0, 0, CImageInfo::NotRecognised);

    const QString png = writeFile(pngHeader(800, 600, 8, 6));
    info.ReadImageInfo(png);
    expectValues(info, 800, 600, 32, CImageInfo::Png);

    info.ReadImageInfo(writeFile("plain text, no picture"));
    expectValues(info, 0, 0, 0, CImageInfo::NotRecognised);

    // A PNG whose colour type is unknown must not keep the previous file's depth.
    info.ReadImageInfo(writeFile(gifHeader("GIF89a", 1, 2, 0x07)));
    expectValues(info, 1, 2, 8, CImageInfo::Gif);
    // The GIF before it set depth 8, so zeros here show that a failed PNG read clears the depth
    // too.
    info.ReadImageInfo(writeFile(pngHeader(10, 20, 8, 5)));
    expectValues(info, 0, 0, 0, CImageInfo::NotRecognised);
}

void TestImageInfo::ignoresWhatCannotBeRead() {
    const QString png = writeFile(pngHeader(800, 600, 8, 6));
    const QString missing = m_dir.filePath(QStringLiteral("missing.jpg"));
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.jpg"));
    // Opening a FIFO for reading blocks while no writer has it open, so this case passes only if
    // ReadImageInfo returns.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = writeFile(minimalJpeg());
    // Only the owner's write permission is left, so a normal user cannot open the file for
    // reading.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);

    struct Case {
        const char* what;
        QString path;
    };
    std::vector<Case> cases = {
        {"missing file", missing},
        {"directory", m_dir.path()},
        {"empty path", QString()},
        {"FIFO with no writer", fifo},
    };
    if (::geteuid() != 0) // the superuser reads any file
        cases.push_back({"file without read permission", unreadable});
    for (const auto& c : cases) {
        CImageInfo info;
        // A good PNG is read first, so zeros after the bad path show a reset rather than the
        // starting state.
        info.ReadImageInfo(png);
        info.ReadImageInfo(c.path);
        QVERIFY2(info.Width() == 0 && info.Height() == 0 && info.Depth() == 0 && info.ImageType() == 0,
                 c.what);
    }
    // The missing path must still not exist afterwards, so reading does not create files.
    QVERIFY2(!QFile::exists(missing), "reading a header created the missing file");
}

CORVALA_TEST_MAIN(TestImageInfo)
#include "tst_imageinfo.moc"
