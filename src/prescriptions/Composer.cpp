// The prescription composer's rules.
#include "Composer.h"

#include <stdexcept>

#include "MemoText.h"
#include "platform/Prompter.h"
#include "platform/TextLines.h"

#include <exception>

namespace praxo::prescriptions {
namespace {

constexpr QStringView quantiteItems[] = {u"1 flacon",   u"2 flacons",  u"qsp 1 mois",
                                         u"qsp 2 mois", u"qsp 3 mois", u"1 tube"};
constexpr QStringView nbreItems[] = {u"1 gtte",   u"2 gttes", u"1 cp",   u"2 cps",
                                     u"1 sachet", u"1 appl.", u"1 amp.", u"2 doses"};
constexpr QStringView horaireItems[] = {u"le matin", u"le midi", u"le soir", u"matin et soir",
                                        u"matin,midi et soir"};
constexpr QStringView periodeItems[] = {u"pendant 8 jours", u"pendant 15 jours", u"pendant 1 mois",
                                        u"pendant 2 mois",  u"pendant 3 mois",   u"en cas de besoin",
                                        u"20 jours/mois"};
constexpr QStringView arenouvItems[] = {u"1 fois", u"2 fois", u"3 fois", u"4 fois", u"5 fois"};
constexpr QStringView nepasItems[] = {u"ne pas renouveler"};
constexpr QStringView radioposoItems[] = {u"Posologie habituelle"};

// choiceGroup reads this array at int(group), so the rows must stay in the enum's order, Quantite
// through Radioposo. Each row points at its own item array, and an empty caption gives a group
// with no caption.
constexpr ChoiceGroupDef groups[choiceGroupCount] = {
    {ChoiceGroup::Quantite, u"quantite", u"Quantité", quantiteItems},
    {ChoiceGroup::Nbre, u"nbre", u"Nombre", nbreItems},
    {ChoiceGroup::Horaire, u"horaire", u"Horaire", horaireItems},
    {ChoiceGroup::Periode, u"periode", u"Période", periodeItems},
    {ChoiceGroup::Arenouv, u"arenouv", u"A renouveler:", arenouvItems},
    {ChoiceGroup::Nepas, u"nepas", u"", nepasItems},
    {ChoiceGroup::Radioposo, u"radioposo", u"&Posologie", radioposoItems},
};

// Gives the text of the group's chosen item. It is empty when the group is unset or its index
// falls outside the group's items: Nbre set to 8, with eight items, gives empty.
QString itemText(const Choices &choices, ChoiceGroup group)
{
    const auto &item = choices[int(group)];
    const auto items = choiceGroup(group).items;
    if (!item || *item < 0 || std::size_t(*item) >= items.size())
        return {};
    return items[std::size_t(*item)].toString();
}

} // namespace

std::span<const ChoiceGroupDef> choiceGroups()
{
    return groups;
}

const ChoiceGroupDef &choiceGroup(ChoiceGroup group)
{
    return groups[int(group)];
}

QString choicePiece(const Choices &choices, ChoiceGroup group)
{
    const QString item = itemText(choices, group);
    if (item.isEmpty())
        return {};
    // Quantité is joined to the drug name after ": " and the renewal count becomes the whole
    // renewal mention. "Posologie habituelle" adds no text, because its only effect is to load the
    // usual posology in setChoice.
    switch (group) {
    case ChoiceGroup::Quantite:
        return QStringLiteral(": ") + item;
    case ChoiceGroup::Arenouv:
        return QStringLiteral("Ordonnance à renouveler: ") + item;
    case ChoiceGroup::Radioposo:
        return {};
    default:
        return item;
    }
}

QStringList lineBlock(const QString &drug, const Choices &choices, const QString &usualPosology)
{
    const QChar sp = QLatin1Char(' ');
    const QString q = choicePiece(choices, ChoiceGroup::Quantite);
    const QString n = choicePiece(choices, ChoiceGroup::Nbre);
    const QString h = choicePiece(choices, ChoiceGroup::Horaire);
    const QString p = choicePiece(choices, ChoiceGroup::Periode);
    const QString np = choicePiece(choices, ChoiceGroup::Nepas);

    // The name, quantity and non-renewal item always get one space before the last of them, even
    // when pieces are empty. "DOLIPRANE" with qsp 1 mois and nepas gives "- DOLIPRANE: qsp 1 mois
    // ne pas renouveler"; with neither it gives "- DOLIPRANE ".
    const QString first = QStringLiteral("- ") + drug + q + sp + np;
    // A loaded usual posology replaces the count and timing, but the period still follows it. With
    // no posology, 1 cp and le soir with no period give "1 cp le soir ", keeping both spaces.
    const QString dosage = usualPosology.isEmpty() ? n + sp + h + sp + p : usualPosology + sp + p;
    // Drug line, blank line, dosage, then two blank lines; appendMemoLines ends each with a line
    // break.
    return {first, QString(), dosage, QString(), QString()};
}

QString renewalMentionFor(const Choices &choices)
{
    return choicePiece(choices, ChoiceGroup::Arenouv);
}

bool hasInteractionPair(const QStringList &classes)
{
    // The comparison is on whole entries, so a class "AB" counts as neither. The two entries may
    // come from different picks, since m_classes grows with each pick until validate clears it.
    return classes.contains(QStringLiteral("A"), Qt::CaseInsensitive) &&
           classes.contains(QStringLiteral("B"), Qt::CaseInsensitive);
}

bool isContraindicated(const QString &drug, const QString &pastIllnesses)
{
    // An empty name would be found in every line, so an empty field, as after a reset, never
    // warns.
    if (drug.isEmpty())
        return false;
    // The search runs line by line and keeps letter case: a name split by a line break in the memo
    // is not found, and "doliprane" does not match "DOLIPRANE".
    const QStringList lines = platform::textLines(pastIllnesses);
    for (const QString &line : lines)
        if (line.contains(drug, Qt::CaseSensitive))
            return true;
    return false;
}

QString contraindicationMessage(const QString &drug)
{
    return QStringLiteral("Attention !\nIl y a une contre-indication à l'utilisation du médicament\n") + drug;
}

QString interactionQuestion()
{
    return QStringLiteral("Attention!!! Interaction médicamenteuse !!!Voulez-vous continuer?");
}

void PatientContext::recordWeight(const QDate &, const QString &)
{
    // This default refuses the write by throwing instead of ignoring it. std::logic_error derives
    // from std::exception, so a caller catching that type shows this message.
    throw std::logic_error("Ce dossier ne peut pas enregistrer de poids.");
}

QString applicationCaption()
{
    return QStringLiteral("PRAXO 2006");
}

Composer::Composer(platform::Prompter &prompter, PatientContext &patient, DrugCatalog &catalog,
                   QObject *parent)
    : QObject(parent), m_prompter(prompter), m_patient(patient), m_catalog(catalog)
{
}

QStringList Composer::memoLines() const
{
    return prescriptions::memoLines(m_memo);
}

void Composer::setMemoText(const QString &text)
{
    // An unchanged text emits nothing. hprimEnabledChanged fires only when the memo goes from
    // empty to non-empty or back.
    if (text == m_memo)
        return;
    // Read before the assignment, because hprimEnabled is computed from m_memo.
    const bool wasEnabled = hprimEnabled();
    m_memo = text;
    Q_EMIT memoChanged(m_memo);
    if (wasEnabled != hprimEnabled())
        Q_EMIT hprimEnabledChanged(hprimEnabled());
}

void Composer::appendMemoLines(const QStringList &lines)
{
    setMemoText(prescriptions::appendMemoLines(m_memo, lines));
}

void Composer::setDrugText(const QString &text)
{
    // This guard also ends the recursion below. After a contraindication, the nested call with an
    // empty name clears the field; the empty name is never contraindicated, so it stops there.
    if (text == m_drug)
        return;
    m_drug = text;
    Q_EMIT drugTextChanged(m_drug);

    QString pastIllnesses;
    // If the read fails, the error is reported and the new text stays in the field unchecked.
    try {
        pastIllnesses = m_patient.pastIllnesses();
    } catch (const std::exception &e) {
        reportFailure(e);
        return;
    }
    if (isContraindicated(m_drug, pastIllnesses)) {
        m_prompter.notify(applicationCaption(), contraindicationMessage(m_drug), platform::Icon::Information);
        // Clearing after the notice emits drugTextChanged a second time, this time with the empty
        // text.
        setDrugText(QString());
    }
}

void Composer::pickDrug(const Drug &drug)
{
    if (drug.marque == m_drug) {
        // Picking the drug already in the field is still a pick: the check runs again.
        m_drug.clear();
    }
    setDrugText(drug.marque);
    // Every pick appends its class, even one just cleared for a contraindication. Only validate
    // clears the list, when it finds the pair, so the check covers every drug picked since then.
    m_classes << drug.classe;
    Q_EMIT focusToTabsRequested();
}

void Composer::setChoice(ChoiceGroup group, std::optional<int> item)
{
    // m_choices is indexed by the enum's value, as groups is.
    auto &slot = m_choices[int(group)];
    if (slot == item)
        return;
    slot = item;
    Q_EMIT choicesChanged();

    // The usual posology loads only when "Posologie habituelle" is set to its one item, 0, with a
    // drug in the field. Unsetting it, or changing any other group, leaves m_usualPosology as it
    // was.
    if (group != ChoiceGroup::Radioposo || item != 0 || m_drug.isEmpty())
        return;
    try {
        // A drug missing from the catalog keeps the previous usual posology; a catalog failure is
        // reported and changes nothing.
        if (const auto posologie = m_catalog.posologieOf(m_drug))
            m_usualPosology = *posologie;
    } catch (const std::exception &e) {
        reportFailure(e);
    }
}

void Composer::validate()
{
    if (hasInteractionPair(m_classes)) {
        const bool goOn = m_prompter.askYesNo(QStringLiteral("Avertissement"), interactionQuestion(),
                                              platform::Icon::Warning, platform::Answer::No);
        // The classes are cleared whatever the answer, so the same pair is asked about once;
        // validating again goes straight to compose.
        m_classes.clear();
        // Refusing drops the current entry without writing to the memo or the notes.
        if (!goOn) {
            Q_EMIT focusToTabsRequested();
            resetEntry();
            return;
        }
    }
    compose();
}

void Composer::compose()
{
    const QString drug = m_drug;
    appendMemoLines(lineBlock(drug, m_choices, m_usualPosology));
    // Each validation replaces the renewal mention, so the last validated drug's choice holds, and
    // an unset renewal makes it empty.
    m_renewal = renewalMentionFor(m_choices);

    // The two notes records take the bare name after a lone carriage return.
    const QString entry = QStringLiteral("\r") + drug;
    try {
        // If the notes write fails, the memo already holds the five lines, and the entry stays in
        // the fields because resetEntry is skipped.
        m_patient.appendToNotes(entry);
    } catch (const std::exception &e) {
        reportFailure(e);
        return;
    }
    Q_EMIT focusToTabsRequested();
    resetEntry();
}

void Composer::resetEntry()
{
    // choicesChanged is emitted only when at least one group was set.
    const bool hadChoice =
        std::any_of(m_choices.begin(), m_choices.end(), [](auto c) { return c.has_value(); });
    m_choices.fill(std::nullopt);
    if (hadChoice)
        Q_EMIT choicesChanged();
    m_usualPosology.clear();
    // Clearing the drug last goes through setDrugText. With an empty name that reads the past
    // illnesses but never warns.
    setDrugText(QString());
}

void Composer::cancelEntry()
{
    resetEntry();
    // Cancelling also turns back on the print buttons that insertSeparator turned off.
    setPrintButtonsEnabled(true);
}

void Composer::insertSeparator()
{
    // The print buttons stay off until enablePrintButtons or cancelEntry turns them back on.
    setPrintButtonsEnabled(false);
    appendMemoLines({separatorLine()});
}

bool Composer::markNonSubstitutable(qsizetype caretLine, std::optional<SubstitutionReason> reason)
{
    // Split as the memo box counts its lines, a last empty line included, so the caret's number matches.
    QStringList lines = m_memo.split(QLatin1Char('\n'));
    const qsizetype target = productLineFor(lines, caretLine);
    if (target < 0) {
        m_prompter.notify(applicationCaption(), noProductLineNotice(), platform::Icon::Information);
        return false;
    }
    // Only the product line is rewritten. setMemoText emits nothing when the line comes back
    // unchanged, as when removing a mention from an unmarked line, yet the result is still true.
    lines[target] = markedLine(lines.at(target), reason);
    setMemoText(lines.join(QLatin1Char('\n')));
    return true;
}

void Composer::companionStarted()
{
    // contains searches the whole text, so the separator text inside a longer line also disables
    // printing.
    if (m_memo.contains(separatorLine()))
        setPrintButtonsEnabled(false);
}

void Composer::setPrintButtonsEnabled(bool enabled)
{
    if (enabled == m_printButtonsEnabled)
        return;
    m_printButtonsEnabled = enabled;
    Q_EMIT printButtonsEnabledChanged(enabled);
}

void Composer::reportFailure(const std::exception &e)
{
    // what() is decoded as UTF-8 and shown with the application's caption and the critical icon.
    m_prompter.notify(applicationCaption(), QString::fromUtf8(e.what()), platform::Icon::Critical);
}

} // namespace praxo::prescriptions
