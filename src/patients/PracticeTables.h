// The main window's cursors on the twelve tables: the identity table is the master, six tables follow it.
#pragma once

#include "CurrentPatient.h"
#include "PracticeSchema.h"
#include "data/Table.h"

#include <memory>
#include <vector>

namespace praxo::data {
class Database;
}

namespace praxo::patients {

class PracticeTables
{
public:
    explicit PracticeTables(data::Database &db);
    ~PracticeTables();

    void openAll();

    data::Database &database() { return m_db; }
    data::Table &table(const QString &name); // any spelling of the file name
    data::Table &identity() { return table(tables::Donnees); }
    data::Table &consult() { return table(tables::Consult); }
    data::Table &ante() { return table(tables::Ante); }
    data::Table &ttt() { return table(tables::Ttt); }
    data::Table &stat() { return table(tables::Stat); }
    data::Table &arch() { return table(tables::Arch); }
    data::Table &am() { return table(tables::Am); }

    // The patient whose file the window shows: the one place that says whether one is open.
    CurrentPatient &currentPatient() { return m_current; }

    // Puts each table in edit mode and posts it, which creates a patient's missing record.
    // "CONSULT.DB", "ANTE.DB", "TTT.DB" on a tab change or quitting; with "stat.DB" before a move.
    void saveNotes();
    void saveNotesAndMeasures();

private:
    void save(data::Table &t);

    data::Database &m_db;
    std::vector<std::unique_ptr<data::Table>> m_tables;
    CurrentPatient m_current{*this};
};

} // namespace praxo::patients
