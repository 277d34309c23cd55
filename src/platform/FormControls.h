#pragma once

#include "platform/Twips.h"

#include <QLabel>
#include <QWidget>
#include <type_traits>

// Small helpers every window uses to lay out its controls as documented.

// Names a control after its documented name, so that tests find it. Labels show their text as
// plain text: names from a server or a file never turn into markup.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    if constexpr (std::is_base_of_v<QLabel, W>)
        widget->setTextFormat(Qt::PlainText);
    return widget;
}

// Places a control at a position and size given in twips.
inline void placeTwips(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(Twips::toPixels(left, top, width, height));
}

// Cuts every connection from the window's own controls and parts to the window. Called first in a
// window's destructor: QWidget's destructor hides and deletes the controls after the window's own
// part is gone, and what they send then (a list losing the focus) must not reach that part.
inline void cutOwnConnections(QObject* window) {
    for (QObject* child : window->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, window, nullptr);
}
