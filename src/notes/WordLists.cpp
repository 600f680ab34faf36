// Word-list positioning, the pickers' double-click and the list editor's follow-up.
#include "WordLists.h"

#include "NoteMemo.h"
#include "data/Table.h"
#include "patients/PracticeTables.h"

namespace praxo::notes {

void positionWordList(data::Table &table, const QString &wordField, const QString &text)
{
    // No refresh first: every seek reads the database, and a refresh would make the grids attached to the
    // cursor read their rows once more for the word being left.
    table.setOrder({wordField});
    table.findNearest({text});
}

QStringList letterRows()
{
    QStringList rows;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        rows << QString(QChar(c));
    return rows;
}

const PickerRow &pickerRow(Picker picker)
{
    for (const PickerRow &row : pickerRows)
        if (row.picker == picker)
            return row;
    return pickerRows.front();
}

void addPickedWord(patients::PracticeTables &tables, Picker picker, const QString &word,
                   platform::Prompter &prompter, const platform::Clock &clock)
{
    const PickerRow &row = pickerRow(picker);
    if (!*row.targetTable)
        return;
    tables.currentPatient().requireOpen();
    data::Table &target = tables.table(QString::fromUtf16(row.targetTable));
    const QString field = QString::fromUtf16(row.targetField);
    if (row.askDate)
        askDateHeading(target, field, prompter, clock);
    appendNoteLine(target, field, word);
}

DrugChoice currentDrug(const data::Table &drugs)
{
    return {drugs.text(QStringLiteral("Marque")), drugs.text(QStringLiteral("Classe"))};
}

const ListEditorRow &listEditorRow(WordListEdit command)
{
    for (const ListEditorRow &row : listEditorRows)
        if (row.command == command)
            return row;
    return listEditorRows.front();
}

void afterListEdit(patients::PracticeTables &tables, WordListEdit command)
{
    const ListEditorRow &row = listEditorRow(command);
    if (*row.positionTable) {
        positionWordList(tables.table(QString::fromUtf16(row.positionTable)),
                         QString::fromUtf16(row.positionField), QStringLiteral("a"));
        return;
    }
    // The drug list keeps its place, but its grids must not go on showing words that were changed.
    data::Table &drugs = tables.table(QString::fromUtf16(row.tableFile));
    if (drugs.isOpen())
        drugs.refresh();
}

} // namespace praxo::notes
