// The prescription composer: the drug field, the dosage choices, the two warnings and the line block.
#pragma once

#include "NonSubstitution.h"
#include "PatientMentions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions {

// One row of the practice's drug list.
struct Drug
{
    QString marque;
    QString posologie;
    QString classe;
};

// The current patient as the prescriptions tab needs him; the data layer provides it.
class PatientContext
{
public:
    virtual ~PatientContext() = default;
    virtual double fileNumber() const = 0;
    virtual QString nomPrenom() const = 0;
    // The name printed on the page: the birth names once the identity is checked, else the sort name.
    virtual QString nameOnPage() const { return nomPrenom(); }
    // Text of the "Antécédents médicaux" memo.
    virtual QString pastIllnesses() const = 0;
    // Appends text verbatim to the "Consultation" and "Traitement général" memos, both or neither; throws
    // when the write fails.
    virtual void appendToNotes(const QString &text) = 0;
    // Sex, birth date and the latest weight and height of the follow-up series; nothing known by default.
    virtual PatientFacts facts() const { return {}; }
    // Stores a weight as that day's entry of the weight series; throws when the write fails. Asked only of
    // a patient whose facts make him a child.
    virtual void recordWeight(const QDate &date, const QString &value);
};

// The drug list looked up by brand name (its Marque index).
class DrugCatalog
{
public:
    virtual ~DrugCatalog() = default;
    // The Posologie of the drug whose Marque equals the name exactly, or nullopt when none does.
    virtual std::optional<QString> posologieOf(const QString &marque) const = 0;
};

enum class ChoiceGroup { Quantite, Nbre, Horaire, Periode, Arenouv, Nepas, Radioposo };
inline constexpr int choiceGroupCount = 7;

struct ChoiceGroupDef
{
    ChoiceGroup group;
    QStringView objectName;
    QStringView caption; // empty: the group has no caption
    std::span<const QStringView> items;
};

// The seven choice groups in display order.
std::span<const ChoiceGroupDef> choiceGroups();
const ChoiceGroupDef &choiceGroup(ChoiceGroup group);

// The chosen item of each group, unset when nullopt.
using Choices = std::array<std::optional<int>, choiceGroupCount>;

// The pieces a group contributes to the line block; empty when unset.
QString choicePiece(const Choices &choices, ChoiceGroup group);

// The five lines appended for a validated drug.
QStringList lineBlock(const QString &drug, const Choices &choices, const QString &usualPosology);

// "Ordonnance à renouveler: " and the renewal item, or empty.
QString renewalMentionFor(const Choices &choices);

// True when the class list holds an entry "A" and an entry "B", letter case ignored.
bool hasInteractionPair(const QStringList &classes);

// True when the drug name occurs, case-sensitively, inside one line of the past-illness memo.
bool isContraindicated(const QString &drug, const QString &pastIllnesses);

QString contraindicationMessage(const QString &drug);
QString interactionQuestion();
// Caption of the application's message boxes.
QString applicationCaption();

class Composer : public QObject
{
    Q_OBJECT

public:
    Composer(platform::Prompter &prompter, PatientContext &patient, DrugCatalog &catalog,
             QObject *parent = nullptr);

    // The prescription memo `ordonnanc`.
    QString memoText() const { return m_memo; }
    QStringList memoLines() const;
    void setMemoText(const QString &text);
    void appendMemoLines(const QStringList &lines);
    void clearMemo() { setMemoText(QString()); }

    // The drug field `Edit6`; every change runs the contraindication check.
    QString drugText() const { return m_drug; }
    void setDrugText(const QString &text);

    // A double click on the drug list.
    void pickDrug(const Drug &drug);

    std::optional<int> choice(ChoiceGroup group) const { return m_choices[int(group)]; }
    const Choices &choices() const { return m_choices; }
    // Ticking "Posologie habituelle" takes the usual posology.
    void setChoice(ChoiceGroup group, std::optional<int> item);

    QString usualPosology() const { return m_usualPosology; }
    QString renewalMention() const { return m_renewal; }
    QStringList interactionClasses() const { return m_classes; }

    // "Validation Médicament".
    void validate();
    // "Annulation Saisie".
    void cancelEntry();
    // "séparateur 100%/non 100%".
    void insertSeparator();
    // "Non substituable": the product line of the caret's line is marked with the reason (nullopt removes
    // the mention). False, with a notice, when the caret stands on no product line.
    bool markNonSubstitutable(qsizetype caretLine, std::optional<SubstitutionReason> reason);
    // The companion was started: a memo holding the separator disables the print buttons.
    void companionStarted();
    // Tab change, end of a "100%" print.
    void enablePrintButtons() { setPrintButtonsEnabled(true); }

    // "Normal" and "Certif." are always enabled and disabled together.
    bool printButtonsEnabled() const { return m_printButtonsEnabled; }
    bool hprimEnabled() const { return !m_memo.isEmpty(); }

Q_SIGNALS:
    void memoChanged(const QString &text);
    void drugTextChanged(const QString &text);
    void choicesChanged();
    void printButtonsEnabledChanged(bool enabled);
    void hprimEnabledChanged(bool enabled);
    // The keyboard focus goes back to the main window's tab control.
    void focusToTabsRequested();

private:
    void compose();
    void resetEntry();
    void setPrintButtonsEnabled(bool enabled);
    void reportFailure(const std::exception &e);

    platform::Prompter &m_prompter;
    PatientContext &m_patient;
    DrugCatalog &m_catalog;

    QString m_memo;
    QString m_drug;
    Choices m_choices{};
    QString m_usualPosology;
    QString m_renewal;
    QStringList m_classes;
    bool m_printButtonsEnabled = true;
};

} // namespace praxo::prescriptions
