#include "RecordingLauncher.h"

RecordingLauncher::RecordingLauncher() {
    m_previous = setLauncher(std::unique_ptr<Launcher>(this));
}

RecordingLauncher::~RecordingLauncher() {
    // setLauncher hands back ownership of this object; release it rather than deleting it twice.
    setLauncher(std::move(m_previous)).release();
}

Launcher::Result RecordingLauncher::openUrl(const QUrl& url) {
    urls << url;
    return result;
}

Launcher::Result RecordingLauncher::startDetached(const QString& program, const QStringList& arguments) {
    starts << Start{program, arguments};
    return result;
}
