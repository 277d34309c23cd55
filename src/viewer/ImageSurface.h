#pragma once

#include <QImage>
#include <QWidget>

// A picture box that shows one image at its own size, from its top left corner.
class ImageSurface : public QWidget {
    Q_OBJECT
public:
    explicit ImageSurface(QWidget* parent = nullptr);

    // Shows the image and takes its size. (Taken by value: it may be this surface's own picture.)
    void setImage(QImage image);
    // Shows `source` stretched to `size` and takes that size. Of a large picture only the pixels
    // painted are stretched at once (a camera's photo has some twenty million, the viewport a few
    // thousand); the whole stretched picture is made when image() is first asked for.
    void setStretched(const QImage& source, QSize size);
    // Removes the image; the size stays.
    void clearImage();
    const QImage& image() const;
    // The picture the shown one is stretched from (the shown one itself when it is not stretched):
    // stretching it again resamples the original once instead of a resampled copy.
    const QImage& stretchSource() const { return m_source.isNull() ? m_image : m_source; }
    bool hasImage() const { return !m_image.isNull() || !m_source.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QImage m_image;
    mutable QImage m_source; // the original of a large stretched picture
};
