// The archive viewer's record.
#include "ArchiveCursor.h"

#include "patients/PracticeSchema.h"

namespace praxo::notes {

const ArchiveViewRow &archiveViewRow(ArchiveText text)
{
    for (const ArchiveViewRow &row : archiveViewRows)
        if (row.text == text)
            return row;
    return archiveViewRows.front();
}

ArchiveCursor::ArchiveCursor(data::Database &db)
    : m_table(db, patients::practiceTable(patients::tables::Arch))
{
}

void ArchiveCursor::open()
{
    m_table.open();
}

void ArchiveCursor::activate(const QString &fileNumber, const QString &name)
{
    if (fileNumber.isEmpty())
        return;
    m_table.setOrder({patients::FileNumber});
    m_table.flushEditors();
    if (m_table.isEditing() && !m_table.isModified())
        m_table.cancel();
    // The viewer's own store step, run at every return to it: after "changed on another workstation" it is
    // the doctor validating again, not a move that gives the change up.
    if (m_table.isEditing())
        m_table.post();
    if (m_table.findKey({fileNumber}))
        return;
    m_table.insert();
    m_table.setValue(patients::FileNumber, fileNumber);
    m_table.setValue(QStringLiteral("Nomprénom"), name);
}

void ArchiveCursor::confirm()
{
    // Without the patient's record (no file number was given) nothing must be created for nobody.
    if (m_table.isOpen() && (m_table.hasRecord() || m_table.isEditing())) {
        m_table.edit();
        m_table.post();
    }
    m_table.close();
}

} // namespace praxo::notes
