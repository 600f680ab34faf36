// Runs an event handler and shows a failure of the data layer in a message box, as the default handler does.
#pragma once

#include "data/DataError.h"
#include "platform/Prompter.h"

#include <exception>

namespace praxo::notes::ui {

// True when the handler ran to its end; otherwise the failure was shown and the handler stopped there.
template <typename Handler> bool guarded(platform::Prompter &prompter, Handler &&handler)
{
    try {
        handler();
        return true;
    } catch (const data::DataError &e) {
        prompter.notify(QStringLiteral("Praxo 2006"), e.message(), platform::Icon::Critical);
    } catch (const std::exception &e) {
        prompter.notify(QStringLiteral("Praxo 2006"), QString::fromLocal8Bit(e.what()),
                        platform::Icon::Critical);
    }
    return false;
}

} // namespace praxo::notes::ui
