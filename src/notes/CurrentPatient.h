// The guard of every write into a patient's notes: a current patient with a file number.
#pragma once

#include "data/DataError.h"
#include "patients/PracticeTables.h"

namespace praxo::notes {

// The file number of the current patient; throws DataError when there is none, since a note written then
// would belong to nobody.
inline double requireCurrentPatient(patients::PracticeTables &tables)
{
    const QVariant number = tables.identity().value(patients::FileNumber);
    if (!tables.hasCurrentPatient() || number.isNull())
        throw data::DataError(
            QStringLiteral("Aucun dossier patient n'est ouvert : choisissez d'abord un patient."));
    return number.toDouble();
}

} // namespace praxo::notes
