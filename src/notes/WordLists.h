// The word lists: positioning on a text, the six pickers, and the list editor's menu commands, as tables.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace praxo::data {
class Table;
}
namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::notes {

// Re-reads the table (words added or changed through another cursor appear), orders it by `wordField` and
// makes current the first word not less than `text` in that order; the last word when every word sorts
// before it. The table is never filtered.
void positionWordList(data::Table &table, const QString &wordField, const QString &text);

// "A" to "Z", one a row of a letter list.
QStringList letterRows();

enum class Picker { IllnessHistory, SurgicalHistory, GeneralTreatment, Reason, Examination, DrugChoice };

struct PickerRow
{
    Picker picker;
    const char16_t *letters; // object names of the letter list, the search box and the grid
    const char16_t *search;
    const char16_t *grid;
    const char16_t *wordTable; // as the main window opens it
    const char16_t *wordField;
    const char16_t *secondColumn; // shown beside the word (the drug-choice grid's dosage), or empty
    const char16_t *hint;         // the grid's
    const char16_t *targetTable;  // where a double-click adds the word; empty for the drug choice
    const char16_t *targetField;
    bool askDate; // the consultation pickers ask for the date heading first
};

inline constexpr std::array<PickerRow, 6> pickerRows{{
    {Picker::IllnessHistory, u"alphabet1", u"Recherchemed", u"motsmed", u"MOTSMED.DB", u"Mots", u"",
     u"Double Click pour valider", u"ANTE.DB", u"Antécédents médicaux", false},
    {Picker::SurgicalHistory, u"alphabrt3", u"Recherchechir", u"motchir", u"MOTSMED.DB", u"Mots", u"",
     u"Double Click pour valider", u"ANTE.DB", u"Antécédents chirugicaux", false},
    {Picker::GeneralTreatment, u"alphabet2", u"recherche2", u"tttmed", u"Praxo.DB", u"Marque", u"",
     u"Double Click pour valider", u"TTT.DB", u"Traitement général", false},
    {Picker::Reason, u"alphabet3", u"recherche3", u"Motif", u"MOTIF.DB", u"Motif", u"", u"Double Click",
     u"CONSULT.DB", u"Consultation", true},
    {Picker::Examination, u"alphabet4", u"recherche4", u"laf", u"Examen.DB", u"Laf", u"", u"Double Click",
     u"CONSULT.DB", u"Consultation", true},
    {Picker::DrugChoice, u"alphabet", u"recherche", u"Vaso", u"Praxo.DB", u"Marque", u"Posologie",
     u"Doubleclick", u"", u"", false},
}};

const PickerRow &pickerRow(Picker picker);

// The double-click of a history, treatment or consultation picker: the consultation pickers first ask for
// the date heading (the word is added whatever the answer), then the word becomes the target memo's last
// line and the record is posted. Throws DataError when no patient is current.
void addPickedWord(patients::PracticeTables &tables, Picker picker, const QString &word,
                   platform::Prompter &prompter, const platform::Clock &clock);

// The drug-choice double-click hands these on; nothing is written.
struct DrugChoice
{
    QString marque;
    QString classe;
};
DrugChoice currentDrug(const data::Table &drugs);

enum class WordListEdit { Drugs, HistoryWords, Reasons, Examination };

struct ListEditorRow
{
    WordListEdit command;
    const char16_t *menu;
    const char16_t *item;
    const char16_t *tableFile; // opened by the editor
    const char16_t *caption;
    int width;
    int left;
    const char16_t *positionTable; // positioned on "a" after the editor closes; empty for nothing
    const char16_t *positionField;
};

inline constexpr std::array<ListEditorRow, 4> listEditorRows{{
    {WordListEdit::Drugs, u"M&édicaments", u"Ajout", u"Praxo.db", u"Liste des Médicaments", 658, 87, u"",
     u""},
    {WordListEdit::HistoryWords, u"&Listes consult.", u"&Antécédents", u"MotsMed.db", u"Antécédents", 354,
     237, u"MOTSMED.DB", u"Mots"},
    {WordListEdit::Reasons, u"&Listes consult.", u"&Motif", u"Motif.db", u"Motif", 354, 237, u"MOTIF.DB",
     u"Motif"},
    {WordListEdit::Examination, u"&Listes consult.", u"&Examen Clinique", u"Examen.db", u"Examen", 354, 237,
     u"Examen.DB", u"Laf"},
}};

const ListEditorRow &listEditorRow(WordListEdit command);

// After the editor closes: the main window's cursor on the edited list shows what was changed.
void afterListEdit(patients::PracticeTables &tables, WordListEdit command);

} // namespace praxo::notes
