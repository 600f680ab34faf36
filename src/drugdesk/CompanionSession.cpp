// The companion's working state and its calls into the drug library.
#include "CompanionSession.h"

#include "DrugLibrary.h"
#include "druglib/ClinicalTables.h"
#include "platform/Prompter.h"
#include "platform/SystemWords.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>

namespace praxo::drugdesk {

QString companionCaption()
{
    return QStringLiteral("Drugdesk");
}

CompanionSession::CompanionSession(DrugLibrary &library, platform::Prompter &prompter, QString sheetFolder)
    : m_library(library), m_prompter(prompter), m_sheetFolder(std::move(sheetFolder))
{
}

QString CompanionSession::status()
{
    if (m_library.dataBaseName() == endOfService())
        return databaseStatus(endOfService());
    return databaseStatus(m_library.dataBaseName());
}

// The coverage notice is worked out again on each open, from the clinical tables just loaded.
// add() shows it only while m_coverageNoticeShown is false, and nothing here resets that flag, so
// it is shown at most once per session.
QString CompanionSession::openDatabase(Base base)
{
    m_library.ini(baseName(base));
    m_coverageNotice = coverageNotice(m_library.clinicalTables());
    return status();
}

// Only the library is closed and reopened. The profile number, the code list, the results and the
// current product are kept as they are.
QString CompanionSession::switchDatabase(Base base)
{
    m_library.close();
    return openDatabase(base);
}

// Every profile and check is released before reading, so any failure below returns with m_profile
// at 0. add() then refuses products until a reading succeeds. True tells the caller a message box
// was shown.
bool CompanionSession::readRequest(const QString &clipboardText, PatientFields &fields,
                                   const std::function<void(const PatientFields &)> &fieldsRead)
{
    m_library.releaseAllPatients();
    m_library.releaseAllOrdos();
    m_profile = 0;
    m_unrecognised.clear();

    const QString consequence = QStringLiteral(
        "Le profil du patient n'est pas créé : corrigez l'onglet Patient puis cliquez sur OK.");
    const RequestReading reading = readRequestBlock(clipboardText, fields);
    // Called before any message, so the caller sees the fields as read even when the profile
    // cannot be made.
    if (fieldsRead)
        fieldsRead(fields);
    if (!reading.error.isEmpty()) {
        tell(reading.error + QLatin1Char('\n') + consequence);
        return true;
    }
    const auto values = profileValues(fields);
    // profileValues answers either an error text or the values; the error takes the same path as a
    // reading error.
    if (const QString *error = std::get_if<QString>(&values)) {
        tell(*error + QLatin1Char('\n') + consequence);
        return true;
    }
    const ProfileValues &v = std::get<ProfileValues>(values);
    m_profile = m_library.createPatient(v.sex, v.age, v.height, v.weight, v.pregnancy, v.clearance);
    // A clearance of zero or less counts as unknown, and add() then warns about unchecked kidney
    // limits.
    m_clearanceKnown = v.clearance > 0;
    // Each allergy line is looked up on its own, and the first eight characters of the library's
    // answer serve as its code.
    for (const QString &line : allergyLines(fields)) {
        const QString code = m_library.allergySubstances(line).left(8);
        // Passed on all the same: the library then reports the allergy as not checked.
        if (code.startsWith(QLatin1Char('U')))
            m_unrecognised << line;
        m_library.setPatientAllergies(m_profile, code);
    }
    return false;
}

std::optional<QList<ResultItem>> CompanionSession::search(const QString &text)
{
    // An empty or one-character text leaves m_products unchanged, so row numbers given to select()
    // and add() still point into the previous list.
    if (text.size() < 2)
        return std::nullopt;
    m_products = answerLines(m_library.products(text));
    return resultItems(m_products);
}

QString CompanionSession::sheetFile() const
{
    return m_sheetFolder + QStringLiteral("/Praxo.htm");
}

// The folder is made first. The html is rewritten line by line with CRLF endings and stored as
// UTF-8. A failed open, a short write or a failed flush all count as failure, and error must point
// to a string.
bool CompanionSession::writeSheet(const QString &html, QString *error) const
{
    QDir().mkpath(m_sheetFolder);
    QFile file(sheetFile());
    QString text;
    for (const QString &line : platform::textLines(html))
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        *error = QStringLiteral("La fiche produit n'a pas pu être écrite dans %1 : %2")
                     .arg(QDir::toNativeSeparators(sheetFile()), platform::fileErrorText(file));
        return false;
    }
    return true;
}

std::optional<CompanionSession::Sheet> CompanionSession::select(int index, bool dosageOnly)
{
    // An index outside the list returns before anything changes.
    if (m_products.isEmpty() || index < 0 || index >= m_products.size())
        return std::nullopt;
    m_currentCode = productCode(m_products.at(index));
    m_library.cip(m_currentCode);
    const QString html = m_library.doc(m_currentCode, dosageOnly ? 8 : 0);
    QString error;
    // Notices kept from an earlier add of the same product are put at the top of its sheet.
    if (!writeSheet(sheetWithNotices(html, m_notices.value(m_currentCode)), &error)) {
        tell(error);
        return std::nullopt;
    }
    // These are set only after a successful write, so agencyPage() and the rewrite in add() always
    // refer to the sheet actually on disk.
    m_sheetCis = m_products.at(index).left(8);
    m_sheetCode = m_currentCode;
    m_sheetDosageOnly = dosageOnly;
    return Sheet{sheetFile(), genericShown(m_library.genericGroup(m_currentCode))};
}

QStringList CompanionSession::add(const Addition &a)
{
    m_lastNotices.clear();
    if (m_coverageNotice && !m_coverageNoticeShown) {
        m_coverageNoticeShown = true;
        m_prompter.notify(companionCaption(), *m_coverageNotice, platform::Icon::Warning);
    }
    // After a clear the product still selected in the result list is the one added: it is checked and joins
    // the code list like any other, never written unchecked.
    if (m_currentCode.isEmpty() && a.selectedEntry && a.selectedRow && *a.selectedRow >= 0 &&
        *a.selectedRow < m_products.size())
        m_currentCode = productCode(m_products.at(*a.selectedRow));
    // Reached with an empty code only after a clear with no valid selected row.
    if (m_currentCode.isEmpty())
        return {}; // nothing chosen since the clear: nothing to check, nothing to write
    if (!hasProfile()) {
        // The profile of the last reading was released and none replaced it: a check made now would not be
        // this patient's.
        tell(QStringLiteral(
            "Le profil du patient n'a pas pu être créé : le produit n'est pas ajouté.\n"
            "Corrigez l'onglet Patient (Paramètres, « Voir la fiche Patient ») puis cliquez sur "
            "OK."));
        return {};
    }
    // m_codes is one string of concatenated codes. The new code is appended and, on refusal,
    // chopped by its own length. For example, "AB" plus "CD" gives "ABCD", and chopping 2 gives
    // back "AB".
    const QString code = m_currentCode;
    m_codes += code;
    const int check = m_library.createOrdo(m_profile, m_codes);
    // Zero from createOrdo means no check was made, so the product is taken back off at once.
    if (check == 0) {
        m_codes.chop(code.size());
        tell(QStringLiteral(
            "La vérification du produit n'a pas pu être faite : le produit n'est pas ajouté."));
        return {};
    }

    QStringList alerts;
    const int level = alertLevel(a.alertLevelIndex);
    // At level 0 no alert is checked and no notice is added, so the product is always accepted.
    if (level != 0) {
        const QString interaction = m_library.iam1(level, code, m_codes);
        if (interaction != noInteraction())
            alerts << interactionMessage(m_library.iam1(8, code, m_codes), interaction);
        if (a.fields.clearance != QLatin1String("0") && m_library.alertOnRenalFailure(check) != noAnswer())
            alerts << renalAlertMessage();
        if (a.fields.pregnancy != QLatin1String("0") && m_library.alertOnPregnancy(check) != noAnswer())
            alerts << pregnancyAlertMessage();
        const QString duplicate = duplicateSubstanceMessage(m_library.alertOnDuplicateSubstance(check));
        if (!duplicate.isEmpty())
            alerts << duplicate;
        if (!a.fields.allergies.isEmpty()) {
            const QString allergy = m_library.alertOnAllergies(check);
            if (allergy != noAnswer())
                alerts << (namesRecognisedAllergy(allergy) || m_unrecognised.isEmpty()
                               ? allergyAlertMessage()
                               : unrecognisedAllergyMessage(m_unrecognised));
        }
    }
    // Any alert refuses the product: its code is removed, the checks are released and each alert
    // gets its own message box.
    if (!alerts.isEmpty()) {
        // Only what this add appended comes off: an empty current code leaves the accepted products alone.
        m_codes.chop(code.size());
        m_library.releaseAllOrdos();
        for (const QString &alert : std::as_const(alerts))
            tell(alert);
        return {};
    }
    // The level decides what refuses a product; what lies below it is still said.
    if (level > druglib::LevelToConsider)
        if (const auto notice =
                lowerInteractionNotice(m_library.iam1(druglib::LevelToConsider, code, m_codes)))
            m_lastNotices << *notice;
    // A clearance not known leaves the kidney check undone: said for a product that has a limit.
    if (level != 0 && !m_clearanceKnown)
        if (const auto notice = renalNotCheckedNotice(m_library.renalLimit(check)))
            m_lastNotices << *notice;
    // Notices are kept per code for later sheets. The current sheet is rewritten only when it
    // shows this product, in the section it was last written with.
    if (!m_lastNotices.isEmpty()) {
        m_notices.insert(code, m_lastNotices);
        if (m_sheetCode == code) {
            QString error;
            if (!writeSheet(sheetWithNotices(m_library.doc(code, m_sheetDosageOnly ? 8 : 0), m_lastNotices),
                            &error))
                tell(error);
        }
    }
    // The code stays accepted in m_codes even when no lines are returned.
    if (!a.hasSearchText || !a.selectedEntry)
        return {};
    return productLines(prescribedName(*a.selectedEntry, m_library.commonName(code), a.brandAfterCommonName),
                        a.choices, a.fromSheet, a.clipboardText);
}

// The profile and the search results are kept; only the prescription's state is dropped.
void CompanionSession::clearPrescription()
{
    m_codes.clear();
    m_currentCode.clear();
    m_notices.clear();
    m_lastNotices.clear();
}

// The code list, the current product and the notices are not cleared here.
void CompanionSession::close()
{
    m_library.releaseAllPatients();
    m_library.releaseAllOrdos();
    m_library.close();
    m_products.clear();
    m_profile = 0;
}

// Every message of the session goes through here as a warning under the companion's caption.
void CompanionSession::tell(const QString &text)
{
    m_prompter.notify(companionCaption(), text, platform::Icon::Warning);
}

} // namespace praxo::drugdesk
