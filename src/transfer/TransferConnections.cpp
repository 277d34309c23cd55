/*
 * Keeps a pool of Inet copies that this object owns. controls(count) grows the pool to count−1
 * copies and wires each new copy's StateChanged to copyStateChanged. It then sets each needed copy
 * up like the window's control and returns that control first. Copies beyond count stay in the
 * pool unused.
 */
#include "transfer/TransferConnections.h"

#include "platform/AppError.h"
#include "remote/Inet.h"

TransferConnections::TransferConnections(Inet& control, QObject* parent)
    : QObject(parent), m_control(control) {}

QList<Inet*> TransferConnections::controls(int count) {
    // Example: count 3 gives two copies. A count of 1 or less adds none and returns only the
    // window's control.
    while (m_copies.size() < count - 1) {
        auto* copy = new Inet(this);
        copy->setObjectName(QStringLiteral("InetCopy%1").arg(m_copies.size() + 1));
        connect(copy, &Inet::StateChanged, this,
                [this, copy](int state) { Q_EMIT copyStateChanged(copy, state); });
        m_copies.append(copy);
    }
    QList<Inet*> controls{&m_control};
    for (int i = 0; i < count - 1; ++i) {
        // Set up again for every transfer, so changes made to the window's control since the last
        // one reach the copies.
        m_copies[i]->setUpLike(m_control);
        controls.append(m_copies[i]);
    }
    return controls;
}

void TransferConnections::cancelCopies() {
    for (Inet* copy : m_copies)
        copy->Cancel();
}

void TransferConnections::close() {
    for (Inet* copy : m_copies) {
        copy->Cancel();
        try {
            copy->Execute(FtpCommand::quit());
        } catch (const AppError&) {
            // A copy never set up has nothing to close.
        }
    }
}
