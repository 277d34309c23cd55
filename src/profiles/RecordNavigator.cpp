/*
 * Builds a row of four tool buttons around a centred caption label and re-emits each button's
 * click as its own signal (toFirst, toPrevious, toNext, toLast). The navigator moves nothing
 * itself; whatever is connected to those signals, such as a QDataWidgetMapper, does the moving.
 * The buttons are public so a window can reach them, while the caption label is reached only
 * through caption() and setCaption().
 */
#include "profiles/RecordNavigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
// Each button gets an object name, an arrow and a tooltip; auto-raise draws it flat until the
// pointer hovers over it.
QToolButton* navigationButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}
} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    firstButton = navigationButton(this, "datFirst", Qt::LeftArrow, QStringLiteral("First"));
    previousButton = navigationButton(this, "datPrevious", Qt::LeftArrow, QStringLiteral("Previous"));
    nextButton = navigationButton(this, "datNext", Qt::RightArrow, QStringLiteral("Next"));
    lastButton = navigationButton(this, "datLast", Qt::RightArrow, QStringLiteral("Last"));
    // First and last carry a bar beside their arrow, as on a tape recorder.
    firstButton->setText(QStringLiteral("|<"));
    firstButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lastButton->setText(QStringLiteral(">|"));
    lastButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::StyledPanel);

    auto* row = new QHBoxLayout(this);
    // Zero margins and spacing make the buttons and the caption touch each other and the
    // navigator's edges.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(firstButton);
    row->addWidget(previousButton);
    // Stretch factor 1 gives the caption all spare width, so the four buttons stay at their size
    // hint.
    row->addWidget(m_caption, 1);
    row->addWidget(nextButton);
    row->addWidget(lastButton);

    connect(firstButton, &QToolButton::clicked, this, &RecordNavigator::toFirst);
    connect(previousButton, &QToolButton::clicked, this, &RecordNavigator::toPrevious);
    connect(nextButton, &QToolButton::clicked, this, &RecordNavigator::toNext);
    connect(lastButton, &QToolButton::clicked, this, &RecordNavigator::toLast);
}

QString RecordNavigator::caption() const {
    return m_caption->text();
}

void RecordNavigator::setCaption(const QString& caption) {
    m_caption->setText(caption);
}
