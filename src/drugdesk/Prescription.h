// The companion's texts: result entries of a search, the generic shown, the alert messages, the product and
// dosage lines of the prescription memo `ordonnance`, and the answer block handed back to the main program.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace praxo::drugdesk {

inline QString answerMarker()
{
    return QStringLiteral("VIDALCD->");
}

// The status panel: "Base non initialisée", or "Base initialisée: " and the database name.
QString databaseStatus(const QString &dataBaseName);

// A line of the search answer: characters 9 to 15 are the product code; the result entry runs from
// character 17 up to the character before the line's first ":" (empty when the line has no ":" there).
QString productCode(const QString &productLine);
QString resultEntry(const QString &productLine);
// The search answer cut into lines at CR, LF or CR LF.
QStringList answerLines(const QString &answer);

// An entry of the result list as the doctor sees it. `entry` is what the prescription's product line takes;
// `shown` adds the presentation where two entries would otherwise read the same, and always for a
// presentation no longer marketed (whose presentation starts with its state in brackets); `tip` is the whole
// name and presentation.
struct ResultItem
{
    QString entry;
    QString shown;
    QString tip;
};
QList<ResultItem> resultItems(const QStringList &productLines);

// The product's page on the agency's public drug database site, built from a CIS code alone (8 digits);
// nullopt for anything else.
std::optional<QString> agencyPageUrl(const QString &cis);

// The notice shown once a session while the checks rest on the sample tables shipped with Praxo, from the
// library's list of clinical tables; nullopt when every check table is the practice's own.
std::optional<QString> coverageNotice(const QString &clinicalTablesAnswer);

// "Pas de réponse", or the fourth tab-separated field of a generic-group answer (empty when no tab follows
// it).
QString genericShown(const QString &answer);

// The message of an interaction: "Contre-indication: " and the fields 2, 3 and 4 of the record asked at
// level 8. The record asked at the doctor's level stands in when the level-8 one names no interaction, so the
// message always names both protagonists.
QString interactionMessage(const QString &levelEightAnswer, const QString &levelAnswer);
// What the doctor is told of a product accepted without a refusal, yet not without a word.
struct ProductNotice
{
    QString heading; // "Interaction sous le niveau d'alerte, produit ajouté"...
    QString body;
    QString brief; // for the status bar
    QString text() const { return heading + QStringLiteral(" : ") + body; }
};
// The interactions below the alert level that a product accepted has with those accepted before it, from the
// answer of VDL_Iam1 at level 2: the strongest one with its level, its protagonists, the other product, the
// risk and what to do, and how many more there are. nullopt for "Pas d'interaction.".
std::optional<ProductNotice> lowerInteractionNotice(const QString &levelTwoAnswer);
// The kidney limit of a product that could not be checked, the patient's clearance not being known, from the
// answer of VDL_GetRenalLimit; nullopt for "Pas de réponse".
std::optional<ProductNotice> renalNotCheckedNotice(const QString &renalLimitAnswer);
// The product sheet with the notices in a framed block above its title; the sheet itself without notices.
QString sheetWithNotices(const QString &html, const QList<ProductNotice> &notices);
QString renalAlertMessage();
QString pregnancyAlertMessage();
QString allergyAlertMessage();
// An allergy answer naming only allergies the library could not recognise: the product is refused since it
// could not be checked, and the doctor is told which lines to rewrite.
bool namesRecognisedAllergy(const QString &allergyAnswer);
QString unrecognisedAllergyMessage(const QStringList &lines);

// The dosage panel's radio groups, items in order.
inline constexpr std::array<QStringView, 8> quantityItems{u"1 flacon",     u"2 flacons",  u"qsp 8 jours",
                                                          u"qsp 15 jours", u"qsp 1 mois", u"qsp 2 mois",
                                                          u"qsp 3 mois",   u"1 tube"};
inline constexpr std::array<QStringView, 8> numberItems{u"1 gtte",   u"2 gttes", u"1 cp",   u"2 cps",
                                                        u"1 sachet", u"1 appl.", u"1 amp.", u"2 doses"};
inline constexpr std::array<QStringView, 5> timeItems{u"le matin", u"le midi", u"le soir", u"matin et soir",
                                                      u"matin,midi et soir"};
inline constexpr std::array<QStringView, 7> periodItems{
    u"pendant 8 jours", u"pendant 15 jours", u"pendant 1 mois", u"pendant 2 mois",
    u"pendant 3 mois",  u"en cas de besoin", u"20 jours/mois"};

// The chosen item of each group, unset when nullopt.
struct DosageChoices
{
    std::optional<int> quantity;
    std::optional<int> number;
    std::optional<int> time;
    std::optional<int> period;
};

// The brand of a product's name (the agency's "dénomination"): the words of its part before the first comma,
// up to the first word starting with a digit, the strength ("AUGMENTIN 1 g/125 mg, poudre..." gives
// "AUGMENTIN"; "VITAMINE B12 DÉMO 1000 microgrammes, ..." gives "VITAMINE B12 DÉMO"). Empty when the name
// starts with its strength.
QString brandOf(const QString &productName);
// What the product line names: the library's common-name wording, then the brand in parentheses when
// `brandAfter` and the name has one ("PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE)"). The entry itself when the
// library has no wording for it ("Pas de réponse" or empty).
QString prescribedName(const QString &entry, const QString &commonNameAnswer, bool brandAfter);
// The message refusing a product that holds an active substance of one accepted before it, from the answer
// of VDL_GetAlertOnDuplicateSubstance; empty for "Pas de réponse".
QString duplicateSubstanceMessage(const QString &duplicateAnswer);

// "- " + entry + " : " + the quantity chosen (nothing after " : " when none is).
QString productLine(const QString &entry, const DosageChoices &choices);
// With `posohab` checked: the clipboard's text, then " " and the period when one is chosen; nothing when the
// clipboard holds no text. Unchecked: number, time and period joined by blanks, only when all three are
// chosen.
std::optional<QString> dosageLine(const DosageChoices &choices, bool fromSheet, const QString &clipboardText);
// The lines written for an accepted product: product line, empty line, dosage line if any, empty line.
QStringList productLines(const QString &entry, const DosageChoices &choices, bool fromSheet,
                         const QString &clipboardText);

// An emptied prescription: one empty line, kept for the answer marker.
QString emptyPrescription();
// The answer block: the memo's lines ended by CR LF, line 0 made the marker when `withMarker`. A line 0 the
// doctor has written on is kept: the marker then goes before it.
QString answerBlock(const QString &memoText, bool withMarker);

} // namespace praxo::drugdesk
