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
    current() = replacement ? std::move(replacement) : std::make_unique<QtDialogs>();
    return previous;
}

QString appTitle() {
    return QStringLiteral("Corvala");
}

MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 QWidget* parent) {
    return dialogs().message(text, title.isEmpty() ? appTitle() : title, buttons, icon, parent);
}
