#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

// The frames of an AVI clip as the animation player shows them, all decoded when the clip is read.
// Clips hold one video stream of uncompressed 8-bit (palette) or 24-bit frames, or RLE8 frames;
// other streams are passed over.
struct AviClip {
    QSize size;
    int frameMicroseconds = 0;
    QList<QImage> frames; // Format_RGB32, top row first

    bool isEmpty() const { return frames.isEmpty(); }

    // Bounds that keep a hostile file from taking unbounded memory or time.
    static constexpr qint64 MaxFileBytes = 64ll * 1024 * 1024;
    static constexpr int MaxSide = 4096;
    static constexpr int MaxFrames = 10000;
    static constexpr qint64 MaxDecodedBytes = 256ll * 1024 * 1024;

    // Reads a clip file. Raises 53 "File not found" when there is no such file, and 75 with a
    // description of the fault when the file is not a clip the player can show.
    static AviClip readFile(const QString& path);
    // Reads a clip from bytes; raises 75 as above.
    static AviClip read(QByteArrayView data);
};
