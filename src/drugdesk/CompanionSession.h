// The companion's working state behind its window: the database, the patient profile built from the request,
// the search results, the current product, the accepted products' code list and the checks made when adding.
#pragma once

#include "DrugdeskSettings.h"
#include "PatientRequest.h"
#include "Prescription.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace praxo::platform {
class Prompter;
}

namespace praxo::drugdesk {

class DrugLibrary;

// Caption of the companion's message boxes.
QString companionCaption();

class CompanionSession
{
public:
    // `sheetFolder` receives the product sheet "Praxo.htm".
    CompanionSession(DrugLibrary &library, platform::Prompter &prompter, QString sheetFolder);

    // Opens the database and answers the status panel's text.
    QString openDatabase(Base base);
    // Closes the open database and opens the other; results, sheet, prescription and profile stay as they
    // are.
    QString switchDatabase(Base base);

    // Reads the request: every profile and check is released, the block (when `clipboardText` holds one)
    // fills `fields`, then the profile and its allergies are made from `fields`. A problem is told to the
    // doctor and leaves no profile; true when a message was shown. `fieldsRead` sees the fields before any
    // message.
    bool readRequest(const QString &clipboardText, PatientFields &fields,
                     const std::function<void(const PatientFields &)> &fieldsRead = {});
    bool hasProfile() const { return m_profile != 0; }
    // The allergy lines of the last reading that the library could not recognise: they are not checked, so a
    // product is refused while they stand.
    const QStringList &unrecognisedAllergies() const { return m_unrecognised; }
    int profile() const { return m_profile; }

    // Fewer than two characters: nullopt, nothing changes. Otherwise the library is asked again and the
    // result entries of its answer come back, one per line.
    std::optional<QList<ResultItem>> search(const QString &text);
    const QStringList &products() const { return m_products; }

    struct Sheet
    {
        QString file;    // "Praxo.htm", written anew
        QString generic; // what "&Générique possible" shows
    };
    // Makes the product at `index` the current product and writes its sheet. nullopt when the list is empty,
    // or when the sheet could not be written (told to the doctor; the current product has changed all the
    // same).
    std::optional<Sheet> select(int index, bool dosageOnly);
    QString currentCode() const { return m_currentCode; }
    // The agency's page of the product whose sheet was last written; nullopt when there is none.
    std::optional<QString> agencyPage() const { return agencyPageUrl(m_sheetCis); }
    QString codeList() const { return m_codes; }
    QString sheetFile() const;

    struct Addition
    {
        PatientFields fields; // as the tab "&Patient" shows them now
        int alertLevelIndex = defaultAlertLevelIndex;
        bool hasSearchText = false;
        std::optional<QString> selectedEntry; // the result-list entry selected, if any
        std::optional<int> selectedRow;       // its row in the result list
        DosageChoices choices;
        bool fromSheet = false; // `posohab`
        QString clipboardText;
        bool brandAfterCommonName = true; // "Nom de marque après la DCI"
    };
    // Adds the current product (after a clear, the one still selected in the result list): checks it against
    // the profile and the products accepted before, and answers the lines to write at the end of the
    // prescription (none when it is refused or nothing is selected). The product line names the product by
    // its common name, with its brand after it (prescribedName). Refusals are told to the doctor, one message
    // box per alert. The first add of a session on the sample clinical tables says first how little they
    // cover.
    //
    // An accepted product is not added silently when it has interactions below the alert level with the
    // products accepted before it, or a kidney limit that the patient's unknown clearance leaves unchecked:
    // the notices come back from lastNotices() and are shown at the top of the product's sheet, written anew
    // when it is the sheet shown, until the prescription is cleared. At level 0 nothing is checked nor said.
    QStringList add(const Addition &addition);
    // The notices of the last add; none when it was refused.
    const QList<ProductNotice> &lastNotices() const { return m_lastNotices; }

    // The prescription was cleared: no product accepted, no current product.
    void clearPrescription();
    // The window closes: profiles and checks released, the database closed, the results dropped.
    void close();

private:
    QString status();
    bool writeSheet(const QString &html, QString *error) const;
    void tell(const QString &text);

    DrugLibrary &m_library;
    platform::Prompter &m_prompter;
    QString m_sheetFolder;
    int m_profile = 0; // 0: none usable (released, or the last reading failed)
    QStringList m_products;
    QString m_currentCode;
    QString m_codes;
    QString m_sheetCis;  // the specialty of the sheet last written
    QString m_sheetCode; // and its product, with its section
    bool m_sheetDosageOnly = false;
    QHash<QString, QList<ProductNotice>> m_notices; // product code -> the notices of its add
    QList<ProductNotice> m_lastNotices;
    bool m_clearanceKnown = false; // in the profile
    QStringList m_unrecognised;
    std::optional<QString> m_coverageNotice;
    bool m_coverageNoticeShown = false;
};

// When activating the window reads the request: at its first activation, and each time it comes back from
// another window of the companion (a message box), not when it comes back from another program (the doctor
// may have copied a dosage there). A return from the message box of a failed reading does not read again, or
// the same message would come back for ever.
class ActivationWatch
{
public:
    enum class Focus { Window, OtherOwnWindow, Elsewhere };

    // The focus moved; true when the request is to be read.
    bool focusMoved(Focus to)
    {
        bool read = false;
        if (to == Focus::Window) {
            read = !m_seen || (m_last == Focus::OtherOwnWindow && !m_skipOnce);
            m_seen = true;
            m_skipOnce = false;
        }
        m_last = to;
        return read;
    }
    // The reading just made showed a message: the return from it does not read again.
    void skipNextReturn() { m_skipOnce = true; }

private:
    bool m_seen = false;
    bool m_skipOnce = false;
    Focus m_last = Focus::Elsewhere;
};

} // namespace praxo::drugdesk
