#pragma once

#include <QLabel>

// The main window's photo: a label whose picture fills it. While its size differs from the picture's
// (a fitted photo during a resize, before the smooth picture at the new size is made) the picture is
// drawn stretched with the fast transform, which costs no more than drawing it at its size. An opaque
// picture covers the label whole, so no background is painted beneath it.
class PhotoLabel : public QLabel {
    Q_OBJECT
public:
    explicit PhotoLabel(QWidget* parent = nullptr);

    // Shows `picture` and takes its size.
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
};
