/*
 * Keeps the one program-wide Launcher, a DesktopLauncher made on first use, and lets tests swap
 * it.
 */
#include "platform/Launcher.h"

#include "platform/DesktopLauncher.h"

namespace {
std::unique_ptr<Launcher>& current() {
    static std::unique_ptr<Launcher> instance = std::make_unique<DesktopLauncher>();
    return instance;
}
} // namespace

Launcher& launcher() {
    return *current();
}

std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> replacement) {
    auto previous = std::move(current());
    // A null replacement restores a DesktopLauncher, so launcher() never dereferences null. A
    // reference taken from launcher() earlier lives only as long as the returned previous
    // launcher.
    current() = replacement ? std::move(replacement) : std::make_unique<DesktopLauncher>();
    return previous;
}
