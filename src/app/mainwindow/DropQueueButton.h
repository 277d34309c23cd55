#pragma once

#include <QToolButton>

class TransferQueue;

// The drops that wait in the main window's status bar while another drop's files are sent: hidden
// while none waits, it names what waits, and its menu takes an entry out before it starts.
class DropQueueButton : public QToolButton {
    Q_OBJECT
public:
    DropQueueButton(TransferQueue& queue, QWidget* parent);

private:
    void refresh();

    TransferQueue& m_queue;
};
