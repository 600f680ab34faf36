// Demo practice.
#include "DemoPractice.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "data/Table.h"
#include "patients/NationalIdentity.h"
#include "patients/PracticeSchema.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace praxo::app {
namespace {

// A file that cannot be opened gives an empty list. Text mode turns CRLF into \n, and empty lines
// are dropped.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// Walks every file below `from`, subfolders included, and recreates its relative path under `to`.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A copy keeps the source's mode: the practice's files are its owner's only.
        if (!QFileInfo::exists(target) && QFile::copy(file, target))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace

// Returns 0 on success or when patients already exist, and 1 when a DataError is caught, with its
// message written to `out`.
int createDemoPractice(const QString &source, const QString &databaseUrl, QTextStream &out)
{
    using namespace patients;
    try {
        const QString practice = platform::practiceFolder();
        // A source folder that does not exist yields no files and is simply skipped.
        for (const char *folder : {"Help", "aide", "Bilan", "Certif"})
            copyTree(source + QLatin1Char('/') + QLatin1String(folder),
                     practice + QLatin1Char('/') + QLatin1String(folder));
        // The companion's help page, which the tabs' pages link to.
        const QString companionHelp = practice + QStringLiteral("/drugdesk.htm");
        if (!QFileInfo::exists(companionHelp) &&
            QFile::copy(source + QStringLiteral("/drugdesk.htm"), companionHelp))
            QFile::setPermissions(companionHelp, QFile::ReadOwner | QFile::WriteOwner);
        for (const char *folder : {"courrier", "examens", "courrier envoyé"})
            QDir().mkpath(practice + QLatin1Char('/') + QString::fromUtf8(folder));

        // The folders are copied before the database is opened, so they are filled even when the
        // practice already holds patients.
        data::Database db(data::DatabaseUrl::parse(databaseUrl));
        db.createSchema(practiceTables());
        data::Table ident(db, practiceTable(tables::Donnees));
        ident.open();
        // Any existing identity record stops the import, so running it twice adds nothing the
        // second time.
        if (ident.hasRecord()) {
            out << "La pratique contient déjà des patients : rien n'est ajouté.\n";
            return 0;
        }
        // The word lists, drugs and patients are all written within this one transaction,
        // committed only after the last patient.
        data::WriteTransaction tx(db);
        const struct
        {
            QString table, field, file;
        } lists[] = {
            {tables::MotsMed, QStringLiteral("Mots"), QStringLiteral("MOTSMED.txt")},
            {tables::Motif, QStringLiteral("Motif"), QStringLiteral("MOTIF.txt")},
            {tables::Examen, QStringLiteral("Laf"), QStringLiteral("Examen.txt")},
        };
        for (const auto &l : lists) {
            data::Table t(db, practiceTable(l.table));
            t.open();
            // Each non-empty line of a word file becomes one row in that list's single field.
            for (const QString &word : readLines(source + QStringLiteral("/words/") + l.file)) {
                t.insert();
                t.setValue(l.field, word);
                t.post();
            }
        }
        data::Table drugs(db, practiceTable(tables::Praxo));
        drugs.open();
        for (const QString &line : readLines(source + QStringLiteral("/words/Praxo.txt"))) {
            // Drug lines are brand;posology;class. A missing field becomes an empty string through
            // value().
            const QStringList f = line.split(QLatin1Char(';'));
            drugs.insert();
            drugs.setValue(QStringLiteral("Marque"), f.value(0));
            drugs.setValue(QStringLiteral("Posologie"), f.value(1));
            drugs.setValue(QStringLiteral("Classe"), f.value(2));
            drugs.post();
        }
        int count = 0;
        for (const QString &line : readLines(source + QStringLiteral("/patients.txt"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Each patient takes the next file number from the counter table, not from the order
            // of lines.
            const qint64 number = db.incrementCounter(practiceTable(tables::Numero), FileNumber);
            ident.insert();
            ident.setValue(QStringLiteral("Nom"), f.value(0));
            ident.setValue(QStringLiteral("Prénom"), f.value(1));
            ident.setValue(QStringLiteral("NomPrénom"), f.value(0) + QLatin1Char(' ') + f.value(1));
            ident.setValue(FileNumber, double(number));
            // Day, month and year are stored as numbers. A missing or non-numeric field gives 0.
            ident.setValue(QStringLiteral("Jour"), f.value(2).toDouble());
            ident.setValue(QStringLiteral("Mois"), f.value(3).toDouble());
            ident.setValue(QStringLiteral("Année"), f.value(4).toDouble());
            ident.setValue(QStringLiteral("Sexe"), f.value(5));
            ident.setValue(QStringLiteral("Adresse"),
                           f.value(6).replace(QStringLiteral("\\n"), QStringLiteral("\r\n")));
            ident.setValue(QStringLiteral("Téléphone"), f.value(7));
            ident.setValue(QStringLiteral("Profession"), f.value(8));
            ident.setValue(QStringLiteral("SS"), f.value(9));
            // Every demo patient is stored with the provisional identity status.
            ident.setValue(fields::StatutIdentite, statusText(IdentityStatus::Provisoire));
            ident.post();
            ++count;
        }
        tx.commit();
        out << "Pratique de démonstration créée : " << count << " patients, listes de mots et médicaments.\n";
        return 0;
    } catch (const data::DataError &e) {
        out << e.message() << '\n';
        return 1;
    }
}

} // namespace praxo::app
