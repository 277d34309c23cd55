#include "remote/InetOperation.h"

#include "platform/AppError.h"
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
    check();
    m_inet.Execute(command);
    waitUntil([this] { return !m_inet.StillExecuting(); });
    if (m_inet.ConnectFailed())
        throw AppError(ErrorNumber::CannotConnect);
}

QString InetOperation::list(const QString& path) {
    run(FtpCommand::list(path));
    return fetchListing();
}

QString InetOperation::fetchListing() {
    constexpr int kPiece = 10000000;
    QString listing;
    for (QString piece = m_inet.GetChunk(kPiece); !piece.isEmpty(); piece = m_inet.GetChunk(kPiece))
        listing += piece;
    return listing;
}
