// Failures of the table layer shown to the doctor.
#include "FollowupErrors.h"

#include "data/DataError.h"
#include "platform/Prompter.h"

namespace praxo::followup {

bool runShowingErrors(platform::Prompter &prompter, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const data::DataError &e) {
        prompter.notify(QStringLiteral("PRAXO 2006"), e.message(), platform::Icon::Critical);
    }
    return false;
}

} // namespace praxo::followup
