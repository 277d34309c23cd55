/*
 * Runs FTP commands on one control as an Operation whose cancel also cancels the control's
 * command. run() executes, waits for the end, and when a connect stopped at an unsettled server
 * identity asks the user and tries again. Listings are then read in pieces.
 */
#include "remote/InetOperation.h"

#include "platform/AppError.h"
#include "remote/IdentitySettling.h"
#include "remote/Inet.h"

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
    // questions starts at 0, so settle() is called at most three times. The fourth failed connect
    // with an identity still unsettled raises CannotConnect.
    for (int questions = 0;; ++questions) {
        // check() comes before every attempt, including each retry after the user answered.
        check();
        m_inet.Execute(command);
        waitUntil([this] { return !m_inet.StillExecuting(); });
        // Anything but a failed connect returns normally, even a server's refusal.
        if (!m_inet.ConnectFailed())
            return;
        const std::optional<UnsettledIdentity> unsettled = m_inet.Unsettled();
        if (!unsettled || questions == kMostQuestions || !settle(*unsettled))
            throw AppError(ErrorNumber::CannotConnect);
    }
}

bool InetOperation::settle(const UnsettledIdentity& unsettled) {
    // This operation's cancelled() and check() go along so the settling follows the operation's
    // cancel.
    return IdentitySettling::settle(
        m_inet, unsettled, [this] { return cancelled(); }, [this] { check(); });
}

QString InetOperation::list(const QString& path, bool ownIdentity) {
    run(ownIdentity ? FtpCommand::listWithOwnIdentity(path) : FtpCommand::list(path));
    return fetchListing();
}

QString InetOperation::fetchListing() {
    constexpr int kPiece = 10000000;
    QString listing;
    // Pieces of kPiece are requested until GetChunk returns empty; an empty first piece gives an
    // empty listing.
    for (QString piece = m_inet.GetChunk(kPiece); !piece.isEmpty(); piece = m_inet.GetChunk(kPiece))
        listing += piece;
    return listing;
}
