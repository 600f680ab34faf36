// The twelve cursors of the main window and the save steps.
#include "PracticeTables.h"

#include "PracticeSchema.h"
#include "data/DataError.h"
#include "data/Database.h"

namespace praxo::patients {

PracticeTables::PracticeTables(data::Database &db) : m_db(db)
{
    for (const data::TableDef &def : practiceTables())
        m_tables.push_back(std::make_unique<data::Table>(db, def));
    // The archive is only appended to from the main window (its viewer has a cursor of its own): a move reads
    // it when archiving asks for it, not twenty years of notes on every move.
    for (auto &t : m_tables)
        if (!t->def().linkField.isEmpty())
            t->setMaster(&identity(), t->def().linkField,
                         t->def().name == tables::Arch ? data::Table::Follow::WhenUsed
                                                       : data::Table::Follow::AtOnce);
}

PracticeTables::~PracticeTables()
{
    // Details first: they hold connections to the master.
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it)
        it->reset();
}

void PracticeTables::openAll()
{
    identity().open();
    for (auto &t : m_tables)
        t->open();
}

data::Table &PracticeTables::table(const QString &name)
{
    const data::TableDef &def = practiceTable(name);
    for (auto &t : m_tables)
        if (t->def().name == def.name) {
            t->catchUp();
            return *t;
        }
    throw data::DataError(QStringLiteral("Table inconnue : %1").arg(name));
}

void PracticeTables::save(data::Table &t)
{
    // Without a current patient a record would be created with no file number.
    if (!m_current.isOpen())
        return;
    // A patient merely opened, with nothing typed in a table where he has no record yet, gets none: a record
    // created then would be an empty one, and the history would show a creation nobody made.
    t.flushEditors();
    if (!t.hasRecord() && !t.isEditing()) {
        // Another workstation may have made his record meanwhile: it is shown, as a save would have found it.
        t.refresh();
        return;
    }
    t.edit();
    // A step on the way to another tab or patient, not a validation: a value refused as changed on another
    // workstation is not written by it.
    t.postOnLeaving();
}

void PracticeTables::saveNotes()
{
    save(consult());
    save(ante());
    save(ttt());
}

void PracticeTables::saveNotesAndMeasures()
{
    save(consult());
    save(ante());
    save(stat());
    save(ttt());
}

} // namespace praxo::patients
