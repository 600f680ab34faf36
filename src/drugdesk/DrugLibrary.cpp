// The calls into libvdl.so.
#include "DrugLibrary.h"

#include "druglib/vdl.h"
#include "encoding/Win1252.h"

namespace praxo::drugdesk {
namespace {

QByteArray in(const QString &text)
{
    // The returned QByteArray is a temporary that lives until the end of the full expression, so
    // the constData() pointer handed to each VDL_ call stays valid until that call returns.
    return encoding::toWin1252(text);
}

// The library keeps its answer only until the next call: it is converted (copied) before anything else.
QString out(const char *answer)
{
    // A null answer becomes an empty QString; otherwise the bytes up to the first NUL are read
    // into a QByteArray and decoded from Windows-1252.
    return answer ? encoding::fromWin1252(QByteArray(answer)) : QString();
}

} // namespace

void VdlLibrary::ini(const QString &base)
{
    // The database name, for example the "VCD" or "TVS" given by baseName, goes through the same
    // Windows-1252 conversion as every other text.
    VDL_Ini(in(base).constData());
}

void VdlLibrary::close()
{
    VDL_Close();
}

QString VdlLibrary::dataBaseName()
{
    return out(VDL_GetDataBaseName());
}

QString VdlLibrary::clinicalTables()
{
    return out(VDL_GetClinicalTables());
}

QString VdlLibrary::products(const QString &text)
{
    return out(VDL_GetProducts(in(text).constData(), 1, 64, 0));
}

QString VdlLibrary::cip(const QString &code)
{
    return out(VDL_Cip(in(code).constData()));
}

QString VdlLibrary::doc(const QString &code, int section)
{
    return out(VDL_Doc(in(code).constData(), 2, section));
}

QString VdlLibrary::genericGroup(const QString &code)
{
    return out(VDL_GetCIPGenGroup(in(code).constData()));
}

QString VdlLibrary::commonName(const QString &code)
{
    return out(VDL_GetCommonName(in(code).constData()));
}

int VdlLibrary::createPatient(const QString &sex, int age, int height, int weight, int pregnancyWeeks,
                              float clearance)
{
    // The library's int is returned unchanged, with no check made here.
    return VDL_CreatePatient(in(sex).constData(), age, height, weight, pregnancyWeeks, clearance);
}

QString VdlLibrary::allergySubstances(const QString &line)
{
    return out(VDL_GetAllergySubstances(in(line).constData()));
}

void VdlLibrary::setPatientAllergies(int profile, const QString &code)
{
    // The third argument is the four-letter text "NULL", not a null pointer.
    VDL_SetPatientAllergies(profile, in(code).constData(), "NULL");
}

void VdlLibrary::releaseAllPatients()
{
    VDL_ReleaseAllPatients(1);
}

int VdlLibrary::createOrdo(int profile, const QString &codes)
{
    return VDL_CreateOrdo(profile, in(codes).constData(), 1, 0);
}

void VdlLibrary::releaseAllOrdos()
{
    VDL_ReleaseAllOrdos();
}

QString VdlLibrary::iam1(int level, const QString &code, const QString &codes)
{
    // Both in() temporaries live until the call returns, so the two pointers are valid together
    // during VDL_Iam1.
    return out(VDL_Iam1(level, in(code).constData(), in(codes).constData()));
}

QString VdlLibrary::alertOnRenalFailure(int check)
{
    return out(VDL_GetAlertOnInsuffRenale(check));
}

QString VdlLibrary::renalLimit(int check)
{
    return out(VDL_GetRenalLimit(check));
}

QString VdlLibrary::alertOnPregnancy(int check)
{
    return out(VDL_GetAlertOnPregnancy(check));
}

QString VdlLibrary::alertOnAllergies(int check)
{
    return out(VDL_GetAlertOnAllergies(check));
}

QString VdlLibrary::alertOnDuplicateSubstance(int check)
{
    return out(VDL_GetAlertOnDuplicateSubstance(check));
}

} // namespace praxo::drugdesk
