// No prescription under the sample identity: the header's built-in sample lines are replaced, or knowingly
// confirmed, before anything prints.
#pragma once

#include "shell/Settings.h"

#include <QStringList>
#include <functional>

class QSettings;

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions {

// The lines that identify the doctor (name, diploma, registration number, town, street, telephone, the RPPS
// and health insurance numbers) still holding their built-in sample text, as they read. The two free lines
// (appointments, closing hours) are ordinary texts a practice may well keep, and are not counted.
QStringList sampleIdentityLines(const shell::HeaderSettings &header);
// The notice before the header window opens, quoting those lines.
QString sampleHeaderNotice(const QStringList &sampleLines);

class SampleHeaderGuard
{
public:
    // `editHeader` shows the header editor on the program's current header and returns true when the doctor
    // closed it with its OK button; the editor itself makes its lines current and stores them.
    SampleHeaderGuard(platform::Prompter &prompter, const shell::HeaderSettings &header, QSettings &settings,
                      std::function<bool()> editHeader);

    // True when printing may go on: the header holds the practice's own lines or was confirmed once. Else
    // explains, opens the editor, and asks before sample lines kept unchanged are printed; the doctor's
    // confirmation is remembered in the settings.
    bool readyToPrint();

    bool confirmed() const { return m_confirmed; }

private:
    platform::Prompter &m_prompter;
    const shell::HeaderSettings &m_header;
    QSettings &m_settings;
    std::function<bool()> m_editHeader;
    bool m_confirmed = false;
};

} // namespace praxo::prescriptions
