/*
 * Maps the control's state number to the status bar's text by its index in a table.
 */
#include "remote/StateTexts.h"

#include <iterator>

std::optional<QString> statePanelText(int state, const QString& requestText) {
    static const char* const texts[] = {"Waiting for command",
                                        "Resolving host ...",
                                        "Found Address ...",
                                        "Connecting ...",
                                        "Connected!",
                                        nullptr, // the window's own wording
                                        nullptr, // left as it is
                                        "Receiving Response ...",
                                        "",
                                        "Page Retreived",
                                        "Disconnected",
                                        "Transmission error.",
                                        "Idle"};
    // Checked before the table, so state 5's null entry never ends the call.
    if (state == 5)
        return requestText;
    // A null entry (state 6), a negative state or one past the thirteen entries, such as 13,
    // leaves the text unchanged. State 8's empty string clears it.
    if (state < 0 || state >= int(std::size(texts)) || !texts[state])
        return std::nullopt;
    return QString::fromLatin1(texts[state]);
}
