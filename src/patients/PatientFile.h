// The commands on the identity record: new file (plain or from a health-insurance card text), moves,
// searches, validation, deletion, the sort name and the age.
#pragma once

#include "NationalIdentity.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::patients {

class IdentityWatch;
class PracticeTables;

// What the commands ask of the window around them.
class PatientFileView
{
public:
    virtual ~PatientFileView() = default;
    virtual void showIdentityTab() = 0;
    virtual void clearPrescription() = 0;
    virtual void focusName() = 0;
    virtual void focusAddress() = 0;
    virtual void focusTabControl() = 0;
    virtual void setBusy(bool busy) = 0;
    virtual QString clipboardText() = 0;
    virtual void clearClipboard() = 0;
};

// The fields read from a card text; a field that could not be read stays empty.
struct CardData
{
    QString nom, prenom;
    QString ss; // "1480375011001-43" when line 3 or 4 holds a social-security number; its key is checked
    std::optional<int> jour, mois, annee;
    QStringList problems; // French, for the doctor
};
CardData readCardText(const QString &text);

// "Edition" › "Coller" puts the clipboard into the address: asked first when the doctor cannot see the
// address or it already holds a text, naming the patient and quoting what would go in.
bool pasteAddressNeedsQuestion(bool addressOnScreen, const QString &address);
QString pasteAddressQuestion(const QString &patient, const QString &clipboard, const QString &address);

// Age shown beside the birth year: empty for a year that is not a number or lies in the future.
QString ageFor(const QString &yearText, int currentYear);

class PatientFile
{
public:
    PatientFile(PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
                PatientFileView &view);
    ~PatientFile();

    void newFile();
    void previous();
    void next();
    void validate();
    void deleteFile();     // tool bar and F9
    void deleteFromMenu(); // the same questions, without the tab, focus and prescription steps
    void searchByName();
    void searchByNumber();
    // After the search dialog's OK: the four key values of the chosen record.
    void goToChosen(const QString &nomPrenom, const QString &nom, const QString &prenom, double number);
    void composeSortName(); // leaving "&Prénom"

    // The national-identity dialog's OK: the traits, status and document go into the record, which is posted.
    // Returns why the status asked for is refused (nothing is changed then); empty when stored. A checked
    // identity whose traits change is provisional again (the dialog tells it at the first changed trait):
    // only "Provisoire", or "Validée" anew on a document, is accepted then.
    QString takeNationalIdentity(NationalIdentity identity);

    QString memo1() const { return m_memo1; }

private:
    void plainNewFile(bool focusOnName);
    qint64 takeFileNumber();
    bool confirmDelete();
    void afterMove();

    PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    PatientFileView &m_view;
    QString m_memo1;
    std::unique_ptr<IdentityWatch> m_watch;
};

} // namespace praxo::patients
