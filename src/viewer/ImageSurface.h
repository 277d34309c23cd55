#pragma once

#include <QImage>
#include <QWidget>

// A picture box that shows one image at its own size, from its top left corner.
class ImageSurface : public QWidget {
    Q_OBJECT
public:
    explicit ImageSurface(QWidget* parent = nullptr);

    // Shows the image and takes its size.
    void setImage(const QImage& image);
    // Removes the image; the size stays.
    void clearImage();
    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
