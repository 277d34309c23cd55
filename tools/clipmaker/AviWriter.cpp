/*
 * Builds a complete AVI file in memory from frames already encoded by plainFrame or rle8Frame,
 * which write rows bottom row first. clip measures the frames first, since the largest one sizes
 * the buffers in three headers. It then nests the header list, the movie list of frame chunks and
 * an idx1 index inside one RIFF chunk, each level built with chunk and list. The Frames mode in
 * Format must match the one the frames were encoded with, because it picks the codec tag, bit
 * depth, compression and chunk id.
 */
#include "AviWriter.h"

#include <QtEndian>

namespace AviWriter {
namespace {
// Every AVI and bitmap header field is little-endian, so all integers go through this or put16.
void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Wraps a body as id, unpadded body size, body, then one zero byte when the size is odd so the
// next chunk starts on an even offset; a 5-byte body gives 14 bytes with size field 5.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    put32(out, quint32(body.size()));
    out += body;
    if (body.size() & 1)
        out.append('\0');
    return out;
}

// The four-byte type leads the body, so the size field counts it.
QByteArray list(const char* type, const QByteArray& body) {
    return chunk("LIST", QByteArray(type, 4) + body);
}

bool isEightBit(Frames frames) {
    return frames != Frames::Plain24;
}
} // namespace

QByteArray clip(const Format& format, const QList<QByteArray>& frameChunks) {
    const quint32 count = quint32(frameChunks.size());
    // The largest stored frame becomes the suggested buffer size in the main, stream and bitmap
    // headers alike.
    qsizetype largest = 0;
    for (const QByteArray& frame : frameChunks)
        largest = std::max(largest, frame.size());

    QByteArray avih;
    // Main header order: microseconds per frame, max bytes per second, padding, flags 0x10 (has
    // index), frame count, initial frames, one stream, buffer size, width, height, four reserved.
    for (quint32 value : {quint32(format.frameMicroseconds), 0u, 0u, 0x10u, count, 0u, 1u, quint32(largest),
                          quint32(format.width), quint32(format.height), 0u, 0u, 0u, 0u})
        put32(avih, value);

    QByteArray strh("vids", 4);
    strh += format.frames == Frames::Rle8 ? QByteArray("mrle", 4) : QByteArray("DIB ", 4);
    put32(strh, 0);                                 // flags
    put32(strh, 0);                                 // priority, language
    put32(strh, 0);                                 // initial frames
    put32(strh, quint32(format.frameMicroseconds)); // scale
    // With scale set to the frame duration and rate to one million, rate/scale is frames per
    // second: 80000 gives 12.5.
    put32(strh, 1000000);                           // rate
    put32(strh, 0);                                 // start
    put32(strh, count);
    put32(strh, quint32(largest));
    put32(strh, 0xFFFFFFFFu); // quality
    put32(strh, 0);           // sample size
    for (quint16 value : {quint16(0), quint16(0), quint16(format.width), quint16(format.height)})
        put16(strh, value);

    const bool eightBit = isEightBit(format.frames);
    QByteArray strf;
    // A 40-byte BITMAPINFOHEADER; the positive height declares bottom-up rows, which is the order
    // both encoders write.
    put32(strf, 40);
    put32(strf, quint32(format.width));
    put32(strf, quint32(format.height));
    put16(strf, 1);
    put16(strf, eightBit ? 8 : 24);
    // 1 is BI_RLE8 and 0 is uncompressed.
    put32(strf, format.frames == Frames::Rle8 ? 1 : 0);
    put32(strf, quint32(largest));
    put32(strf, 0);
    put32(strf, 0);
    put32(strf, eightBit ? quint32(format.palette.size()) : 0);
    put32(strf, 0);
    if (eightBit) {
        // Palette entries follow as blue, green, red, zero, one per colour counted above.
        for (QRgb colour : format.palette) {
            strf.append(char(qBlue(colour)));
            strf.append(char(qGreen(colour)));
            strf.append(char(qRed(colour)));
            strf.append('\0');
        }
    }

    const char* frameId = format.frames == Frames::Rle8 ? "00dc" : "00db";
    QByteArray movi;
    QByteArray index;
    for (const QByteArray& frame : frameChunks) {
        index += QByteArray(frameId, 4);
        put32(index, 0x10); // key frame
        // Each index entry holds the id, the key-frame flag, the offset and the unpadded size. The
        // offset counts from the movi list's type field, so the first frame sits at 4 and each
        // later one 8 bytes plus its padded size further on.
        put32(index, quint32(movi.size() + 4));
        put32(index, quint32(frame.size()));
        movi += chunk(frameId, frame);
    }

    const QByteArray body =
        QByteArray("AVI ", 4) +
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
        list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

QByteArray plainFrame(const QImage& image, Frames frames) {
    // Plain24 reads RGB32 scanlines as QRgb words; 8-bit input is copied as is and must already be
    // Indexed8.
    const QImage source = frames == Frames::Plain24 ? image.convertToFormat(QImage::Format_RGB32) : image;
    const int bytesPerPixel = frames == Frames::Plain24 ? 3 : 1;
    // Rows pad to a multiple of four bytes: 301 one-byte pixels give a 304-byte stride, with the
    // pad coming from each line's zero fill.
    const qsizetype stride = ((qsizetype(source.width()) * bytesPerPixel + 3) / 4) * 4;
    QByteArray out;
    out.reserve(stride * source.height());
    for (int row = source.height() - 1; row >= 0; --row) { // bottom row first
        QByteArray line(stride, '\0');
        if (bytesPerPixel == 1) {
            std::copy_n(source.constScanLine(row), source.width(), line.data());
        } else {
            const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(row));
            for (int x = 0; x < source.width(); ++x) {
                line[3 * x] = char(qBlue(pixels[x]));
                line[3 * x + 1] = char(qGreen(pixels[x]));
                line[3 * x + 2] = char(qRed(pixels[x]));
            }
        }
        out += line;
    }
    return out;
}

// Writes only encoded runs of a count and a palette index. The count runs from 1 to 255 because it
// is one byte, so no run starts with the zero that marks an escape; a row 5,5,5,7 becomes 03 05 01
// 07 00 00.
QByteArray rle8Frame(const QImage& indexed) {
    QByteArray out;
    for (int row = indexed.height() - 1; row >= 0; --row) {
        const uchar* pixels = indexed.constScanLine(row);
        int x = 0;
        while (x < indexed.width()) {
            int run = 1;
            while (x + run < indexed.width() && run < 255 && pixels[x + run] == pixels[x])
                ++run;
            out.append(char(run));
            out.append(char(pixels[x]));
            x += run;
        }
        out.append('\0');
        out.append(row > 0 ? '\0' : '\1'); // end of line, end of picture after the last
    }
    return out;
}

} // namespace AviWriter
