#include "remote/InetOperation.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "remote/Inet.h"
#include "remote/ServerIdentityText.h"

InetOperation::InetOperation(Inet& inet)
    : Operation(inet.operations(), [&inet] { inet.Cancel(); }), m_inet(inet) {}

InetOperation::InetOperation(Inet& inet, std::function<void()> alsoOnCancel)
    : Operation(inet.operations(),
                [&inet, also = std::move(alsoOnCancel)] {
                    inet.Cancel();
                    if (also)
                        also();
                }),
      m_inet(inet) {}

void InetOperation::run(const FtpCommand& command) {
    // Unknown, then trusted; or changed, then removed, then unknown, then trusted.
    constexpr int kMostQuestions = 3;
    for (int questions = 0;; ++questions) {
        check();
        m_inet.Execute(command);
        waitUntil([this] { return !m_inet.StillExecuting(); });
        if (!m_inet.ConnectFailed())
            return;
        const std::optional<UnsettledIdentity> unsettled = m_inet.Unsettled();
        if (!unsettled || questions == kMostQuestions || !settle(*unsettled))
            throw AppError(ErrorNumber::CannotConnect);
    }
}

bool InetOperation::settle(const UnsettledIdentity& unsettled) {
    IdentityQuestion question = ServerIdentityText::question(unsettled);
    question.abandoned = [this] { return cancelled(); };
    const IdentityAnswer answer = dialogs().askServerIdentity(question, nullptr);
    check();
    QString error;
    switch (answer) {
    case IdentityAnswer::Trust:
        if (!m_inet.acceptIdentity(unsettled.presented, &error))
            msgBox(QStringLiteral(
                       "The trusted identity could not be stored; it holds until the program ends: ") +
                       error,
                   MsgButtons::Ok, MsgIcon::Exclamation);
        check();
        return true;
    case IdentityAnswer::Remove:
        if (msgBox(ServerIdentityText::removalConfirmation(unsettled), MsgButtons::YesNo,
                   MsgIcon::Question) != MsgAnswer::Yes) {
            check();
            return false;
        }
        check();
        if (!m_inet.forgetIdentity(unsettled.presented, &error)) {
            msgBox(QStringLiteral("The stored identity could not be removed: ") + error, MsgButtons::Ok,
                   MsgIcon::Exclamation);
            check();
            return false;
        }
        return true;
    case IdentityAnswer::Cancel:
        break;
    }
    return false;
}

QString InetOperation::list(const QString& path, bool ownIdentity) {
    run(ownIdentity ? FtpCommand::listWithOwnIdentity(path) : FtpCommand::list(path));
    return fetchListing();
}

QString InetOperation::fetchListing() {
    constexpr int kPiece = 10000000;
    QString listing;
    for (QString piece = m_inet.GetChunk(kPiece); !piece.isEmpty(); piece = m_inet.GetChunk(kPiece))
        listing += piece;
    return listing;
}
