/*
 * Holds the one replaceable Dialogs instance, created on first use as the Qt implementation, and
 * the helpers that route through it.
 */
#include "platform/Dialogs.h"

#include "platform/QtDialogs.h"

namespace {
std::unique_ptr<Dialogs>& current() {
    static std::unique_ptr<Dialogs> instance = std::make_unique<QtDialogs>();
    return instance;
}
} // namespace

Dialogs& dialogs() {
    return *current();
}

std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement) {
    auto previous = std::move(current());
    // A null replacement installs a fresh Qt implementation, so dialogs() always has an instance
    // to return.
    current() = replacement ? std::move(replacement) : std::make_unique<QtDialogs>();
    return previous;
}

QString Dialogs::saveFile(const QString& title, const QString& directory, const QString& filter,
                          QWidget* parent) {
    SaveFileOptions options;
    options.title = title;
    options.directory = directory;
    // E.g. "Bitmaps (*.bmp);;All (*)" gives two filters; empty pieces between doubled separators
    // are dropped.
    options.filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    return saveFile(options, parent);
}

QString appTitle() {
    return QStringLiteral("Corvala");
}

MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 QWidget* parent) {
    return dialogs().message(text, title.isEmpty() ? appTitle() : title, buttons, icon, parent);
}
