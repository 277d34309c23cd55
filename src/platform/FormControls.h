#pragma once

#include "platform/Twips.h"

#include <QWidget>

// Small helpers every window uses to lay out its controls as documented.

// Names a control after its documented name, so that tests find it.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Places a control at a position and size given in twips.
inline void placeTwips(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(Twips::toPixels(left, top, width, height));
}
