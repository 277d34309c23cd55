/*
 * Checks AviClip reading and AnimationPlayer playback. Bundled clips open with 16 frames, loop,
 * and hold still once stopped. Tiny 3 x 2 clips built by AviWriter in plain 8-bit, RLE8 and plain
 * 24-bit form must decode to the same RGB32 picture, and an RLE8 frame may paint over the frame
 * before it. Damaged files, made by patching a 32-bit field at an offset from a chunk marker or by
 * feeding bad RLE codes, must be refused with one error number and a description that names the
 * fault. A failed Open must leave the player with nothing open.
 */
#include "AviWriter.h"
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "platform/AnimationPlayer.h"
#include "platform/AviClip.h"
#include "platform/Directories.h"

#include <QApplication>
#include <QTest>
#include <QtEndian>

// Registering the enum with Qt's metatype system lets it serve as a QTest column type for QFETCH.
Q_DECLARE_METATYPE(AviWriter::Frames)

namespace {
// A 3 x 2 picture (odd width: rows are padded in the file) in the first colours of `palette`.
QList<QRgb> smallPalette() {
    return {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
}

QImage smallPicture() {
    QImage image(3, 2, QImage::Format_Indexed8);
    image.setColorTable(smallPalette());
    // Worked example through the palette: the top row is red, red, green and the bottom row is
    // blue, white, white. Palette index 0 is not used.
    const uchar rows[2][3] = {{1, 1, 2}, {3, 4, 4}};
    for (int y = 0; y < 2; ++y)
        std::copy_n(rows[y], 3, image.scanLine(y));
    return image;
}

AviWriter::Format smallFormat(AviWriter::Frames frames) {
    // The last value is the frame time in microseconds, which framesDecodeExactly reads back as
    // frameMicroseconds.
    return {3, 2, frames, smallPalette(), 50000};
}

QByteArray smallClip(AviWriter::Frames frames, const QList<QByteArray>& chunks) {
    return AviWriter::clip(smallFormat(frames), chunks);
}

// A copy of `data` with the 32-bit value at `offset` bytes after the first `marker` replaced.
QByteArray patched(QByteArray data, const char* marker, int offset, quint32 value) {
    // The data arrives by value, so the caller's clip is left as it was; the value is written
    // little-endian, as the reader expects.
    qToLittleEndian(value, data.data() + data.indexOf(marker) + offset);
    return data;
}
} // namespace

class AnimationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generatedClipsOpenAndPlay_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"FileCopy.avi", "download.avi", "FileDel.avi", "Findfile.avi"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void generatedClipsOpenAndPlay() {
        QFETCH(QString, name);
        AnimationPlayer player;
        player.resize(340, 60);
        player.show();
        player.Open(Directories::resourceFile(name));
        QCOMPARE(player.frameCount(), 16);
        const AviClip clip = AviClip::readFile(Directories::resourceFile(name));
        QCOMPARE(clip.size, QSize(300, 56));
        QVERIFY2(clip.frames.first() != clip.frames.at(8), "the picture moves");

        // it loops: the frame number climbs, then starts again from the first
        player.Play();
        QVERIFY(player.isPlaying());
        // QTRY_VERIFY keeps running the event loop until the condition holds. Reaching the last
        // frame (15) and then seeing a lower number shows that playback wrapped around.
        QTRY_VERIFY(player.currentFrame() == 15);
        QTRY_VERIFY(player.currentFrame() < 15);
        player.Stop();
        // Waiting 200 ms after Stop and finding the same frame shows that nothing still advances
        // the picture.
        const int stoppedOn = player.currentFrame();
        QTest::qWait(200);
        QCOMPARE(player.currentFrame(), stoppedOn);

        player.Close();
        QVERIFY(!player.isOpen());
        player.Play(); // nothing to play
        QVERIFY(!player.isPlaying());
    }

    // Every stored form gives back the picture: rows bottom first, padded to four bytes, colours
    // through the palette or as blue-green-red.
    void framesDecodeExactly_data() {
        QTest::addColumn<AviWriter::Frames>("frames");
        QTest::newRow("plain 8-bit") << AviWriter::Frames::Plain8;
        QTest::newRow("RLE8") << AviWriter::Frames::Rle8;
        QTest::newRow("plain 24-bit") << AviWriter::Frames::Plain24;
    }
    void framesDecodeExactly() {
        QFETCH(AviWriter::Frames, frames);
        const QImage picture = smallPicture();
        // RLE8 has its own encoder, while both plain forms share plainFrame, told which form to
        // write.
        const QByteArray stored = frames == AviWriter::Frames::Rle8 ? AviWriter::rle8Frame(picture)
                                                                    : AviWriter::plainFrame(picture, frames);
        const AviClip clip = AviClip::read(smallClip(frames, {stored, QByteArray()}));
        QCOMPARE(clip.size, QSize(3, 2));
        QCOMPARE(clip.frameMicroseconds, 50000);
        QCOMPARE(clip.frames.size(), 2);
        // The reader hands out RGB32 frames, so the indexed picture is converted before comparing.
        QCOMPARE(clip.frames.at(0), picture.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(clip.frames.at(1), clip.frames.at(0)); // an empty chunk repeats the frame before
    }

    // An RLE8 frame that moves past pixels leaves them as the frame before showed them.
    void rleFramePaintsOverThePreviousOne() {
        const QImage picture = smallPicture();
        // bottom row: skip two pixels, then one pixel of colour 2; end of picture
        const QByteArray delta("\x00\x02\x02\x00\x01\x02\x00\x01", 8);
        const AviClip clip =
            AviClip::read(smallClip(AviWriter::Frames::Rle8, {AviWriter::rle8Frame(picture), delta}));
        QImage expected = picture.convertToFormat(QImage::Format_RGB32);
        // Pixel (2, 1) is the last one in the bottom row, white in the first frame and green
        // (colour 2) after the delta; the bottom row now reads blue, white, green.
        expected.setPixel(2, 1, qRgb(0, 255, 0));
        QCOMPARE(clip.frames.at(1), expected);
    }

    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fault");
        const QImage picture = smallPicture();
        // good is a valid one-frame plain 8-bit clip; each row below damages a copy of it or
        // builds a broken clip from scratch.
        const QByteArray good =
            smallClip(AviWriter::Frames::Plain8, {AviWriter::plainFrame(picture, AviWriter::Frames::Plain8)});
        const auto rle = [](const QByteArray& frame) { return smallClip(AviWriter::Frames::Rle8, {frame}); };

        QTest::newRow("empty file") << QByteArray() << "not an AVI file";
        // Bytes 8 to 11 of a RIFF file hold its form type, so this is still RIFF but of another
        // kind.
        QTest::newRow("another RIFF file") << QByteArray(good).replace(8, 4, "WAVE") << "not an AVI file";
        QTest::newRow("header cut short") << good.left(100) << "cut short";
        QTest::newRow("frames cut short") << good.chopped(30) << "cut short";
        // The patch offsets rely on where each field sits after its marker, as the row names tell:
        // the chunk size after avih, and width, height, compression and palette size after strf.
        QTest::newRow("chunk larger than its list") << patched(good, "avih", 4, 0xFFFFFFF0u) << "larger than";
        QTest::newRow("huge width") << patched(good, "strf", 12, 100000) << "out of range";
        QTest::newRow("huge height") << patched(good, "strf", 16, 0x80000000u) << "out of range";
        QTest::newRow("zero width") << patched(good, "strf", 12, 0) << "out of range";
        QTest::newRow("palette of 1000 colours") << patched(good, "strf", 40, 1000) << "palette";
        QTest::newRow("palette past its chunk") << patched(good, "strf", 40, 200) << "palette";
        QTest::newRow("other compression") << patched(good, "strf", 24, 0x64697663u) << "not supported";
        QTest::newRow("no video stream")
            << QByteArray(good).replace(good.indexOf("vids"), 4, "auds") << "no video";
        QTest::newRow("no frames") << smallClip(AviWriter::Frames::Plain8, {}) << "no frames";
        // A padded 3 x 2 frame at one byte per pixel needs 4 x 2 = 8 bytes, so 7 bytes fall one
        // short.
        QTest::newRow("plain frame cut short")
            << smallClip(AviWriter::Frames::Plain8, {QByteArray(7, '\1')}) << "frame 1 is cut short";
        // Each RLE row is a short hand-made code that drives the decoder past a limit; the
        // expected text names which one.
        QTest::newRow("run past the row") << rle(QByteArray("\x04\x01", 2)) << "outside the picture";
        QTest::newRow("rows past the picture")
            << rle(QByteArray("\x00\x00\x00\x00\x01\x01", 6)) << "outside the picture";
        QTest::newRow("move past the picture")
            << rle(QByteArray("\x00\x02\x00\x03", 4)) << "outside the picture";
        QTest::newRow("move cut short") << rle(QByteArray("\x00\x02\x01", 3)) << "ends inside a move";
        QTest::newRow("literal run past the data")
            << rle(QByteArray("\x00\x03\x01\x02", 4)) << "ends inside a run";
        QTest::newRow("literal run past the row")
            << rle(QByteArray("\x01\x01\x00\x03\x01\x02\x03\x00", 8)) << "outside the picture";
        QTest::newRow("too many frames")
            << smallClip(AviWriter::Frames::Plain8, QList<QByteArray>(AviClip::MaxFrames + 1)) << "more than";
        // Each side sits at its allowed maximum, so the refusal comes from the five frames taken
        // together.
        AviWriter::Format large{AviClip::MaxSide, AviClip::MaxSide, AviWriter::Frames::Rle8, smallPalette(),
                                50000};
        QTest::newRow("frames too large together")
            << AviWriter::clip(large, QList<QByteArray>(5)) << "too large";
    }
    void brokenFilesAreRefused() {
        QFETCH(QByteArray, file);
        QFETCH(QString, fault);
        QString description;
        // Every fault gives the same number, 75; only the text after the common prefix tells the
        // faults apart.
        QCOMPARE(errorNumberOf([&] { AviClip::read(file); }, &description), 75);
        QVERIFY2(description.startsWith(QLatin1String("Not a playable clip: ")) &&
                     description.contains(fault),
                 qPrintable(description));
    }

    void playerRefusesWhatItCannotShow() {
        Sandbox box;
        AnimationPlayer player;
        // A good clip is opened first, so the failed opens that follow must also close it.
        player.Open(Directories::resourceFile(QStringLiteral("FileDel.avi")));
        // A missing file gives 53, while a file holding only "RIFF" gives the same 75 as any
        // broken clip.
        QCOMPARE(errorNumberOf([&] { player.Open(box.root() + QStringLiteral("/none.avi")); }), 53);
        QVERIFY(!player.isOpen()); // a failed open leaves nothing open
        const QString broken = box.writeFile(QStringLiteral("broken.avi"), "RIFF");
        QCOMPARE(errorNumberOf([&] { player.Open(broken); }), 75);
        QVERIFY(!player.isOpen());
    }
};

CORVALA_TEST_MAIN(AnimationTest)
#include "tst_animation.moc"
