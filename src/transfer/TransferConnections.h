#pragma once

#include <QList>
#include <QObject>

class Inet;

// The connections of the transfer window beyond its own control: copies of that control, set up
// like it before each transfer (the same address with its scheme, user, password, port, time-out
// and trusted identities), so that they speak whatever it speaks. Made on first use and kept with
// the window, so that their sessions serve the next transfer too.
class TransferConnections : public QObject {
    Q_OBJECT
public:
    TransferConnections(Inet& control, QObject* parent);

    // `count` controls for one transfer: the window's own first, then copies.
    QList<Inet*> controls(int count);
    // Stops every copy's command at once (the window's own is stopped by its operation).
    void cancelCopies();
    // Closes the copies' sessions (QUIT) when no command runs on them.
    void close();

Q_SIGNALS:
    // A copy's state (see Inet), for the reports the window's own states get.
    void copyStateChanged(Inet* copy, int state);

private:
    Inet& m_control;
    QList<Inet*> m_copies;
};
