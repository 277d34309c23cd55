/*
 * Limits how often an update runs. The first change applies at once and starts the interval timer.
 * Further changes within the interval only mark the update pending, and it runs once when the
 * timer fires. flush() runs a pending update now.
 */
#include "platform/Pacing.h"

#include <QLabel>

Pacing::Pacing(std::function<void()> apply, QObject* parent) : QObject(parent), m_apply(std::move(apply)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        m_pending = false;
        m_apply();
        // Restarting the timer makes the next changes wait a full interval too.
        m_timer.start();
    });
}

void Pacing::changed() {
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    m_apply();
    m_timer.start();
}

void Pacing::flush() {
    if (!m_pending)
        return;
    m_pending = false;
    m_apply();
}

// The label is the parent, so the pacing object lives as long as the label does.
PacedLabel::PacedLabel(QLabel* label)
    : QObject(label), m_label(label), m_text(label->text()), m_pacing(
                                                                 [this] {
                                                                     // The text is compared first, so an unchanged text
                                                                     // is never set again.
                                                                     if (m_label->text() != m_text)
                                                                         m_label->setText(m_text);
                                                                 },
                                                                 this) {}

void PacedLabel::setText(const QString& text) {
    m_text = text;
    m_pacing.changed();
}
