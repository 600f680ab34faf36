// The generated practice: identities, per-patient records, dated notes of plausible French lines.
#include "PracticeGenerator.h"

#include "data/Database.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <random>

namespace praxo::bench {
namespace {

const QStringList surnames{QStringLiteral("MARTIN"), QStringLiteral("BERNARD"), QStringLiteral("DUBOIS"),
                           QStringLiteral("THOMAS"), QStringLiteral("ROBERT"),  QStringLiteral("RICHARD"),
                           QStringLiteral("PETIT"),  QStringLiteral("DURAND"),  QStringLiteral("LEFÈVRE"),
                           QStringLiteral("MOREAU"), QStringLiteral("GARNIER"), QStringLiteral("FRANÇOIS")};
const QStringList firstNames{QStringLiteral("Louis"),  QStringLiteral("Jeanne"), QStringLiteral("Zoé"),
                             QStringLiteral("Hélène"), QStringLiteral("Paul"),   QStringLiteral("Anaïs")};
const QStringList phrases{
    QStringLiteral("Toux sèche depuis 5 jours, apyrexie, auscultation pulmonaire normale."),
    QStringLiteral("TA 13/8, pouls 72, poids stable. Renouvellement du traitement."),
    QStringLiteral("Douleurs lombaires mécaniques, pas de signe neurologique. Repos, antalgiques."),
    QStringLiteral("Angine érythémateuse, TDR négatif : traitement symptomatique."),
    QStringLiteral("Bilan biologique : HbA1c 6,8 %, cholestérol LDL 1,1 g/l, créatinine normale."),
    QStringLiteral("Vaccination grippe saisonnière faite ce jour, lot noté au carnet."),
    QStringLiteral("Céphalées de tension, examen neurologique normal, conseils d'hygiène de vie."),
    QStringLiteral("Certificat de non contre-indication au sport remis."),
};

QString notes(std::mt19937 &rng, qint64 bytes, int years)
{
    QString text;
    text.reserve(int(bytes) + 200);
    const QDate start = QDate::currentDate().addYears(-years);
    const int span = int(start.daysTo(QDate::currentDate()));
    std::uniform_int_distribution<int> phrase(0, int(phrases.size()) - 1);
    int day = 0;
    while (text.size() < bytes) {
        day = qMin(span, day + int(rng() % 90) + 1);
        text += start.addDays(day).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" : ");
        for (int i = 0, n = int(rng() % 3) + 1; i < n; ++i)
            text += phrases[phrase(rng)] + QLatin1Char(' ');
        text += QLatin1Char('\n');
    }
    return text;
}

QSqlQuery prepare(data::Database &db, const QString &table, const QStringList &fields)
{
    QStringList cols, marks;
    for (const QString &f : fields) {
        cols << data::Database::quote(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(data::Database::quote(table), cols.join(QStringLiteral(", ")),
                       marks.join(QStringLiteral(", "))));
    return q;
}

} // namespace

GeneratedPractice generatePractice(data::Database &db, const PracticeScale &scale,
                                   const std::function<void(int)> &progress)
{
    namespace t = patients::tables;
    db.createSchema(patients::practiceTables());
    std::mt19937 rng(scale.seed);
    const QString number = patients::FileNumber;
    QSqlQuery who = prepare(db, t::Donnees,
                            {QStringLiteral("NomPrénom"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                             number, QStringLiteral("Année"), QStringLiteral("Adresse")});
    QSqlQuery consult =
        prepare(db, t::Consult, {number, QStringLiteral("Nomprénom"), QStringLiteral("Consultation")});
    QSqlQuery ante = prepare(db, t::Ante, {number, QStringLiteral("Antécédents médicaux")});
    QSqlQuery ttt = prepare(db, t::Ttt, {number, QStringLiteral("Traitement général")});
    GeneratedPractice made;
    const qint64 perPatient = qMax<qint64>(200, scale.memoBytes / qMax(1, scale.patients));
    const int batch = 500;
    for (int p = 1; p <= scale.patients; ++p) {
        if ((p - 1) % batch == 0)
            db.beginWrite();
        const QString nom = surnames[int(rng() % surnames.size())] + QString::number(p % 997);
        const QString prenom = firstNames[int(rng() % firstNames.size())];
        for (const QVariant &v :
             {QVariant(nom + QLatin1Char(' ') + prenom), QVariant(nom), QVariant(prenom), QVariant(double(p)),
              QVariant(1930.0 + double(rng() % 90)),
              QVariant(QStringLiteral("%1, rue de la République\n75011 Paris").arg(p % 200))})
            who.addBindValue(v);
        db.exec(who);
        // Notes vary in size around the mean, as real files do.
        const qint64 size = perPatient / 2 + qint64(rng() % quint32(perPatient));
        const QString text = notes(rng, size, scale.years);
        made.memoBytes += text.toUtf8().size();
        for (const QVariant &v :
             {QVariant(double(p)), QVariant(nom + QLatin1Char(' ') + prenom), QVariant(text)})
            consult.addBindValue(v);
        db.exec(consult);
        ante.addBindValue(double(p));
        ante.addBindValue(QStringLiteral("Appendicectomie 1998\nHTA depuis 2010"));
        db.exec(ante);
        ttt.addBindValue(double(p));
        ttt.addBindValue(QStringLiteral("AMLODIPINE 5 mg : 1 cp le matin"));
        db.exec(ttt);
        if (p % batch == 0 || p == scale.patients) {
            db.commit();
            if (progress)
                progress(p);
        }
        ++made.patients;
    }
    return made;
}

PracticeScale scaleFromArguments(const QStringList &arguments, PracticeScale scale)
{
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--patients"))
            scale.patients = arguments[i + 1].toInt();
        if (arguments[i] == QLatin1String("--memo-mb"))
            scale.memoBytes = arguments[i + 1].toLongLong() << 20;
    }
    return scale;
}

} // namespace praxo::bench
