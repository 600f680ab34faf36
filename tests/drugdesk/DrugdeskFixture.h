// Shared by the companion's tests: the sample drug database imported into a private practice folder, and a
// library that records each call it passes on to the real one.
#pragma once

#include "drugdesk/DrugLibrary.h"
#include "druglib/ImportCommand.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace praxo::drugdesktest {

// A list of UTF-8 literals, for tables of expected texts.
inline QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// PRAXO_HOME and XDG_CONFIG_HOME in a temporary folder, with the sample database imported as drugs.sqlite.
class SampleHome
{
public:
    SampleHome()
    {
        qputenv("PRAXO_HOME", practice().toUtf8());
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        qunsetenv("PRAXO_DRUGDB");
        qunsetenv("PRAXO_DRUGDB_TVS");
        QDir().mkpath(practice());
        QDir().mkpath(config());
    }
    // False, with the import's report in the test log, when the sample could not be imported.
    bool import(const QString &target = QString()) const
    {
        QString log;
        QTextStream out(&log);
        const int rc = druglib::runImportCommand(QStringLiteral(PRAXO_SAMPLE_DIR), target, out);
        if (rc != 0)
            qWarning().noquote() << log;
        return rc == 0;
    }
    QString practice() const { return m_dir.path() + QStringLiteral("/Praxo"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The real library, with a log of the calls made: "iam1 6 9006301 90061019006301", "createOrdo 3 ..."...
class SpyLibrary final : public drugdesk::DrugLibrary
{
public:
    QStringList calls;
    drugdesk::VdlLibrary real;

    QStringList callNames() const
    {
        QStringList names;
        for (const QString &c : calls)
            names << c.section(QLatin1Char(' '), 0, 0);
        return names;
    }

    void ini(const QString &base) override
    {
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
    int createPatient(const QString &sex, int age, int height, int weight, int weeks,
                      float clearance) override
    {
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
        log(QStringLiteral("iam1 %1 %2 %3").arg(level).arg(code, codes));
        return real.iam1(level, code, codes);
    }
    QString alertOnRenalFailure(int check) override
    {
        log(QStringLiteral("renal"));
        return real.alertOnRenalFailure(check);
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

private:
    void log(const QString &call) { calls << call; }
};

} // namespace praxo::drugdesktest
