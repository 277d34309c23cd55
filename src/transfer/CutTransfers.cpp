/*
 * Retries a transfer command broken off by the server or the line, and gathers the files given up
 * on into one message. Its lifetime bounds a mode: the constructor sets each control to leave such
 * breaks to it, and the destructor sets them back. giveUp, called by run and by ParallelTransfer,
 * keeps names and errors at matching indexes, which report joins line by line.
 */
#include "transfer/CutTransfers.h"

#include "platform/Dialogs.h"
#include "remote/ConnectReport.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
}

int CutTransfers::pauseBefore(int retry) {
    // Retry is clamped to 1..kMostRetries, so 0 gives 500 ms and 5 gives 2000 ms.
    return 500 << (qBound(1, retry, kMostRetries) - 1);
}

CutTransfers::CutTransfers(QList<Inet*> controls) : m_controls(std::move(controls)) {
    for (Inet* control : std::as_const(m_controls))
        control->setCutsRetriedByOperation(true);
}

CutTransfers::~CutTransfers() {
    for (Inet* control : std::as_const(m_controls))
        control->setCutsRetriedByOperation(false);
}

void CutTransfers::run(InetOperation& operation, const FtpCommand& command, const QString& name,
                       const std::function<void(int retry)>& beforeRetry) {
    for (int retry = 1;; ++retry) {
        operation.run(command);
        if (!operation.inet().TransferCut())
            return;
        // The command runs at most kMostRetries + 1 times, the count that report's text gives.
        if (retry > kMostRetries) {
            giveUp(name, operation.inet());
            return;
        }
        if (beforeRetry)
            beforeRetry(retry);
        operation.pause(pauseBefore(retry));
    }
}

void CutTransfers::giveUp(const QString& name, const Inet& control) {
    m_notCopied.append(name);
    m_errors.append(ConnectReport::transmissionError(control));
}

void CutTransfers::report(QWidget* parent) const {
    if (m_notCopied.isEmpty())
        return;
    QString text = QStringLiteral("The connection broke off %1 times; these files were not copied:")
                       .arg(kMostRetries + 1) +
                   kLineEnd + kLineEnd;
    for (qsizetype i = 0; i < m_notCopied.size(); ++i)
        text += m_notCopied[i] + QStringLiteral(" - ") + m_errors[i] + kLineEnd;
    msgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, {}, parent);
}
