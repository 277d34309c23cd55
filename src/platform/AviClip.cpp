/*
 * Parses an AVI file held in memory into decoded frames. The RIFF container is split into chunks.
 * The header list gives the first video stream's format and frame time, and the frame list gives
 * that stream's frame chunks, which one decoder turns into RGB32 images in order. Chunk ids and
 * bodies are views into the caller's bytes. Every fault raises error 75 with a description through
 * one helper.
 */
#include "platform/AviClip.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <optional>

namespace {

[[noreturn]] void fail(const QString& fault) {
    throw AppError(ErrorNumber::PathFileAccess, QStringLiteral("Not a playable clip: %1").arg(fault));
}

// Little-endian reads at byte offset `at`; every caller checks first that the bytes are there.
quint32 u32(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.data() + at);
}

qint32 i32(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<qint32>(data.data() + at);
}

quint16 u16(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.data() + at);
}

struct Chunk {
    QByteArrayView id;
    QByteArrayView body;
};

// The chunks of one RIFF list body; a chunk that claims more bytes than its list holds is a fault.
QList<Chunk> chunksOf(QByteArrayView list, const char* where) {
    QList<Chunk> chunks;
    qsizetype at = 0;
    while (at < list.size()) {
        if (list.size() - at < 8)
            fail(QStringLiteral("the file ends inside a chunk header of %1").arg(QLatin1String(where)));
        const quint32 size = u32(list, at + 4);
        // Compared in 64 bits so a size near 4 GiB cannot wrap; e.g. 20 bytes left can hold a body
        // of at most 12.
        if (size > quint64(list.size() - at - 8))
            fail(QStringLiteral("a chunk of %1 is larger than what holds it").arg(QLatin1String(where)));
        chunks.append({list.sliced(at, 4), list.sliced(at + 8, size)});
        // A body of odd size is followed by one pad byte, so a 5-byte body moves on by 14 bytes; a
        // pad that runs past the end just ends the loop.
        at += 8 + qsizetype(size) + (size & 1);
        if (chunks.size() > AviClip::MaxFrames * 4)
            fail(QStringLiteral("too many chunks in %1").arg(QLatin1String(where)));
    }
    return chunks;
}

bool isList(const Chunk& chunk, const char* type) {
    return chunk.id == QByteArrayView("LIST") && chunk.body.size() >= 4 &&
           chunk.body.first(4) == QByteArrayView(type);
}

// The chunks of `entries` that hold frames of the stream numbered by `streamTag` ("00db", "00dc").
void collectFrames(const QList<Chunk>& entries, const QByteArray& streamTag, QList<QByteArrayView>& frames) {
    for (const Chunk& entry : entries) {
        // Ids are four bytes: two digits of the stream number, then "db" for uncompressed or "dc"
        // for compressed frames.
        const QByteArrayView kind = entry.id.sliced(2);
        if (entry.id.first(2) == QByteArrayView(streamTag) &&
            (kind == QByteArrayView("db") || kind == QByteArrayView("dc")))
            frames.append(entry.body);
        if (frames.size() > AviClip::MaxFrames)
            fail(QStringLiteral("the clip has more than %1 frames").arg(AviClip::MaxFrames));
    }
}

struct VideoFormat {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bits = 0;
    bool rle = false;
    std::array<QRgb, 256> palette{};
};

// The first 40 bytes are the bitmap info header: size at 0, width at 4, height at 8, bits per
// pixel at 14, compression at 16 and colours used at 32.
VideoFormat readFormat(QByteArrayView strf) {
    if (strf.size() < 40)
        fail(QStringLiteral("the frame format is cut short"));
    VideoFormat format;
    const quint32 headerSize = u32(strf, 0);
    const qint32 width = i32(strf, 4);
    const qint32 height = i32(strf, 8);
    format.bits = u16(strf, 14);
    const quint32 compression = u32(strf, 16);
    quint32 colours = u32(strf, 32);
    if (width < 1 || width > AviClip::MaxSide || height == 0 || height < -AviClip::MaxSide ||
        height > AviClip::MaxSide)
        fail(QStringLiteral("the frame size %1 x %2 is out of range").arg(width).arg(height));
    format.width = width;
    format.height = std::abs(height);
    format.bottomUp = height > 0;
    // Compression 1 is RLE8, taken only for 8-bit bottom-up frames. Apart from it, only
    // uncompressed 8- or 24-bit frames pass, so a 16-bit frame or a top-down RLE8 frame is
    // refused.
    if (compression == 1 && format.bits == 8 && format.bottomUp)
        format.rle = true;
    else if (compression != 0 || (format.bits != 8 && format.bits != 24))
        fail(QStringLiteral("frames of %1 bits, compression %2, are not supported")
                 .arg(format.bits)
                 .arg(compression));
    if (format.bits == 8) {
        if (colours == 0)
            colours = 256;
        // The palette follows the header at four bytes a colour, with zero colours meaning 256;
        // e.g. a 40-byte header and 256 colours need 1064 bytes of strf.
        if (colours > 256 || headerSize < 40 || headerSize > quint32(strf.size()) ||
            colours * 4 > quint64(strf.size() - headerSize))
            fail(QStringLiteral("the palette is cut short or too large"));
        for (quint32 i = 0; i < colours; ++i) {
            const qsizetype at = headerSize + i * 4;
            format.palette[i] = qRgb(quint8(strf[at + 2]), quint8(strf[at + 1]), quint8(strf[at]));
        }
    }
    return format;
}

// Decodes the frames of one stream in turn; RLE8 frames paint over the frame before them.
class FrameDecoder {
public:
    // m_indices keeps every pixel's palette index, bottom row first, from one frame to the next.
    // The image starts as palette colour 0, or black for 24-bit frames.
    explicit FrameDecoder(const VideoFormat& format)
        : m_format(format), m_indices(qsizetype(format.width) * format.height, '\0'),
          m_image(format.width, format.height, QImage::Format_RGB32) {
        m_image.fill(format.bits == 8 ? format.palette[0] : qRgb(0, 0, 0));
    }

    // `number` counts from 1 and appears only in fault texts. The returned image shares data with
    // m_image until the next frame writes through scanLine and detaches it.
    QImage decode(QByteArrayView data, int number) {
        if (data.isEmpty()) // a dropped frame repeats the one before it
            return m_image;
        if (m_format.rle)
            decodeRle(data, number);
        else
            decodeRaw(data, number);
        return m_image;
    }

private:
    void decodeRaw(QByteArrayView data, int number) {
        // Rows are padded to a multiple of four bytes; e.g. a 5-pixel row takes 8 bytes at 8 bits
        // and 16 bytes at 24 bits.
        const qsizetype stride = ((qsizetype(m_format.width) * m_format.bits + 31) / 32) * 4;
        if (data.size() < stride * m_format.height)
            fail(QStringLiteral("frame %1 is cut short").arg(number));
        for (int row = 0; row < m_format.height; ++row) {
            const char* source = data.data() + stride * (m_format.bottomUp ? m_format.height - 1 - row : row);
            auto* target = reinterpret_cast<QRgb*>(m_image.scanLine(row));
            for (int x = 0; x < m_format.width; ++x) {
                if (m_format.bits == 8)
                    target[x] = m_format.palette[quint8(source[x])];
                else
                    target[x] =
                        qRgb(quint8(source[3 * x + 2]), quint8(source[3 * x + 1]), quint8(source[3 * x]));
            }
        }
    }

    // Pairs of bytes: a nonzero count repeats the value byte; a zero count is an escape, where 0
    // ends a line, 1 ends the frame, 2 moves by the next two bytes, and larger values copy that
    // many literal bytes. Pixels the frame skips keep the indices of the frame before.
    void decodeRle(QByteArrayView data, int number) {
        const int width = m_format.width;
        const int height = m_format.height;
        int x = 0;
        int y = 0; // rows counted from the bottom, as stored
        const auto badRun = [&] {
            fail(QStringLiteral("frame %1 holds a run outside the picture").arg(number));
        };
        qsizetype at = 0;
        while (at + 1 < data.size()) {
            const int count = quint8(data[at]);
            const int value = quint8(data[at + 1]);
            at += 2;
            if (count > 0) {
                if (y >= height || x + count > width)
                    badRun();
                std::fill_n(m_indices.data() + qsizetype(y) * width + x, count, char(value));
                x += count;
            } else if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (at + 1 >= data.size())
                    fail(QStringLiteral("frame %1 ends inside a move").arg(number));
                x += quint8(data[at]);
                y += quint8(data[at + 1]);
                at += 2;
                if (x > width || y > height)
                    badRun();
            } else {
                if (data.size() - at < value)
                    fail(QStringLiteral("frame %1 ends inside a run").arg(number));
                if (y >= height || x + value > width)
                    badRun();
                std::copy_n(data.data() + at, value, m_indices.data() + qsizetype(y) * width + x);
                x += value;
                // Literal runs are padded to an even length, so a run of 3 bytes moves `at` on by
                // 4.
                at += value + (value & 1);
            }
        }
        for (int row = 0; row < height; ++row) {
            const char* source = m_indices.constData() + qsizetype(height - 1 - row) * width;
            auto* target = reinterpret_cast<QRgb*>(m_image.scanLine(row));
            for (int column = 0; column < width; ++column)
                target[column] = m_format.palette[quint8(source[column])];
        }
    }

    VideoFormat m_format;
    QByteArray m_indices;
    QImage m_image;
};

} // namespace

// Raises 53 only when no regular file is there; size and open failures raise 75.
AviClip AviClip::readFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw AppError(ErrorNumber::FileNotFound);
    if (file.size() > MaxFileBytes)
        fail(QStringLiteral("the file is larger than %1 bytes").arg(MaxFileBytes));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::PathFileAccess);
    // Reading one byte past the limit lets read() refuse a file that grew after its size was
    // checked.
    const QByteArray data = file.read(MaxFileBytes + 1);
    return read(data);
}

AviClip AviClip::read(QByteArrayView data) {
    if (data.size() > MaxFileBytes)
        fail(QStringLiteral("the file is larger than %1 bytes").arg(MaxFileBytes));
    if (data.size() < 12 || data.first(4) != QByteArrayView("RIFF") ||
        data.sliced(8, 4) != QByteArrayView("AVI "))
        fail(QStringLiteral("the file is not an AVI file"));
    const quint32 riffSize = u32(data, 4);
    if (riffSize < 4 || riffSize > quint64(data.size() - 8))
        fail(QStringLiteral("the file is cut short"));
    // The RIFF size counts from byte 8 and includes the four-byte form type, so the top chunks
    // start at 12 and span riffSize - 4 bytes; any bytes after them are ignored.
    const QList<Chunk> top = chunksOf(data.sliced(12, riffSize - 4), "the file");

    const Chunk* headerList = nullptr;
    const Chunk* frameList = nullptr;
    for (const Chunk& chunk : top) {
        // Only the first "hdrl" and the first "movi" list count; the pointers stay valid because
        // `top` lives until the function returns.
        if (!headerList && isList(chunk, "hdrl"))
            headerList = &chunk;
        else if (!frameList && isList(chunk, "movi"))
            frameList = &chunk;
    }

    AviClip clip;
    std::optional<VideoFormat> format;
    QByteArray streamTag;
    if (headerList) {
        int stream = 0;
        for (const Chunk& header : chunksOf(headerList->body.sliced(4), "the header")) {
            if (header.id == QByteArrayView("avih") && header.body.size() >= 4)
                clip.frameMicroseconds = int(std::min<quint32>(u32(header.body, 0), 10'000'000));
            if (!isList(header, "strl"))
                continue;
            const QList<Chunk> parts = chunksOf(header.body.sliced(4), "a stream header");
            const auto find = [&](const char* id) -> const Chunk* {
                for (const Chunk& part : parts)
                    if (part.id == QByteArrayView(id))
                        return &part;
                return nullptr;
            };
            const Chunk* strh = find("strh");
            const Chunk* strf = find("strf");
            if (!format && strh && strf && strh->body.size() >= 4 &&
                strh->body.first(4) == QByteArrayView("vids")) {
                format = readFormat(strf->body);
                // Streams are numbered in header order from 0, so the third stream list gives the
                // tag "02"; only the first video stream is decoded.
                streamTag = QByteArray::number(stream).rightJustified(2, '0');
            }
            ++stream;
        }
    }
    if (!format)
        fail(QStringLiteral("the file holds no video stream"));

    QList<QByteArrayView> frameData;
    if (frameList) {
        const QList<Chunk> entries = chunksOf(frameList->body.sliced(4), "the frames");
        collectFrames(entries, streamTag, frameData);
        // Frames at the top level come before all frames in "rec " groups, whatever order the file
        // stores them in.
        for (const Chunk& group : entries)
            if (isList(group, "rec ")) // grouped frames, in the order they come
                collectFrames(chunksOf(group.body.sliced(4), "a frame group"), streamTag, frameData);
    }
    if (frameData.isEmpty())
        fail(QStringLiteral("the file holds no frames"));
    // Bounds the decoded images: e.g. 100 frames of 640 by 480 need 122,880,000 bytes, under the
    // 268,435,456 allowed.
    if (qint64(frameData.size()) * format->width * format->height * 4 > MaxDecodedBytes)
        fail(QStringLiteral("the clip is too large to show"));

    clip.size = QSize(format->width, format->height);
    FrameDecoder decoder(*format);
    int number = 0;
    // Decoded in stream order, since RLE8 frames and empty frames build on the frame before.
    for (const QByteArrayView frame : std::as_const(frameData))
        clip.frames.append(decoder.decode(frame, ++number));
    return clip;
}
