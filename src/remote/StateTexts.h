#pragma once

#include <QString>
#include <optional>

// The status bar's text for each state of the control, shared by the windows that show one. State 5
// (a request going out) is worded by each window; state 6 and unknown states leave the text as it is.
std::optional<QString> statePanelText(int state, const QString& requestText);
