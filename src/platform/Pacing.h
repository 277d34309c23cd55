#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QLabel;

// Shows the latest of a quickly changing display at most ten times a second: the first change at
// once, the latest of the later ones when the tenth of a second is over. A transfer of many small
// files changes its texts far more often than anybody can read them, and painting every change
// cost as much as the transfers.
class Pacing : public QObject {
public:
    static constexpr int kInterval = 100; // ms

    Pacing(std::function<void()> apply, QObject* parent);

    // Something to show changed: shown now, or at the end of the running interval.
    void changed();
    // A change still waiting is shown now.
    void flush();

private:
    std::function<void()> m_apply;
    QTimer m_timer;
    bool m_pending = false;
};

// A label's text, paced as above. Lives as long as the label.
class PacedLabel : public QObject {
public:
    explicit PacedLabel(QLabel* label);

    void setText(const QString& text);
    // The latest text given, shown or not yet.
    const QString& text() const { return m_text; }

private:
    QLabel* m_label;
    QString m_text;
    Pacing m_pacing;
};
