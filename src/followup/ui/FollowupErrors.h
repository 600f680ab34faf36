// How the follow-up widgets show a failure of the table layer: a message box, and the handler stops there.
#pragma once

#include <functional>

namespace praxo::platform {
class Prompter;
}

namespace praxo::followup {

// Runs `action`; false after showing the message of the DataError that stopped it.
bool runShowingErrors(platform::Prompter &prompter, const std::function<void()> &action);

} // namespace praxo::followup
