// The current-patient guard of the follow-up writes.
#include "FollowupTables.h"

#include "data/DataError.h"
#include "patients/PracticeTables.h"

namespace praxo::followup {

// A patient counts as open only when the tables have a current patient and that patient's identity
// row holds a file number that is not null.
bool hasPatient(patients::PracticeTables &tables)
{
    return tables.hasCurrentPatient() && !tables.identity().value(patients::FileNumber).isNull();
}

void requirePatient(patients::PracticeTables &tables)
{
    // Throwing here stops a follow-up write before anything is saved without a file number to
    // attach it to.
    if (!hasPatient(tables))
        throw data::DataError(QStringLiteral("Aucun dossier patient n'est ouvert."));
}

} // namespace praxo::followup
