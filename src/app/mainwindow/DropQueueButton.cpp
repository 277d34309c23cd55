#include "app/mainwindow/DropQueueButton.h"

#include "transfer/TransferQueue.h"

#include <QMenu>

DropQueueButton::DropQueueButton(TransferQueue& queue, QWidget* parent)
    : QToolButton(parent), m_queue(queue) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setMenu(new QMenu(this));
    connect(&m_queue, &TransferQueue::changed, this, &DropQueueButton::refresh);
    refresh();
}

void DropQueueButton::refresh() {
    QStringList labels = m_queue.labels();
    // File names as they are: a "&" is no mnemonic.
    for (QString& label : labels)
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    menu()->clear();
    for (int i = 0; i < labels.size(); ++i) {
        QAction* remove = menu()->addAction(QStringLiteral("Remove ") + labels[i]);
        // The entry's place when the menu was made: the menu is made again at every change.
        connect(remove, &QAction::triggered, this, [this, i] { m_queue.remove(i); });
    }
    setText(labels.size() == 1 ? QStringLiteral("Waiting: ") + labels[0]
                               : QStringLiteral("Waiting: %1 drops").arg(labels.size()));
    setVisible(!labels.isEmpty());
}
