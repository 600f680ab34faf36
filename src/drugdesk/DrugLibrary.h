// The drug library's calls as the companion makes them, in Qt text: the one door to libvdl.so.
#pragma once

#include <QString>

namespace praxo::drugdesk {

// The fixed answers of the library.
inline QString endOfService()
{
    return QStringLiteral("Fin d'exploitation.");
}
inline QString noAnswer()
{
    return QStringLiteral("Pas de réponse");
}
inline QString noInteraction()
{
    return QStringLiteral("Pas d'interaction.");
}

// One method per call, with the constant arguments the companion always passes filled in. Text goes to the
// library in Windows-1252 and comes back converted; every answer is copied at once.
class DrugLibrary
{
public:
    virtual ~DrugLibrary() = default;

    virtual void ini(const QString &base) = 0;
    virtual void close() = 0;
    virtual QString dataBaseName() = 0;
    // VDL_GetClinicalTables: one line per clinical table, "file\torigin\ttitle\tedition".
    virtual QString clinicalTables() = 0;
    // VDL_GetProducts with 1, 64, 0.
    virtual QString products(const QString &text) = 0;
    virtual QString cip(const QString &code) = 0;
    // VDL_Doc with 2 (HTML) and the section: 8 for the dosage only, 0 for the whole sheet.
    virtual QString doc(const QString &code, int section) = 0;
    virtual QString genericGroup(const QString &code) = 0;
    // VDL_GetCommonName: the product's common-name wording, or "Pas de réponse".
    virtual QString commonName(const QString &code) = 0;
    virtual int createPatient(const QString &sex, int age, int height, int weight, int pregnancyWeeks,
                              float clearance) = 0;
    virtual QString allergySubstances(const QString &line) = 0;
    // VDL_SetPatientAllergies with "NULL".
    virtual void setPatientAllergies(int profile, const QString &code) = 0;
    // VDL_ReleaseAllPatients with 1.
    virtual void releaseAllPatients() = 0;
    // VDL_CreateOrdo with 1, 0.
    virtual int createOrdo(int profile, const QString &codes) = 0;
    virtual void releaseAllOrdos() = 0;
    virtual QString iam1(int level, const QString &code, const QString &codes) = 0;
    virtual QString alertOnRenalFailure(int check) = 0;
    // VDL_GetRenalLimit.
    virtual QString renalLimit(int check) = 0;
    virtual QString alertOnPregnancy(int check) = 0;
    virtual QString alertOnAllergies(int check) = 0;
    // VDL_GetAlertOnDuplicateSubstance: "substance\tproduct\tother product", or "Pas de réponse".
    virtual QString alertOnDuplicateSubstance(int check) = 0;
};

// The library the companion links at load time.
class VdlLibrary final : public DrugLibrary
{
public:
    void ini(const QString &base) override;
    void close() override;
    QString dataBaseName() override;
    QString clinicalTables() override;
    QString products(const QString &text) override;
    QString cip(const QString &code) override;
    QString doc(const QString &code, int section) override;
    QString genericGroup(const QString &code) override;
    QString commonName(const QString &code) override;
    int createPatient(const QString &sex, int age, int height, int weight, int pregnancyWeeks,
                      float clearance) override;
    QString allergySubstances(const QString &line) override;
    void setPatientAllergies(int profile, const QString &code) override;
    void releaseAllPatients() override;
    int createOrdo(int profile, const QString &codes) override;
    void releaseAllOrdos() override;
    QString iam1(int level, const QString &code, const QString &codes) override;
    QString alertOnRenalFailure(int check) override;
    QString renalLimit(int check) override;
    QString alertOnPregnancy(int check) override;
    QString alertOnAllergies(int check) override;
    QString alertOnDuplicateSubstance(int check) override;
};

} // namespace praxo::drugdesk
