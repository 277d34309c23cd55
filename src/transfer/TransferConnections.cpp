#include "transfer/TransferConnections.h"

#include "platform/AppError.h"
#include "remote/Inet.h"

namespace {
// What the copy needs to log in like the control. Setting an unchanged value keeps the copy's
// session; a changed one makes it log in anew.
void setUpLike(Inet& copy, const Inet& control) {
    copy.setRemoteHost(control.RemoteHost());
    copy.setRemotePort(control.RemotePort());
    copy.setUserName(control.UserName());
    copy.setPassword(control.Password());
    copy.setRequestTimeout(control.RequestTimeout());
    copy.setAccessType(control.AccessType());
    copy.setProtocol(control.Protocol());
    // The address carries its scheme; the identity the user trusted on the control holds here too.
    copy.adoptTrustedIdentities(control);
}
} // namespace

TransferConnections::TransferConnections(Inet& control, QObject* parent)
    : QObject(parent), m_control(control) {}

QList<Inet*> TransferConnections::controls(int count) {
    while (m_copies.size() < count - 1) {
        auto* copy = new Inet(this);
        copy->setObjectName(QStringLiteral("InetCopy%1").arg(m_copies.size() + 1));
        connect(copy, &Inet::StateChanged, this,
                [this, copy](int state) { Q_EMIT copyStateChanged(copy, state); });
        m_copies.append(copy);
    }
    QList<Inet*> controls{&m_control};
    for (int i = 0; i < count - 1; ++i) {
        setUpLike(*m_copies[i], m_control);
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
