#pragma once

#include "platform/Launcher.h"

#include <QList>
#include <QUrl>

// A launcher for tests: records every start and starts nothing. Each start answers `result`
// (Started unless a test sets another). Installed for its lifetime.
class RecordingLauncher : public Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    RecordingLauncher();
    ~RecordingLauncher() override;

    Result result = Result::Started;
    QList<QUrl> urls;
    QList<Start> starts;

    Result openUrl(const QUrl& url) override;
    Result startDetached(const QString& program, const QStringList& arguments) override;

private:
    std::unique_ptr<Launcher> m_previous;
};
