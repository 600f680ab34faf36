// The archive viewer's own cursor on ARCH.DB: finding or starting the patient's record, and storing it.
#pragma once

#include "data/Table.h"

#include <array>

namespace praxo::data {
class Database;
}

namespace praxo::notes {

enum class ArchiveText { Consultation, Prescription };

struct ArchiveViewRow
{
    ArchiveText text;
    const char16_t *button; // the main window's button that opens the viewer on this text
    const char16_t *hint;
    const char16_t *field; // ARCH.DB field shown
    const char16_t *caption;
};

inline constexpr std::array<ArchiveViewRow, 2> archiveViewRows{{
    {ArchiveText::Consultation, u"IEButton16", u"Archives", u"Consultation", u"Archive Consultation"},
    {ArchiveText::Prescription, u"IEButton23", u"Dernière ordonnance", u"Prescription",
     u"Dernier Traitement"},
}};

const ArchiveViewRow &archiveViewRow(ArchiveText text);

class ArchiveCursor
{
public:
    explicit ArchiveCursor(data::Database &db);

    data::Table &table() { return m_table; }

    // Each opening of the viewer opens its table (ordered by file number).
    void open();
    // Each activation: a pending change is stored, then the record of `fileNumber` becomes current, started
    // with that number and `name` when there is none. Nothing is searched when `fileNumber` is empty.
    void activate(const QString &fileNumber, const QString &name);
    // OK: the record is posted (a started record is thereby created, even when nothing was typed) and the
    // table is closed.
    void confirm();

private:
    data::Table m_table;
};

} // namespace praxo::notes
