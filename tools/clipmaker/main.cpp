// Draws the program's progress clips into a directory: corvala_clipmaker <directory>.
#include "AviWriter.h"
#include "ClipDrawings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
    // Usage errors exit with 2 and write failures with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    // A directory that cannot be made surfaces as a write failure below.
    QDir().mkpath(directory);
    const QList<QRgb> palette = ClipDrawings::palette();
    for (const QString& name : ClipDrawings::clipNames()) {
        // Findfile.avi is kept in plain frames, the others in RLE8: the player reads both.
        const bool plain = name == QLatin1String("Findfile.avi");
        AviWriter::Format format{ClipDrawings::Width, ClipDrawings::Height,
                                 plain ? AviWriter::Frames::Plain8 : AviWriter::Frames::Rle8, palette, 80000};
        QList<QByteArray> chunks;
        for (const QImage& frame : ClipDrawings::frames(name)) {
            // AvoidDither maps each pixel to a single palette entry instead of a dither pattern,
            // which keeps the long runs RLE8 needs.
            const QImage indexed = frame.convertToFormat(QImage::Format_Indexed8, palette, Qt::AvoidDither);
            chunks.append(plain ? AviWriter::plainFrame(indexed, format.frames)
                                : AviWriter::rle8Frame(indexed));
        }
        // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves
        // any earlier clip in place; the first failure ends the run.
        QSaveFile file(directory + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(AviWriter::clip(format, chunks)) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
