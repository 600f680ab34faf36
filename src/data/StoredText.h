// Helpers for writes that change stored memo texts of one or more records in one transaction.
#pragma once

#include "Table.h"

#include <initializer_list>

namespace praxo::data {

// Stores what the bound boxes hold and creates the patient's missing record, before a transaction of
// appends starts: a rolled-back transaction then never leaves the cursor on a record that does not exist.
inline void storePendingRecord(Table &table)
{
    table.flushEditors();
    if (!table.hasRecord() && !table.isEditing())
        table.insert();
    if (table.isEditing())
        table.post();
}

// After a rolled-back transaction the cursors' buffers may hold texts that were never stored: read them
// again.
inline void rereadAfterFailure(std::initializer_list<Table *> tables)
{
    for (Table *t : tables) {
        try {
            if (t->isOpen() && !t->isEditing())
                t->refresh();
        } catch (...) {
            // The first failure is the one the doctor must read.
        }
    }
}

} // namespace praxo::data
