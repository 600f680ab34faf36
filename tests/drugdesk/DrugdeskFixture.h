// Shared by the companion's tests: the sample drug database imported into the private practice folder of a
// test::TemporaryHome, and a library that records each call it passes on to the real one.
#pragma once

#include "drugdesk/DrugLibrary.h"
#include "druglib/ImportCommand.h"

#include <QStringList>
#include <QTextStream>
#include <QtTest>

namespace praxo::drugdesktest {

// A list of UTF-8 literals, for tables of expected texts.
inline QStringList L(std::initializer_list<const char *> items)
{
    // Each item is decoded as UTF-8, so accented expected texts compare equal to the QString
    // results; the order of the items is kept.
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// The sample drug database imported into the practice of the test's home (drugs.sqlite there, or `target`);
// false, with the import's report in the test log, when it could not be imported.
inline bool importSample(const QString &target = QString())
{
    // The import writes its report into this string, which reaches the test log only when the
    // import fails, so passing runs stay quiet.
    QString log;
    QTextStream out(&log);
    // An empty `target` is passed on as it stands, and the import then uses its own default place.
    const int rc = druglib::runImportCommand(QStringLiteral(PRAXO_SAMPLE_DIR), target, out);
    if (rc != 0)
        qWarning().noquote() << log;
    return rc == 0;
}

// The real library, with a log of the calls made: "iam1 6 9006301 90061019006301", "createOrdo 3 ..."...
class SpyLibrary final : public drugdesk::DrugLibrary
{
public:
    // One entry per call, in the order made: the call's tag, then its arguments separated by
    // spaces. Nothing clears it, so it grows for as long as the spy lives.
    QStringList calls;
    // Every override logs and then forwards to this object, so results and side effects are those
    // of the real library.
    drugdesk::VdlLibrary real;

    // Only the first space-separated word of each entry, e.g. "iam1 6 9006301 90061019006301"
    // gives "iam1" and "close" stays "close", for tests that check the order of calls without
    // their arguments.
    QStringList callNames() const
    {
        QStringList names;
        for (const QString &c : calls)
            names << c.section(QLatin1Char(' '), 0, 0);
        return names;
    }

    void ini(const QString &base) override
    {
        // The call is logged before it is forwarded, so it is recorded even if the real call then
        // fails.
        log(QStringLiteral("ini ") + base);
        real.ini(base);
    }
    void close() override
    {
        log(QStringLiteral("close"));
        real.close();
    }
    QString dataBaseName() override
    {
        log(QStringLiteral("dataBaseName"));
        return real.dataBaseName();
    }
    QString clinicalTables() override
    {
        log(QStringLiteral("clinicalTables"));
        return real.clinicalTables();
    }
    QString products(const QString &text) override
    {
        log(QStringLiteral("products ") + text);
        return real.products(text);
    }
    QString cip(const QString &code) override
    {
        log(QStringLiteral("cip ") + code);
        return real.cip(code);
    }
    QString doc(const QString &code, int section) override
    {
        log(QStringLiteral("doc %1 %2").arg(code).arg(section));
        return real.doc(code, section);
    }
    QString genericGroup(const QString &code) override
    {
        log(QStringLiteral("genericGroup ") + code);
        return real.genericGroup(code);
    }
    QString commonName(const QString &code) override
    {
        log(QStringLiteral("commonName ") + code);
        return real.commonName(code);
    }
    int createPatient(const QString &sex, int age, int height, int weight, int weeks,
                      float clearance) override
    {
        // All six values are in one space-separated entry, and the float clearance is formatted as
        // a double.
        log(QStringLiteral("createPatient %1 %2 %3 %4 %5 %6")
                .arg(sex)
                .arg(age)
                .arg(height)
                .arg(weight)
                .arg(weeks)
                .arg(double(clearance)));
        return real.createPatient(sex, age, height, weight, weeks, clearance);
    }
    QString allergySubstances(const QString &line) override
    {
        log(QStringLiteral("allergySubstances ") + line);
        return real.allergySubstances(line);
    }
    void setPatientAllergies(int profile, const QString &code) override
    {
        log(QStringLiteral("setPatientAllergies %1 %2").arg(profile).arg(code));
        real.setPatientAllergies(profile, code);
    }
    void releaseAllPatients() override
    {
        log(QStringLiteral("releaseAllPatients"));
        real.releaseAllPatients();
    }
    int createOrdo(int profile, const QString &codes) override
    {
        log(QStringLiteral("createOrdo %1 %2").arg(profile).arg(codes));
        return real.createOrdo(profile, codes);
    }
    void releaseAllOrdos() override
    {
        log(QStringLiteral("releaseAllOrdos"));
        real.releaseAllOrdos();
    }
    QString iam1(int level, const QString &code, const QString &codes) override
    {
        // The two-argument arg fills %2 and %3 in one pass, so a '%' sequence inside `code` is not
        // filled in again by `codes`.
        log(QStringLiteral("iam1 %1 %2 %3").arg(level).arg(code, codes));
        return real.iam1(level, code, codes);
    }
    QString alertOnRenalFailure(int check) override
    {
        // The alert checks log a short tag without their `check` argument, so tests look for
        // "renal", "pregnancy", "allergies" or "duplicate" rather than the method names.
        log(QStringLiteral("renal"));
        return real.alertOnRenalFailure(check);
    }
    QString renalLimit(int check) override
    {
        log(QStringLiteral("renalLimit"));
        return real.renalLimit(check);
    }
    QString alertOnPregnancy(int check) override
    {
        log(QStringLiteral("pregnancy"));
        return real.alertOnPregnancy(check);
    }
    QString alertOnAllergies(int check) override
    {
        log(QStringLiteral("allergies"));
        return real.alertOnAllergies(check);
    }
    QString alertOnDuplicateSubstance(int check) override
    {
        log(QStringLiteral("duplicate"));
        return real.alertOnDuplicateSubstance(check);
    }

private:
    // Entries are only ever appended here; every override goes through this one place.
    void log(const QString &call) { calls << call; }
};

} // namespace praxo::drugdesktest
