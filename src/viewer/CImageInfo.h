#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Tells the pixel size, colour depth and format of a GIF, JPEG, PNG or BMP file from the bytes at
// its start, without decoding the picture. Nothing is ever reported: a file that cannot be read,
// or is none of the four formats, leaves every value 0. A JPEG's size is that of the upright
// picture, as its EXIF orientation stands it (ExifOrientation).
class CImageInfo {
public:
    // The values ImageType() takes.
    enum Format : qint32 { NotRecognised = 0, Gif = 1, Jpeg = 2, Png = 3, Bmp = 4 };

    // How many bytes from the start of a file are examined.
    static constexpr qsizetype BufferSize = 65536;

    // Reads the first BufferSize bytes of the file and sets the four values from them. Only
    // regular files are read; the file is closed before any byte is examined.
    void ReadImageInfo(const QString& sFileName);

    // Sets the four values as ReadImageInfo() would for a file that starts with these bytes (only
    // the first BufferSize of them count).
    void ReadImageBytes(QByteArrayView head);

    qint32 Width() const { return m_width; }
    qint32 Height() const { return m_height; }
    quint8 Depth() const { return m_depth; }
    qint32 ImageType() const { return m_imageType; }

private:
    qint32 m_width = 0;
    qint32 m_height = 0;
    quint8 m_depth = 0;
    qint32 m_imageType = NotRecognised;
};
