/*
 * Builds a frameless splash dialog with a painted emblem above centred text labels, all stacked
 * top to bottom in one vertical layout. The four labels that show the product name, platform and
 * version are kept as public members; the other labels and the picture are reached only through
 * the layout. A mouse press or any key closes the dialog, and the dialog deletes itself on close.
 */
#include "app/splash/frmSplash.h"

#include "app/mainwindow/MainCaption.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Parented to `parent`, so the dialog owns and frees each label; the object name lets the label be
// found by name.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& family, double points,
              bool bold, bool italic) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The splash picture: drawn rather than shipped, a camera-like emblem in the program's colours.
QPixmap emblem() {
    // A 96 by 72 transparent pixmap; the lens is a gold circle of radius 19 overdrawn with a
    // body-coloured circle of radius 10, which leaves a ring 9 pixels wide.
    QPixmap pixmap(96, 72);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2c, 0x4a, 0x6e));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 14, 88, 54), 8, 8);
    p.drawRect(QRectF(30, 6, 36, 12));
    p.setBrush(QColor(0xe8, 0xb0, 0x30));
    p.drawEllipse(QPointF(48, 41), 19, 19);
    p.setBrush(QColor(0x2c, 0x4a, 0x6e));
    p.drawEllipse(QPointF(48, 41), 10, 10);
    return pixmap;
}
} // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // Because of this, the close() in either event handler frees the dialog, so a caller must not
    // use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is given in twips and converted separately for each axis.
    resize(Twips::toPixelsX(8145), Twips::toPixelsY(4620));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(emblem());
    const QString arial = QStringLiteral("Arial");
    lblCompanyProduct =
        label(this, "lblCompanyProduct", QStringLiteral("Corvala Software"), arial, 18, true, false);
    lblProductName = label(this, "lblProductName", appTitle(), arial, 15.75, false, true);
    lblPlatform = label(this, "lblPlatform", QStringLiteral("Win95/98 NT 4.0"), arial, 15.75, true, false);
    lblVersion =
        label(this, "lblVersion", QStringLiteral("Version ") + versionText(), arial, 12, true, false);
    auto* rights =
        label(this, "lblCopyright", QStringLiteral("Copyright (C) Corvala Software. All rights reserved."),
              arial, 8.25, false, false);
    auto* warning =
        label(this, "lblWarning",
              QStringLiteral("This program is protected by copyright law; copying it without permission "
                             "is not allowed."),
              arial, 8.25, false, false);
    // The order of this list is the top-to-bottom order on screen.
    for (QWidget* w : std::initializer_list<QWidget*>{picture, lblCompanyProduct, lblProductName, lblPlatform,
                                                      lblVersion, rights, warning})
        layout->addWidget(w);
}

void frmSplash::mousePressEvent(QMouseEvent*) {
    close();
}

void frmSplash::keyPressEvent(QKeyEvent*) {
    close();
}
