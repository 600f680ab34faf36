// The calendar file: the shipped one reads whole, a practice's copy comes first, and each fault names its
// line.
#include "TemporaryHome.h"
#include "followup/VaccinationCalendar.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;

namespace {

// Reads vaccination calendar files, tab-separated text, through VaccinationCalendar::parse,
// builtIn and forPractice, and checks both the rules read and the messages for refused files. A
// file opens with a source line giving title and edition, then a header naming thirteen columns,
// then one rule per line. parse collects one message per faulty line, each starting with the file
// name and line number, and a single fault leaves the calendar empty. forPractice prefers the
// practice's own file in the given directory and falls back to the shipped calendar, with a
// warning, when that file is refused.
const QString header =
    u"source\tCalendrier d'essai\t2025\n"
    u"code\tlibelle\tvalences\tnature\tsexe\tage_debut\tage_fin\tdoses\trappel\tretard\tcompte_des\t"
    u"apres\tcondition\n"_qs;

QString withRows(const QString &rows)
{
    return header + rows;
}

} // namespace

class VaccinationCalendarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedCalendar_readsWhole()
    {
        const VaccinationCalendar calendar = VaccinationCalendar::builtIn();
        QVERIFY(!calendar.isEmpty());
        QCOMPARE(calendar.edition(), u"2025"_qs);
        QVERIFY(calendar.title().contains(u"2025"_qs));
        const CalendarRule *hexa = calendar.rule(u"HEXA"_qs);
        QVERIFY(hexa);
        QCOMPARE(hexa->doses.size(), 3);
        // The third hexavalent dose is given at 11 months, a span counted in months.
        QCOMPARE(hexa->doses.at(2).span, (Span{11, Span::Unit::Months}));
        QCOMPARE(hexa->valences, (QStringList{u"d"_qs, u"t"_qs, u"ca"_qs, u"p"_qs, u"hib"_qs, u"hepb"_qs}));
        const CalendarRule *flu = calendar.rule(u"GRIPPE"_qs);
        QVERIFY(flu && flu->autumn);
        // bornFrom, valued 01/01/2025 here, is read from the condition column, whose form 'né
        // depuis' appears in the refusal rows.
        QCOMPARE(calendar.rule(u"MENB"_qs)->bornFrom, QDate(2025, 1, 1));
        QCOMPARE(calendar.rule(u"VRS-RISQUE"_qs)->mark, u"risque-vrs"_qs);
        QCOMPARE(calendar.rule(u"TEST-HPV"_qs)->after, u"FCU"_qs);
        // TEST-HPV names FCU as the rule it comes after, with 3 years as the span that must follow
        // it.
        QCOMPARE(calendar.rule(u"TEST-HPV"_qs)->afterDelay, (Span{3, Span::Unit::Years}));
    }

    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("unit");
        // parseSpan takes a whole count and a French unit in any case, with or without a space,
        // and short forms such as j; no unit, a decimal, a minus sign or an unknown unit are
        // refused.
        QTest::newRow("months") << u"2 mois"_qs << true << 2 << int(Span::Unit::Months);
        QTest::newRow("one year") << u"1 an"_qs << true << 1 << int(Span::Unit::Years);
        QTest::newRow("years, capitals") << u"11 Ans"_qs << true << 11 << int(Span::Unit::Years);
        QTest::newRow("weeks") << u"6 semaines"_qs << true << 6 << int(Span::Unit::Weeks);
        QTest::newRow("days, short") << u"10j"_qs << true << 10 << int(Span::Unit::Days);
        QTest::newRow("no unit") << u"12"_qs << false << 0 << 0;
        QTest::newRow("decimal") << u"1,5 an"_qs << false << 0 << 0;
        QTest::newRow("negative") << u"-2 mois"_qs << false << 0 << 0;
        QTest::newRow("unknown unit") << u"3 heures"_qs << false << 0 << 0;
    }
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto span = parseSpan(text);
        QCOMPARE(span.has_value(), valid);
        if (valid) {
            QFETCH(int, count);
            QFETCH(int, unit);
            QCOMPARE(span->count, count);
            QCOMPARE(int(span->unit), unit);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString good = u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\t\t\n"_qs;
        QTest::newRow("no source line") << u"# commentaire\ncode\tlibelle\n"_qs
                                        << u"essai.tsv ligne 2 : la première ligne doit donner la source"_qs;
        QTest::newRow("source without year")
            << u"source\tCalendrier\n"_qs << u"essai.tsv ligne 1 : titre ou année absent"_qs;
        QTest::newRow("wrong header") << u"source\tC\t2025\ncode\tlibellé\n"_qs
                                      << u"essai.tsv ligne 2 : en-tête attendu « code | libelle"_qs;
        // An empty file and a file with only the header are refused without a line number.
        QTest::newRow("empty file") << QString() << u"essai.tsv : fichier vide"_qs;
        QTest::newRow("no rule") << header << u"essai.tsv : aucune règle"_qs;
        QTest::newRow("bad age")
            << withRows(good + u"B\tB\tT\tvaccin\ttous\tdeux mois\t\t\t\t1 mois\t\t\t\n"_qs)
            << u"essai.tsv ligne 4 : colonne « age_debut » : « deux mois » n'est pas un âge"_qs;
        // A repeated code is refused, and the message names the line where it was first given.
        QTest::newRow("duplicate code")
            << withRows(good + good) << u"essai.tsv ligne 4 : colonne « code » : « A » déjà donné ligne 3"_qs;
        QTest::newRow("unknown sex")
            << withRows(u"A\tA\tT\tvaccin\tH\t2 mois\t\t\t\t1 mois\t\t\t\n"_qs)
            << u"essai.tsv ligne 3 : colonne « sexe » : « H » au lieu de F, M ou tous"_qs;
        // An end age of 18 months comes before a start age of 2 years and is refused.
        QTest::newRow("end before start")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 ans\t18 mois\t\t\t1 mois\t\t\t\n"_qs)
            << u"ligne 3 : colonne « age_fin » : l'âge de fin doit venir après"_qs;
        QTest::newRow("first dose a delay")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t+2 mois\t\t1 mois\t\t\t\n"_qs)
            << u"ligne 3 : colonne « doses » : la première dose se donne à un âge"_qs;
        // Dose ages after the first must grow: 4 months then 2 months is refused at dose 2.
        QTest::newRow("ages going back")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t4 mois;2 mois\t\t1 mois\t\t\t\n"_qs)
            << u"colonne « doses » : dose 2 : les âges doivent aller croissant"_qs;
        // A valences cell holding only blanks and separators counts as empty.
        QTest::newRow("no valence") << withRows(u"A\tA\t ; \tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\t\t\n"_qs)
                                    << u"ligne 3 : colonne « valences » : vide"_qs;
        QTest::newRow("no delay before late") << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t\t\t\t\n"_qs)
                                              << u"ligne 3 : colonne « retard » : vide"_qs;
        // Each dose needs a delay: the row gives two delays but only one dose.
        QTest::newRow("more delays than doses")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois;2 mois\t\t\t\n"_qs)
            << u"ligne 3 : colonne « retard » : 2 délais pour 1 doses"_qs;
        QTest::newRow("zero booster")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t0 an\t1 mois\t\t\t\n"_qs)
            << u"colonne « rappel » : un rappel nul"_qs;
        QTest::newRow("unknown after")
            << withRows(good + u"B\tB\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\tZZ 3 ans\t\n"_qs)
            << u"essai.tsv ligne 4 : colonne « apres » : règle « ZZ » inconnue"_qs;
        QTest::newRow("bad birth date")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\t\tné depuis 31/02/2025\n"_qs)
            << u"colonne « condition » : « 31/02/2025 » n'est pas une date"_qs;
        QTest::newRow("unknown condition")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\t\tsi fumeur\n"_qs)
            << u"colonne « condition » : « si fumeur » : attendu"_qs;
        QTest::newRow("unknown nature")
            << withRows(u"A\tA\tT\tsérum\ttous\t2 mois\t\t\t\t1 mois\t\t\t\n"_qs)
            << u"colonne « nature » : « sérum » au lieu de vaccin ou dépistage"_qs;
        // An extra tab makes 14 cells; rows may stop early but may not run past 13.
        QTest::newRow("too many columns")
            << withRows(u"A\tA\tT\tvaccin\ttous\t2 mois\t\t\t\t1 mois\t\t\t\tx\n"_qs)
            << u"essai.tsv ligne 3 : 14 colonnes au lieu de 13"_qs;
    }
    void refusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QStringList errors;
        const VaccinationCalendar calendar = VaccinationCalendar::parse(text, u"essai.tsv"_qs, &errors);
        QVERIFY2(!errors.isEmpty(), "accepted");
        // Only a part of the first message must appear, so rows give just the part that matters.
        QVERIFY2(errors.first().contains(error), qPrintable(errors.join(u'\n')));
        // One fault refuses the file whole.
        QVERIFY(calendar.isEmpty());
    }

    void everyFaultIsNamed_notOnlyTheFirst()
    {
        QStringList errors;
        // Two faulty rows yield two messages in line order: a fault does not stop the reading of
        // later lines.
        VaccinationCalendar::parse(withRows(u"A\tA\tT\tvaccin\tX\t2 mois\t\t\t\t1 mois\t\t\t\n"
                                            u"B\tB\tT\tvaccin\ttous\t2 lunes\t\t\t\t1 mois\t\t\t\n"_qs),
                                   u"essai.tsv"_qs, &errors);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors.at(0).startsWith(u"essai.tsv ligne 3"_qs));
        QVERIFY(errors.at(1).startsWith(u"essai.tsv ligne 4"_qs));
    }

    void trailingEmptyCellsAndWindowsLineEnds_areRead()
    {
        QStringList errors;
        // Windows line ends, and a row that stops after its tenth cell: the missing cells count as
        // empty, age_debut 65 ans gives countsFrom and rappel automne sets autumn.
        const VaccinationCalendar calendar = VaccinationCalendar::parse(
            QString(header).replace(u"\n"_qs, u"\r\n"_qs) +
                u"A\tGrippe\tGrippe\tvaccin\ttous\t65 ans\t\t\tautomne\t1 mois\r\n"_qs,
            u"essai.tsv"_qs, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(calendar.rules().size(), 1);
        QVERIFY(calendar.rules().first().autumn);
        QCOMPARE(calendar.rules().first().countsFrom, (Span{65, Span::Unit::Years}));
    }

    void practiceCopy_comesFirst_andABadOneIsSetAside()
    {
        test::TemporaryHome home;
        const QString path = home.path() + u"/"_qs + VaccinationCalendar::fileName();
        QString warning;
        // With no practice file, the shipped calendar, edition 2025, is used and no warning is
        // given.
        QCOMPARE(VaccinationCalendar::forPractice(home.path(), &warning).edition(), u"2025"_qs);
        QVERIFY(warning.isEmpty());

        QFile own(path);
        QVERIFY(own.open(QIODevice::WriteOnly));
        // The practice's own file gives its own source line, then reuses the shared column line,
        // the header from its second line on.
        own.write(u"source\tCalendrier du cabinet\t2026\n"_qs.toUtf8() + header.section(u'\n', 1).toUtf8() +
                  u"A\tGrippe\tGrippe\tvaccin\ttous\t60 ans\t\t\tautomne\t1 mois\t\t\t\n"_qs.toUtf8());
        own.close();
        VaccinationCalendar calendar = VaccinationCalendar::forPractice(home.path(), &warning);
        QVERIFY(warning.isEmpty());
        QCOMPARE(calendar.edition(), u"2026"_qs);
        QCOMPARE(calendar.rules().size(), 1);

        QVERIFY(own.open(QIODevice::Append));
        own.write("B\tB\tT\tvaccin\ttous\tbientôt\t\t\t\t1 mois\t\t\t\n");
        own.close();
        calendar = VaccinationCalendar::forPractice(home.path(), &warning);
        QCOMPARE(calendar.edition(), u"2025"_qs);
        QVERIFY(warning.contains(u"ligne 4"_qs));
        QVERIFY(warning.contains(u"celui livré avec Praxo"_qs));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(VaccinationCalendarTest)
#include "tst_vaccinationcalendar.moc"
