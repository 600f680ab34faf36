// Test stand-ins for the data layer behind the prescriptions tab, and a private practice folder.
#pragma once

#include "prescriptions/Composer.h"
#include "prescriptions/PrintCommands.h"
#include "prescriptions/Templates.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QTemporaryDir>
#include <stdexcept>

namespace praxo::test {

// PRAXO_HOME and XDG_CONFIG_HOME inside a fresh temporary folder for the life of the object.
class PrivateHome
{
public:
    PrivateHome()
    {
        m_oldHome = qgetenv("PRAXO_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("PRAXO_HOME", practice().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    }
    ~PrivateHome()
    {
        qputenv("PRAXO_HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString path() const { return m_dir.path(); }
    QString practice() const { return m_dir.path() + QStringLiteral("/Praxo"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

class FakePatient final : public prescriptions::PatientContext
{
public:
    double number = 42;
    QString name = QStringLiteral("MARTIN Élise");
    QString antecedents;
    QString consultation;
    QString traitement;
    bool failConsultation = false;

    double fileNumber() const override { return number; }
    QString nomPrenom() const override { return name; }
    QString pastIllnesses() const override { return antecedents; }
    void appendToNotes(const QString &text) override
    {
        if (failConsultation)
            throw std::runtime_error("Enregistrement impossible : table verrouillée.");
        consultation += text;
        traitement += text;
    }
};

class FakeCatalog final : public prescriptions::DrugCatalog
{
public:
    QHash<QString, QString> posologies;
    std::optional<QString> posologieOf(const QString &marque) const override
    {
        const auto it = posologies.find(marque);
        if (it == posologies.end())
            return std::nullopt;
        return *it;
    }
};

class MemoryArchive final : public prescriptions::PrescriptionArchive
{
public:
    struct Record
    {
        QString nomPrenom;
        QString prescription;
    };
    QHash<double, Record> records;
    int calls = 0;
    bool fail = false;

    void archive(double fileNumber, const QString &nomPrenom, const QString &prescription) override
    {
        ++calls;
        if (fail)
            throw std::runtime_error("La table des archives ne peut pas être ouverte.");
        auto it = records.find(fileNumber);
        if (it == records.end())
            it = records.insert(fileNumber, {nomPrenom, QString()});
        it->prescription = prescription;
    }
};

class ScriptedFileChooser final : public prescriptions::FileChooser
{
public:
    struct Shown
    {
        QString title;
        QString folder;
    };
    QQueue<std::optional<QString>> answers;
    QList<Shown> shown;

    std::optional<QString> chooseFile(const QString &title, const QString &folder) override
    {
        shown.append({title, folder});
        return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }
};

} // namespace praxo::test
