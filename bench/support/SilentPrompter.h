// A prompter for timed runs: every question is agreed to, notices are only counted, input boxes cancel.
#pragma once

#include "platform/Prompter.h"

namespace praxo::bench {

class SilentPrompter final : public platform::Prompter
{
public:
    int notices = 0;
    bool askDialogue(const QString &, const QString &) override { return true; }
    void notify(const QString &, const QString &, platform::Icon) override { ++notices; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> inputSecret(const QString &, const QString &) override { return {}; }

protected:
    bool yesNo(const QString &, const QString &, platform::Icon, platform::Answer) override { return true; }
};

} // namespace praxo::bench
