/*
 * Holds the transfer requests waiting behind a running one, in the order asked, and gives each its
 * queue line. Each change to the list emits changed once; a remove with an index out of range, or
 * a clear of an empty queue, emits nothing.
 */
#include "transfer/TransferQueue.h"

#include "platform/LocalPath.h"

QString TransferRequest::label() const {
    constexpr int kNamesShown = 3;
    QStringList shown;
    // A dropped file comes with its path: its name tells it.
    for (const QString& name : names.mid(0, kNamesShown))
        shown << LocalPath::name(name);
    QString text =
        (upload ? QStringLiteral("Upload ") : QStringLiteral("Download ")) + shown.join(QStringLiteral(", "));
    // Five names give "Download a, b, c and 2 more".
    if (names.size() > kNamesShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - kNamesShown);
    return text;
}

void TransferQueue::append(const TransferRequest& request) {
    m_entries.append(request);
    Q_EMIT changed();
}

TransferRequest TransferQueue::takeFirst() {
    // The queue must hold an entry here, since QList::takeFirst needs one.
    TransferRequest first = m_entries.takeFirst();
    Q_EMIT changed();
    return first;
}

void TransferQueue::remove(int index) {
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries.removeAt(index);
    Q_EMIT changed();
}

void TransferQueue::clear() {
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
}

QStringList TransferQueue::labels() const {
    QStringList labels;
    for (const TransferRequest& entry : m_entries)
        labels << entry.label();
    return labels;
}
