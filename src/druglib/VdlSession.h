// The state behind the library's C calls: the open database, patient profiles and prescription checks.
#pragma once

#include "druglib/DrugDatabase.h"
#include "druglib/DrugDbPaths.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace praxo::druglib {

// The fixed answers the companion compares against.
inline constexpr char16_t kEndOfService[] = u"Fin d'exploitation.";
inline constexpr char16_t kNoAnswer[] = u"Pas de réponse";
inline constexpr char16_t kNoInteraction[] = u"Pas d'interaction.";

struct PatientProfile
{
    QString sex;
    int age = 0, height = 0, weight = 0, pregnancyWeeks = 0;
    double clearance = 0;
    QStringList allergyCodes;
};

// Every answer is text in the form the C interface hands out (before its Windows-1252 encoding).
class VdlSession
{
public:
    using PathResolver = std::function<QString(DrugBase)>;
    explicit VdlSession(PathResolver paths = drugDatabasePath);

    void ini(const QString &which);
    void close();
    QString databaseName() const;
    QString clinicalTables() const;
    const DrugDatabase &database() const { return m_db; }

    QString products(const QString &text, int mode, int maxLines, int options) const;
    QString cip(const QString &code) const;
    QString doc(const QString &code, int kind, int section) const;
    QString genericGroup(const QString &code) const;
    QString commonName(const QString &code) const;

    int createPatient(const QString &sex, int age, int height, int weight, int pregnancyWeeks,
                      double clearance);
    QString allergySubstances(const QString &line);
    int setPatientAllergies(int profile, const QString &code);
    void releaseAllPatients();

    int createOrdo(int profile, const QString &codes);
    void releaseAllOrdos();
    QString iam1(int level, const QString &code, const QString &codes) const;
    QString renalAlert(int ordo) const;
    QString renalLimit(int ordo) const;
    QString pregnancyAlert(int ordo) const;
    QString allergyAlert(int ordo) const;
    QString duplicateSubstanceAlert(int ordo) const;

    // 7-character product codes of a code list; a trailing part shorter than 7 characters is dropped.
    static QStringList splitCodes(const QString &codes);

private:
    struct Check
    {
        PatientProfile profile; // as it was when the check was made
        QStringList codes;
    };
    const Product *lastProduct(int ordo, const Check **check) const;
    QString impossibleCheck(const QString &code, const QString &why) const;

    PathResolver m_paths;
    DrugDatabase m_db;
    std::map<int, PatientProfile> m_profiles;
    std::map<int, Check> m_checks;
    // Allergy lines that matched nothing, kept under a code of their own so a profile can carry them.
    QStringList m_unrecognised;
    int m_lastHandle = 0; // handles are never given twice, so a stale one cannot reach a new profile
};

} // namespace praxo::druglib
