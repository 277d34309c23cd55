#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

// A transfer the user asked for, settled when asked: which files, and between which directories.
struct TransferRequest {
    bool upload = false;
    QStringList names;
    QString localDir;
    QString remoteDir;

    // Its line in the queue: "Upload a.jpg, b.jpg" (the first names, of a path its last part, then
    // how many more).
    QString label() const;
};

// The transfers asked for while another runs in the transfer window, in the order asked. The
// running transfer takes the next one when it ends; the user may remove any entry before it starts.
class TransferQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isEmpty() const { return m_entries.isEmpty(); }
    void append(const TransferRequest& request);
    TransferRequest takeFirst();
    void remove(int index);
    void clear();
    QStringList labels() const;

Q_SIGNALS:
    void changed();

private:
    QList<TransferRequest> m_entries;
};
