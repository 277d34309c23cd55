#include "viewer/CImageInfo.h"

#include "viewer/ExifOrientation.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The JPEG marker scan gives up at this buffer index, so every byte it reads stays in the buffer.
constexpr qsizetype JpegScanLimit = 0xFFF5;

struct Facts {
    qint32 width = 0;
    qint32 height = 0;
    quint8 depth = 0;
    qint32 imageType = CImageInfo::NotRecognised;
};

// The zero-filled bytes of one read; a short file leaves the rest 0.
class HeaderBuffer {
public:
    explicit HeaderBuffer(QByteArrayView head) : m_bytes(CImageInfo::BufferSize, 0) {
        const auto count = std::min(head.size(), CImageInfo::BufferSize);
        if (count > 0)
            std::memcpy(m_bytes.data(), head.data(), size_t(count));
    }

    quint32 at(qsizetype i) const {
        Q_ASSERT(i >= 0 && i < CImageInfo::BufferSize);
        return m_bytes[size_t(i)];
    }
    quint32 be16(qsizetype i) const { return at(i) << 8 | at(i + 1); }
    quint32 le16(qsizetype i) const { return at(i + 1) << 8 | at(i); }
    quint32 be32(qsizetype i) const { return be16(i) << 16 | be16(i + 2); }
    quint32 le32(qsizetype i) const { return le16(i + 2) << 16 | le16(i); }

private:
    std::vector<quint8> m_bytes;
};

// A value that does not fit its property is not stored, so the property keeps its 0.
void storeDepth(Facts& facts, quint32 bits) {
    if (bits <= std::numeric_limits<quint8>::max())
        facts.depth = quint8(bits);
}

void storeSize(qint32& field, quint32 pixels) {
    if (pixels <= quint32(std::numeric_limits<qint32>::max()))
        field = qint32(pixels);
}

void readPng(const HeaderBuffer& b, Facts& facts) {
    if (b.at(0) != 0x89 || b.at(1) != 0x50 || b.at(2) != 0x4E)
        return;
    const quint32 bitDepth = b.at(24);
    quint32 depth = 0;
    switch (b.at(25)) { // colour type
    case 0:             // grey
        depth = bitDepth;
        break;
    case 2: // RGB
        depth = bitDepth * 3;
        break;
    case 3: // palette: shown as 8 bits whatever the index size
        depth = 8;
        break;
    case 4: // grey and alpha
        depth = bitDepth * 2;
        break;
    case 6: // RGBA
        depth = bitDepth * 4;
        break;
    default:
        return; // not a PNG we know: left to the JPEG search
    }
    facts.imageType = CImageInfo::Png;
    storeDepth(facts, depth);
    // The whole 32-bit fields: a picture of more than 65,535 pixels keeps its true size.
    storeSize(facts.width, b.be32(16));
    storeSize(facts.height, b.be32(20));
}

void readGif(const HeaderBuffer& b, Facts& facts) {
    if (b.at(0) != 'G' || b.at(1) != 'I' || b.at(2) != 'F')
        return;
    facts.imageType = CImageInfo::Gif;
    facts.width = qint32(b.le16(6));
    facts.height = qint32(b.le16(8));
    storeDepth(facts, (b.at(10) & 7) + 1);
}

void readBmp(const HeaderBuffer& b, Facts& facts) {
    if (b.at(0) != 'B' || b.at(1) != 'M')
        return;
    facts.imageType = CImageInfo::Bmp;
    const auto width = qint32(b.le32(18));
    if (width >= 0)
        facts.width = width;
    // A negative height marks a picture stored top row first; its size is the magnitude.
    const auto height = qint32(b.le32(22));
    if (height != std::numeric_limits<qint32>::min())
        facts.height = height < 0 ? -height : height;
    storeDepth(facts, b.at(28));
}

// Start-of-frame markers; 0xC4 (Huffman tables), 0xC8 and 0xCC (arithmetic coding) are not frames.
bool isFrameMarker(quint32 code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

void readJpeg(const HeaderBuffer& b, Facts& facts) {
    // The start-of-image signature may follow leading garbage.
    qsizetype p = 0;
    while (!(b.at(p) == 0xFF && b.at(p + 1) == 0xD8 && b.at(p + 2) == 0xFF) && p < JpegScanLimit)
        ++p;
    p += 2;
    if (p >= JpegScanLimit)
        return;
    for (;;) {
        // A marker is 0xFF followed by a code; extra 0xFF bytes before it are fill.
        while (b.at(p) != 0xFF || b.at(p + 1) == 0xFF) {
            if (++p >= JpegScanLimit)
                return;
        }
        ++p;
        if (isFrameMarker(b.at(p)))
            break;
        p += b.be16(p + 1); // onto the segment's last byte
        if (p >= JpegScanLimit)
            return;
    }
    facts.imageType = CImageInfo::Jpeg;
    facts.height = qint32(b.be16(p + 4));
    facts.width = qint32(b.be16(p + 6));
    storeDepth(facts, b.at(p + 8) * 8); // components × 8
}

} // namespace

void CImageInfo::ReadImageInfo(const QString& sFileName) {
    QByteArray head;
    // Only regular files: a FIFO or a device could block the caller or never end.
    if (QFileInfo(sFileName).isFile()) {
        QFile file(sFileName);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(BufferSize);
    }
    ReadImageBytes(head);
}

void CImageInfo::ReadImageBytes(QByteArrayView head) {
    const HeaderBuffer buffer(head);
    Facts facts;
    // Three separate tests: their signatures exclude each other.
    readPng(buffer, facts);
    readGif(buffer, facts);
    readBmp(buffer, facts);
    if (facts.imageType == NotRecognised)
        readJpeg(buffer, facts);
    // A photo taken with the camera on its side is told as it stands upright, as it is drawn.
    if (facts.imageType == Jpeg && ExifOrientation::swapsSides(ExifOrientation::read(head)))
        std::swap(facts.width, facts.height);
    m_width = facts.width;
    m_height = facts.height;
    m_depth = facts.depth;
    m_imageType = facts.imageType;
}
