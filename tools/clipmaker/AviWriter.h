#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Writes AVI clips of one video stream, the kind the program's animation player plays: 8-bit
// palette frames stored plain or RLE8, or plain 24-bit frames.
namespace AviWriter {

enum class Frames { Plain8, Rle8, Plain24 };

struct Format {
    int width = 0;
    int height = 0;
    Frames frames = Frames::Rle8;
    QList<QRgb> palette; // 8-bit frames only, at most 256 colours
    int frameMicroseconds = 100000;
};

// A whole clip file from frame chunks as they are stored (see the encoders below).
QByteArray clip(const Format& format, const QList<QByteArray>& frameChunks);

// One stored frame of `image` (Format_Indexed8 with the format's palette for 8-bit frames).
QByteArray plainFrame(const QImage& image, Frames frames);
QByteArray rle8Frame(const QImage& indexed);

} // namespace AviWriter
