// Test stand-ins for the data layer behind the prescriptions tab.
#pragma once

#include "TemporaryHome.h"
#include "prescriptions/Composer.h"
#include "prescriptions/PrintCommands.h"
#include "prescriptions/Templates.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <stdexcept>

namespace praxo::test {

// Records what is written to the patient's notes and can be made to fail on demand.
class FakePatient final : public prescriptions::PatientContext
{
public:
    // Defaults give a patient with a file number and a name, so tests need set only what they
    // check.
    double number = 42;
    QString name = QStringLiteral("MARTIN Élise");
    QString antecedents;
    QString consultation;
    QString traitement;
    bool failConsultation = false;

    double fileNumber() const override { return number; }
    QString nomPrenom() const override { return name; }
    QString pastIllnesses() const override { return antecedents; }
    // Each write is appended to both consultation and traitement, so tests can compare either one.
    void appendToNotes(const QString &text) override
    {
        // Throws before anything is appended, leaving both strings as they were; the message is
        // the one the composer is expected to show.
        if (failConsultation)
            throw std::runtime_error("Enregistrement impossible : table verrouillée.");
        consultation += text;
        traitement += text;
    }

    // The identity and follow-up series as the data layer reads them; a stored weight becomes the latest.
    prescriptions::PatientFacts known;
    // Every recorded weight in order, while known.weight holds only the last one.
    QList<prescriptions::DatedMeasure> storedWeights;
    bool failWeight = false;
    prescriptions::PatientFacts facts() const override { return known; }
    // Can be made to throw before anything is stored; otherwise the weight is stored and also
    // becomes the latest weight that facts() returns.
    void recordWeight(const QDate &date, const QString &value) override
    {
        if (failWeight)
            throw std::runtime_error("Le poids n'a pas pu être enregistré : table verrouillée.");
        storedWeights.append({date, value});
        known.weight = prescriptions::DatedMeasure{date, value};
    }
};

// Answers posology lookups from a hash keyed by brand name.
class FakeCatalog final : public prescriptions::DrugCatalog
{
public:
    QHash<QString, QString> posologies;
    // A name that is missing gives nullopt. A name stored with an empty string gives an empty
    // string, which is not the same answer.
    std::optional<QString> posologieOf(const QString &marque) const override
    {
        const auto it = posologies.find(marque);
        if (it == posologies.end())
            return std::nullopt;
        return *it;
    }
};

// Keeps one record per file number.
class MemoryArchive final : public prescriptions::PrescriptionArchive
{
public:
    struct Record
    {
        QString nomPrenom;
        QString prescription;
    };
    QHash<double, Record> records;
    // Counted before the failure check, so tests can see a call that threw.
    int calls = 0;
    bool fail = false;

    void archive(double fileNumber, const QString &nomPrenom, const QString &prescription) override
    {
        ++calls;
        if (fail)
            throw std::runtime_error("La table des archives ne peut pas être ouverte.");
        // The name is stored only on the first archive for a file number. Later calls replace the
        // prescription but keep the first name.
        auto it = records.find(fileNumber);
        if (it == records.end())
            it = records.insert(fileNumber, {nomPrenom, QString()});
        it->prescription = prescription;
    }
};

// Replays queued answers and records every dialog it was asked to show.
class ScriptedFileChooser final : public prescriptions::FileChooser
{
public:
    struct Shown
    {
        QString title;
        QString folder;
    };
    // Used first-in first-out; when the queue is empty each call answers nullopt.
    QQueue<std::optional<QString>> answers;
    QList<Shown> shown;

    std::optional<QString> chooseFile(const QString &title, const QString &folder) override
    {
        shown.append({title, folder});
        return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }
};

} // namespace praxo::test
