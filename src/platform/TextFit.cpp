/*
 * Measures whether a label's or button's text fits the box it is given, and shrinks fonts until it
 * does. overflow picks a measure by control type. A label is measured against its contents
 * rectangle, less margin and indent. A button is measured against the contents rectangle its style
 * reports, less any icon. fitWindow walks every child of a window and calls overflow again after
 * each half-point step, so it only gives right answers once the controls are placed and hold their
 * final text.
 */
#include "platform/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace TextFit {
namespace {

// The text as a button shows it: "&x" underlines x, "&&" is one "&".
QString withoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" is skipped and the character after it kept, so "&&Save" gives "&Save" and "&Open"
        // gives "Open"; a trailing "&" is kept as shown.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Only shortfalls count: text needing 120 by 20 in a 100 by 40 box gives 20 by 0.
QSize excess(QSize needed, QSize box) {
    return QSize(std::max(0, needed.width() - box.width()), std::max(0, needed.height() - box.height()));
}

// The box a label leaves its text, within its contents rectangle.
QRect labelTextBox(const QLabel* label, const QFontMetrics& metrics) {
    QRect box = label->contentsRect();
    const int margin = label->margin();
    box.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    // A negative indent on a framed label stands for half the width of an "x", as QLabel treats
    // it.
    if (indent < 0 && label->frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0)
        box.setWidth(box.width() - indent);
    return box;
}

QSize labelOverflow(const QLabel* label) {
    if (label->text().isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics(label->font());
    const QRect box = labelTextBox(label, metrics);
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    // Unwrapped text is measured in a 2^20-pixel-wide area so only its own length sets the width;
    // wrapped text is measured at the box's width, so its height shows the extra lines.
    const QRect needed = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? box.width() : 1 << 20, 1 << 20),
                                              int(Qt::AlignLeft | Qt::AlignTop) | flags, label->text());
    return excess(needed.size(), box.size());
}

QSize buttonOverflow(const QAbstractButton* button) {
    if (button->text().isEmpty())
        return QSize(0, 0);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<const QPushButton*>(button))
        contents = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else
        return QSize(0, 0);
    QRect box = button->style()->subElementRect(contents, &option, button);
    // The icon's width and a 4-pixel gap come off the box, leaving what the text may use.
    if (!option.icon.isNull())
        box.setWidth(box.width() - option.iconSize.width() - 4);
    const QFontMetrics metrics(button->font());
    // Across, the box the style leaves the text; down, the whole control (the text is centred).
    const QSize needed(metrics.horizontalAdvance(withoutMnemonics(button->text())), metrics.height());
    return excess(needed, QSize(box.width(), button->height()));
}

} // namespace

QSize overflow(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return labelOverflow(label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return buttonOverflow(button);
    return QSize(0, 0);
}

int labelWidthFor(const QLabel* label, const QString& text) {
    const QFontMetrics metrics(label->font());
    const QRect box = labelTextBox(label, metrics);
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), int(Qt::AlignLeft | Qt::AlignTop), text);
    // The label's width less its text box's width is what margins, frame and indent take; that
    // part is added to the text's own width.
    return label->width() - box.width() + needed.width();
}

void fitWindow(QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
        QSize cut = overflow(control);
        if (cut.isNull())
            continue;
        QFont font = control->font();
        double points = font.pointSizeF();
        // A font at 6.2 points takes one step to 6.0 and stops even if the text is still cut. A
        // font set in pixels reports a negative point size and is never shrunk.
        while (!cut.isNull() && points > MinPointSize) {
            points = std::max(MinPointSize, points - 0.5);
            font.setPointSizeF(points);
            // Set before measuring again, since overflow reads the control's current font.
            control->setFont(font);
            cut = overflow(control);
        }
    }
}

} // namespace TextFit
