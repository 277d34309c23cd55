#pragma once

#include "remote/CurlHandles.h"

#include <QString>

struct FtpExchange;

// Why a connect or a login failed, in one line for the user: the failure's kind in plain words, then
// what the server or the network said. The server's words are its own and untrusted: they are
// shown as one line of bounded length, control characters removed.
namespace FailureCause {

// `code` is libcurl's result; `failedReply` the server's reply that refused (null when none);
// `detail` libcurl's own description of the failure.
QString describe(CURLcode code, const FtpExchange* failedReply, const QString& detail);

// The same for a failed SFTP login. `keySeen`: a host key arrived, so the server speaks SSH and
// what failed came after it; `agentOnly`: only the SSH agent's keys were offered (no password).
QString describeSsh(CURLcode code, bool keySeen, bool agentOnly, const QString& detail);

// Any text as such a line: control characters made spaces, cut to a readable length. For causes
// decided elsewhere (an identity refused, TLS refused) that are already worded for the user.
QString line(const QString& text);

// A server's reply as one line for a message: code and text, control characters made spaces, cut
// to a readable length.
QString replyLine(int code, const QString& text);

} // namespace FailureCause
