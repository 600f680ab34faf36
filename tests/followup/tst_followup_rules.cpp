// The follow-up rules on fixed dates: vaccination lines and reminders, pregnancy dating, chart reading.
#include "followup/ChartSeries.h"
#include "followup/FollowupTables.h"
#include "followup/Pregnancy.h"
#include "followup/ResultSeries.h"
#include "followup/Results.h"
#include "followup/Vaccinations.h"

#include <QLocale>
#include <QtTest>
#include <algorithm>

using namespace praxo;
using namespace praxo::followup;

namespace {
// Takes day, month, year in the order the expected strings print them and hands them to QDate in
// its year, month, day order, so every fixed date in the rows reads like the text it is compared
// with.
QDate d(int day, int month, int year)
{
    return QDate(year, month, day);
}
} // namespace

// Each private slot runs as one test, in declaration order; a slot named X_data fills the table
// that slot X then runs once per row, reading cells with QFETCH or comparing one directly with
// QTEST by column name.
class FollowupRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each expected list is a title line, then a reminder line for items that have one. Traced
    // from 01/03/2005: the first and second Pentacoq injections give 31/03/2005, 30 days later;
    // the third, and the second Tetavax injection, give 01/03/2006, 365 days later, exactly one
    // year here since no 29 February lies between. Single-injection items give only the title,
    // with no blank after the colon, and the title may spell the group differently from its key,
    // as MonoVax.
    void vaccinationLines_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("lines");

        // Shared "today" for most rows, so every expected reminder date is checked against one
        // fixed start.
        const QDate mar = d(1, 3, 2005);
        QTest::newRow("Pentacoq 1") << u"Pentacoq"_qs << u"1 ère injection"_qs << mar
                                    << QStringList{u"Pentacoq: 1 ère injection (3 mois)"_qs,
                                                   u"Rappel le:31/03/2005"_qs};
        QTest::newRow("Pentacoq 2") << u"Pentacoq"_qs << u"2 ème injection"_qs << mar
                                    << QStringList{u"Pentacoq: 2 ème injection (4 mois)"_qs,
                                                   u"Rappel le:31/03/2005"_qs};
        QTest::newRow("Pentacoq 3") << u"Pentacoq"_qs << u"3 ème injection"_qs << mar
                                    << QStringList{u"Pentacoq: 3 ème injection (5 mois)"_qs,
                                                   u"Rappel le:01/03/2006"_qs};
        // 2008 is a leap year: 1825 days from 01/03/2005 fall one day short of five calendar years.
        QTest::newRow("Pentacoq rappel 1 an")
            << u"Pentacoq"_qs << u"Rappel 1 an"_qs << mar
            << QStringList{u"Pentacoq: rappel 1 an"_qs, u"Prochain rappel le:28/02/2010"_qs};
        // The five-year booster expects the same 28/02/2010 as the one-year booster, so both items
        // share the 1825-day offset.
        QTest::newRow("Pentacoq rappel 5 ans")
            << u"Pentacoq"_qs << u"Rappel 5 ans"_qs << mar
            << QStringList{u"Pentacoq: rappel 5 ans"_qs, u"Prochain rappel le:28/02/2010"_qs};
        QTest::newRow("Monovax") << u"Monovax"_qs << u"1 injection"_qs << mar
                                 << QStringList{u"MonoVax:1 injection"_qs};
        QTest::newRow("ROR Vax") << u"RORVax"_qs << u"1 injection"_qs << mar
                                 << QStringList{u"RORVax:1 injection"_qs};
        QTest::newRow("Vaxigrip") << u"Vaxigrip"_qs << u"1 injection"_qs << mar
                                  << QStringList{u"Vaxigrip:1 injection"_qs};
        QTest::newRow("Tetavax 1") << u"Tetavax"_qs << u"1 ère injection"_qs << mar
                                   << QStringList{u"Tetavax: 1 ère injection"_qs, u"Rappel le:31/03/2005"_qs};
        QTest::newRow("Tetavax 2") << u"Tetavax"_qs << u"2 ème injection"_qs << mar
                                   << QStringList{u"Tetavax: 2 ème injection"_qs, u"Rappel le:01/03/2006"_qs};
        // 3650 days, not ten calendar years.
        QTest::newRow("Tetavax rappel 1 an on 01/01/2005")
            << u"Tetavax"_qs << u"rappel 1 an"_qs << d(1, 1, 2005)
            << QStringList{u"Tetavax: rappel 1 an"_qs, u"Prochain rappel le:30/12/2014"_qs};
        // The ten-year item gives the same 30/12/2014 as the one-year item: 3650 days from
        // 01/01/2005 cross the leap days of 2008 and 2012, so the date lands two days before
        // 01/01/2015.
        QTest::newRow("Tetavax rappel 10 ans")
            << u"Tetavax"_qs << u"rappel 10 ans"_qs << d(1, 1, 2005)
            << QStringList{u"Tetavax: rappel 10 ans"_qs, u"Prochain rappel le:30/12/2014"_qs};
        // 31/12/2006 lies 670 days after 01/03/2005: 365 to 01/03/2006, then 305 to the last day
        // of that year.
        QTest::newRow("Mammographie on 01/03/2005")
            << u"mammo"_qs << u"Mammographie"_qs << mar
            << QStringList{u"Mammographie"_qs, u"à refaire le:31/12/2006"_qs};
        // 15/12/2004 plus 30 days is 14/01/2005, 16 days to the end of December and 14 into
        // January, so the offset must carry across a year boundary.
        QTest::newRow("Pentacoq 1 across the year end")
            << u"Pentacoq"_qs << u"1 ère injection"_qs << d(15, 12, 2004)
            << QStringList{u"Pentacoq: 1 ère injection (3 mois)"_qs, u"Rappel le:14/01/2005"_qs};
    }
    // findVaccination returns a pointer, null when the group and item pair is not in the table;
    // QVERIFY stops the row there, before the dereference below.
    void vaccinationLines()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QDate, today);
        QFETCH(QStringList, lines);
        const VaccinationItem *v = findVaccination(toView(group), toView(item));
        QVERIFY(v);
        // The whole list is compared, so an extra or missing reminder line fails the row as surely
        // as a wrong date.
        QCOMPARE(followup::vaccinationLines(*v, today), lines);
    }

    // Walks the group table in its own order and asks for each group's items; the per-group counts
    // must add up to the size of the flat item table, so an item whose group is not listed makes
    // the totals differ.
    void vaccinationGroups_holdTheirItemsInOrder()
    {
        QStringList seen;
        int total = 0;
        for (const VaccinationGroup &g : vaccinationGroups) {
            QStringList items;
            for (const VaccinationItem *v : vaccinationItemsOf(g.name))
                items << toQString(v->item);
            // One "name=item|item" string per group lets a single comparison check group order,
            // item order and the exact case of each item, such as "rappel 1 an" under Tetavax
            // against "Rappel 1 an" under Pentacoq.
            seen << toQString(g.name) + u'=' + items.join(u'|');
            total += int(items.size());
        }
        QCOMPARE(total, int(vaccinationItems.size()));
        QCOMPARE(seen,
                 (QStringList{
                     u"Pentacoq=1 ère injection|2 ème injection|3 ème injection|Rappel 1 an|Rappel 5 ans"_qs,
                     u"Monovax=1 injection"_qs, u"RORVax=1 injection"_qs, u"Vaxigrip=1 injection"_qs,
                     u"Tetavax=1 ère injection|2 ème injection|rappel 1 an|rappel 10 ans"_qs,
                     u"mammo=Mammographie"_qs}));
    }

    // debut is the start date as text, semaines the elapsed weeks, terme the expected term; in
    // every dated row the term is 287 days after the start, as 10/01/2005 to 24/10/2005 and
    // 01/03/2005 to 13/12/2005 both show.
    void pregnancy_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("semaines");
        QTest::addColumn<QString>("terme");

        const QDate today = d(1, 3, 2005);
        // 10/01/2005 to 01/03/2005 is 21 + 28 + 1 = 50 days; 50 / 7 is about 7.14, shown as 7.
        QTest::newRow("50 days") << d(10, 1, 2005) << today << u"10/01/2005"_qs << u"7"_qs
                                 << u"24/10/2005"_qs;
        QTest::newRow("today") << today << today << u"01/03/2005"_qs << u"0"_qs << u"13/12/2005"_qs;
        // The rows around today pin how days become weeks: 3 days is 0.43 week and shows 0, 4 days
        // is 0.57 and shows 1; a start in the future gives negative weeks the same way, -3 days 0,
        // -4 days -1, -11 days (-1.57) -2.
        QTest::newRow("3 days ago") << today.addDays(-3) << today << u"26/02/2005"_qs << u"0"_qs
                                    << u"10/12/2005"_qs;
        QTest::newRow("4 days ago") << today.addDays(-4) << today << u"25/02/2005"_qs << u"1"_qs
                                    << u"09/12/2005"_qs;
        QTest::newRow("in 3 days") << today.addDays(3) << today << u"04/03/2005"_qs << u"0"_qs
                                   << u"16/12/2005"_qs;
        QTest::newRow("in 4 days") << today.addDays(4) << today << u"05/03/2005"_qs << u"-1"_qs
                                   << u"17/12/2005"_qs;
        QTest::newRow("in 11 days") << today.addDays(11) << today << u"12/03/2005"_qs << u"-2"_qs
                                    << u"24/12/2005"_qs;
        // An invalid start date and the noPregnancyDate() marker both give three empty strings
        // instead of dates computed from them.
        QTest::newRow("empty") << QDate() << today << QString() << QString() << QString();
        QTest::newRow("day zero") << noPregnancyDate() << today << QString() << QString() << QString();
    }
    void pregnancy()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, today);
        const PregnancyDisplay shown = pregnancyDisplay(start, today);
        QTEST(shown.debut, "debut");
        QTEST(shown.semaines, "semaines");
        QTEST(shown.terme, "terme");
    }

    // Only the exact text "Masculin" disables the group; an empty sex keeps it enabled.
    void pregnancyGroup_enabledUnlessMale_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("male") << u"Masculin"_qs << false;
        QTest::newRow("female") << u"Feminin"_qs << true;
        QTest::newRow("none") << QString() << true;
    }
    void pregnancyGroup_enabledUnlessMale()
    {
        QFETCH(QString, sex);
        QTEST(pregnancyGroupEnabled(sex), "enabled");
    }

    // Boxes are printed exactly as typed, so "13,5" keeps its comma; each filled box gives
    // "label:value unit" after a heading of a blank line, the date and another blank line. Vs ends
    // with "à 1 h" and TP has no unit.
    void resultMemoLines_keepTableOrder()
    {
        TypedResults typed;
        // Index order is GR, GB, HB, HbA1c, Vs, TP, Glyc., Chol, the same numbering the unitDoubts
        // rows use for their box column, where 1 is GB, 2 Hb, 5 TP and 6 glycaemia.
        typed.values = {u"4.5"_qs, u"7000"_qs, u"13,5"_qs, u"6.1"_qs,
                        u"12"_qs,  u"100"_qs,  u"0.95"_qs, u"2.10"_qs};
        QCOMPARE(resultMemoLines(typed, d(1, 3, 2005)),
                 (QStringList{QString(), u"01/03/2005"_qs, QString(), u"GR:4.5 M/mm3"_qs, u"GB:7000 /mm3"_qs,
                              u"HB:13,5 g/l"_qs, u"HBA1c:6.1 %"_qs, u"Vs:12 à 1 h"_qs, u"TP:100"_qs,
                              u"Glyc.:0.95 g/l"_qs, u"Chol:2.10 g/l"_qs}));
        // Only the heading when every box is empty.
        QCOMPARE(resultMemoLines(TypedResults{}, d(1, 3, 2005)),
                 (QStringList{QString(), u"01/03/2005"_qs, QString()}));
    }

    // Accepted text is an ASCII decimal number with at most one sign, an optional point and
    // exponent, and blanks around it: "1.5e2" reads 150 and "25E-1" reads 2.5. A comma, a unit,
    // hex, inf, nan, a value beyond the double range such as 1e999, or non-ASCII digits all give
    // no value.
    void parseChartNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << u"72"_qs << true << 72.0;
        QTest::newRow("point") << u"70.5"_qs << true << 70.5;
        QTest::newRow("blanks") << u"  70.5\t"_qs << true << 70.5;
        QTest::newRow("plus") << u"+13"_qs << true << 13.0;
        QTest::newRow("minus") << u"-0.25"_qs << true << -0.25;
        QTest::newRow("exponent") << u"1.5e2"_qs << true << 150.0;
        QTest::newRow("exponent sign") << u"25E-1"_qs << true << 2.5;
        QTest::newRow("trailing point") << u"5."_qs << true << 5.0;
        QTest::newRow("leading point") << u".5"_qs << true << 0.5;
        QTest::newRow("comma") << u"70,5"_qs << false << 0.0;
        QTest::newRow("text") << u"soixante"_qs << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("blank") << u"   "_qs << false << 0.0;
        QTest::newRow("unit") << u"72 kg"_qs << false << 0.0;
        QTest::newRow("two signs") << u"+-3"_qs << false << 0.0;
        QTest::newRow("bare exponent") << u"3e"_qs << false << 0.0;
        QTest::newRow("point alone") << u"."_qs << false << 0.0;
        QTest::newRow("inf") << u"inf"_qs << false << 0.0;
        QTest::newRow("nan") << u"nan"_qs << false << 0.0;
        QTest::newRow("hex") << u"0x10"_qs << false << 0.0;
        QTest::newRow("overflow") << u"1e999"_qs << false << 0.0;
        QTest::newRow("arabic-indic digit") << u"\u0661\u0662"_qs << false << 0.0;
    }
    // The expected value is compared only when the row expects success; rejected rows carry 0.0,
    // which is never read.
    void parseChartNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::optional<double> got = followup::parseChartNumber(text);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }

    // Switches both Qt's default locale and the C numeric locale to French, where the decimal mark
    // is a comma, and expects the point still to parse and the comma still to fail. Both are
    // restored before the comparisons, because a failing QCOMPARE returns from the slot and would
    // otherwise leave later tests under the French locale.
    void parseChartNumber_ignoresTheLocale()
    {
        // A default-constructed QLocale copies the current default, which is handed back to
        // setDefault below.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // If that locale is not installed, setlocale returns null and leaves the numeric locale
        // unchanged, and only the Qt locale is then exercised.
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        const auto point = followup::parseChartNumber(u"70.5");
        const auto comma = followup::parseChartNumber(u"70,5");
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(before);
        QCOMPARE(point, std::optional<double>(70.5));
        QVERIFY(!comma);
    }

    // Text alternates a label line and a value line; bars are read pair by pair and reading stops
    // at the first value that does not parse, keeping the bars before it. drawable is false for
    // empty text and for a single line, while a bad first value leaves it true with no bars. Lines
    // may end in CR, CR LF or LF, the last needs no break, and the label line is not read as a
    // date.
    void readBars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drawable");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("error"); // empty: none; "<empty>": an empty value line

        QTest::newRow("empty") << QString() << false << QStringList{} << QList<double>{} << QString();
        QTest::newRow("one line") << u"12/03/2005\r"_qs << false << QStringList{} << QList<double>{}
                                  << QString();
        QTest::newRow("one entry") << u"12/03/2005\r72\r"_qs << true << QStringList{u"12/03/2005"_qs}
                                   << QList<double>{72} << QString();
        QTest::newRow("two entries, same day")
            << u"12/03/2005\r72\r12/03/2005\r71\r"_qs << true
            << QStringList{u"12/03/2005"_qs, u"12/03/2005"_qs} << QList<double>{72, 71} << QString();
        // The second pair's value "70,5" is rejected, so only the first bar is kept, the third
        // pair is never read, and badLine holds the rejected text.
        QTest::newRow("comma stops at its pair")
            << u"12/03/2005\r72\r02/06/2005\r70,5\r03/07/2005\r69\r"_qs << true
            << QStringList{u"12/03/2005"_qs} << QList<double>{72} << u"70,5"_qs;
        QTest::newRow("first value bad")
            << u"12/03/2005\rabc\r"_qs << true << QStringList{} << QList<double>{} << u"abc"_qs;
        // A label with no value line after it counts as a bad line whose text is empty.
        QTest::newRow("odd lines: missing value")
            << u"12/03/2005\r72\r02/06/2005\r"_qs << true << QStringList{u"12/03/2005"_qs}
            << QList<double>{72} << u"<empty>"_qs;
        QTest::newRow("hand-edited CR LF, no final break")
            << u"12/03/2005\r\n72\r\n13/03/2005\n71.5"_qs << true
            << QStringList{u"12/03/2005"_qs, u"13/03/2005"_qs} << QList<double>{72, 71.5} << QString();
        // An empty value line in the very first pair stops reading at once, so no bars are kept
        // even though a valid pair follows it.
        QTest::newRow("empty value line inside") << u"12/03/2005\r\r13/03/2005\r71\r"_qs << true
                                                 << QStringList{} << QList<double>{} << u"<empty>"_qs;
        QTest::newRow("date line is only a label")
            << u"hello\r1\r"_qs << true << QStringList{u"hello"_qs} << QList<double>{1} << QString();
    }
    // Flattens the bars into parallel label and value lists, so each can be compared with its
    // column in one step.
    void readBars()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        QFETCH(QString, error);
        const SeriesBars read = followup::readBars(text);
        QTEST(read.drawable, "drawable");
        QStringList gotLabels;
        QList<double> gotValues;
        for (const Bar &b : read.bars)
            gotLabels << b.label, gotValues << b.value;
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotValues, values);
        if (error.isEmpty()) {
            QVERIFY(!read.badLine);
        } else {
            QVERIFY(read.badLine);
            // badLine is optional: absent means no error, present and empty means an empty value
            // line, which is why the "<empty>" marker is mapped back to an empty QString here.
            QCOMPARE(*read.badLine, error == u"<empty>"_qs ? QString() : error);
        }
    }

    // "Choix" holds the laboratory series, "choix1" weight and height, "choix2" blood pressure
    // with an empty item. field names the series read and may differ from the item shown: Glyc.
    // reads Glycémies, Chol. reads Chol, blood pressure reads Max.
    void chartChoices_titlesAndSeries_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::newRow("GR") << u"Choix"_qs << u"GR"_qs << u"Globules rouges (M/mm3)"_qs << u"GR"_qs;
        QTest::newRow("GB") << u"Choix"_qs << u"GB"_qs << u"Globules blancs"_qs << u"GB"_qs;
        QTest::newRow("Hb") << u"Choix"_qs << u"Hb"_qs << u"Hémoglobine"_qs << u"Hb"_qs;
        QTest::newRow("HbA1c") << u"Choix"_qs << u"HbA1c"_qs << u"HbA1c (%)"_qs << u"HbA1c"_qs;
        QTest::newRow("VS") << u"Choix"_qs << u"VS"_qs << u"VS"_qs << u"VS"_qs;
        QTest::newRow("TP") << u"Choix"_qs << u"TP"_qs << u"TP (%)"_qs << u"TP"_qs;
        QTest::newRow("Glyc.") << u"Choix"_qs << u"Glyc."_qs << u"Glycémie (g/l)"_qs << u"Glycémies"_qs;
        QTest::newRow("Chol.") << u"Choix"_qs << u"Chol."_qs << u"Cholestérol (g/l)"_qs << u"Chol"_qs;
        QTest::newRow("Poids") << u"choix1"_qs << u"Poids"_qs << u"Poids"_qs << u"Poids"_qs;
        QTest::newRow("Taille") << u"choix1"_qs << u"Taille"_qs << u"Taille"_qs << u"Taille"_qs;
        QTest::newRow("Tension") << u"choix2"_qs << QString() << u"Tension Artérielle"_qs << u"Max"_qs;
    }
    void chartChoices_titlesAndSeries()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        const ChartChoice *found = nullptr;
        // When several choices of the group share an item, the loop keeps the last one.
        for (const ChartChoice *c : chartChoicesOf(toView(group)))
            if (toQString(c->item) == item)
                found = c;
        QVERIFY(found);
        QTEST(toQString(found->title), "title");
        QTEST(toQString(found->field), "field");
        // Only the blood-pressure group has a second series; every other choice must leave
        // secondField empty.
        QCOMPARE(found->secondField.empty(), group != u"choix2"_qs);
    }

    // Blood pressure plans two series, Max first and Min second, from two texts in the label and
    // value line format. constFirst needs the group to hold at least one choice.
    void planChart_bloodPressure()
    {
        const ChartChoice &bp = *chartChoicesOf(u"choix2").constFirst();
        const QString max = u"01/03/2005\r13\r02/03/2005\r14\r"_qs;
        const QString min = u"01/03/2005\r8\r02/03/2005\r9\r"_qs;

        ChartPlan both = planChart(bp, max, min);
        QCOMPARE(both.title, u"Tension Artérielle"_qs);
        QVERIFY(both.twoSeries);
        QCOMPARE(both.first.bars.size(), 2);
        QCOMPARE(both.second.bars.size(), 2);
        QCOMPARE(both.second.bars[1].value, 9.0);
        QVERIFY(!both.error);

        // An empty Max draws nothing, whatever Min holds.
        ChartPlan noMax = planChart(bp, QString(), min);
        QVERIFY(noMax.first.bars.isEmpty() && noMax.second.bars.isEmpty() && !noMax.error);

        // A bad systolic value stops before the diastolic series.
        ChartPlan badMax = planChart(bp, u"01/03/2005\r13\r02/03/2005\r14/9\r"_qs, min);
        // "14/9" is not a number, so the Max series keeps only 13 from its first pair, the Min
        // text is not read at all, and the error quotes the rejected line.
        QCOMPARE(badMax.first.bars.size(), 1);
        QVERIFY(badMax.second.bars.isEmpty());
        QCOMPARE(badMax.error,
                 std::optional<QString>(u"'14/9' n'est pas une valeur en virgule flottante correcte"_qs));

        // Here Max reads in full, two bars, while Min fails on its first value "8,5", so it has no
        // bars and the error names that value.
        ChartPlan badMin = planChart(bp, max, u"01/03/2005\r8,5\r"_qs);
        QCOMPARE(badMin.first.bars.size(), 2);
        QVERIFY(badMin.second.bars.isEmpty());
        QCOMPARE(badMin.error,
                 std::optional<QString>(u"'8,5' n'est pas une valeur en virgule flottante correcte"_qs));
    }

    // The series unit goes in parentheses after the title: a title without a unit gains one, a
    // unit already there is replaced, the same unit is not doubled, and an empty unit leaves the
    // title bare.
    void chartTitle_showsTheSeriesUnit_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("title");
        QTest::newRow("title without unit") << u"Hb"_qs << u"g/l"_qs << u"Hémoglobine (g/l)"_qs;
        QTest::newRow("title's unit replaced") << u"Glyc."_qs << u"mmol/l"_qs << u"Glycémie (mmol/l)"_qs;
        QTest::newRow("same unit") << u"GR"_qs << u"M/mm3"_qs << u"Globules rouges (M/mm3)"_qs;
        QTest::newRow("series of no table") << u"Poids"_qs << QString() << u"Poids"_qs;
    }
    void chartTitle_showsTheSeriesUnit()
    {
        QFETCH(QString, item);
        QFETCH(QString, unit);
        QFETCH(QString, title);
        // Searches the flat chartChoices table rather than one group, taking the first choice
        // whose item matches.
        const auto choice = std::find_if(chartChoices.begin(), chartChoices.end(),
                                         [&](const ChartChoice &c) { return toQString(c.item) == item; });
        QVERIFY(choice != chartChoices.end());
        QCOMPARE(chartTitle(*choice, unit), title);
    }

    // box indexes TypedResults::values, checked against the built-in series units. A value is
    // questioned when it fits the usual range only after a unit change: 13.5 g/dl is 135 g/l,
    // inside 50 to 200, while 134 and 55 already fit; 1340 is ten times too big, and 2,5 for TP
    // ten times too small since 25 fits 10 to 130. "1" fits neither as written nor times ten, so
    // it is not judged. Messages quote the value exactly as typed.
    void unitDoubts_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("doubt");
        QTest::newRow("Hb in g/l") << 2 << u"134"_qs << QString();
        QTest::newRow("Hb low but in g/l") << 2 << u"55"_qs << QString();
        QTest::newRow("Hb in g/dl, point") << 2 << u"13.5"_qs
                                           << u"Hb : 13.5 semble écrit en g/dl, alors que la série Hb est en "
                                              u"g/l (habituellement de 50 à 200 g/l)."_qs;
        QTest::newRow("Hb in g/dl, comma") << 2 << u"12,1"_qs
                                           << u"Hb : 12,1 semble écrit en g/dl, alors que la série Hb est en "
                                              u"g/l (habituellement de 50 à 200 g/l)."_qs;
        QTest::newRow("Hb ten times")
            << 2 << u"1340"_qs
            << u"Hb : 1340 est dix fois plus grand que les valeurs de la série Hb en "
               u"g/l (habituellement de 50 à 200 g/l)."_qs;
        QTest::newRow("glycaemia in mmol/l") << 6 << u"5,5"_qs
                                             << u"Glycémies : 5,5 semble écrit en mmol/l, alors que la série "
                                                u"Glycémies est en g/l (habituellement de 0,4 à 4 g/l)."_qs;
        QTest::newRow("glycaemia in g/l") << 6 << u"1,05"_qs << QString();
        QTest::newRow("white cells in G/l") << 1 << u"7.5"_qs
                                            << u"GB : 7.5 semble écrit en G/l, alors que la série GB est en "
                                               u"/mm3 (habituellement de 1000 à 30000 /mm3)."_qs;
        QTest::newRow("TP a tenth")
            << 5 << u"2,5"_qs
            << u"TP : 2,5 est dix fois plus petit que les valeurs de la série TP en % "
               u"(habituellement de 10 à 130 %)."_qs;
        QTest::newRow("not a number: not judged") << 2 << u"normal"_qs << QString();
        QTest::newRow("far from any unit: not judged") << 2 << u"1"_qs << QString();
    }
    // Only one box is filled per row, so at most that box's doubt can appear, and the expected
    // list is empty or that single message.
    void unitDoubts()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, doubt);
        TypedResults values;
        values.values[std::size_t(box)] = typed;
        const QStringList doubts = followup::unitDoubts(values, ResultSeriesMap::builtIn());
        QCOMPARE(doubts, doubt.isEmpty() ? QStringList() : QStringList{doubt});
    }

    // The table text is a tab-separated header row then one series, Hb in g/dl with a conversion
    // from g/l. An empty error string after parse is the success check, and QVERIFY2 prints it
    // otherwise.
    void unitDoubts_unitOfThePracticesTable()
    {
        // A practice that keeps Hb in g/dl: its usual values are not known, so nothing is questioned.
        QString error;
        const ResultSeriesMap map = ResultSeriesMap::parse(
            u"serie\tunite\tdecimales\tcodes\tlibelles\tconversions\nHb\tg/dl\t1\tHB\t\tg/l=0,1\n"_qs,
            u"test"_qs, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TypedResults values;
        values.values[2] = u"13.5"_qs;
        QVERIFY(followup::unitDoubts(values, map).isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication rather than a GUI one and runs every private slot
// of the object.
QTEST_GUILESS_MAIN(FollowupRulesTest)
#include "tst_followup_rules.moc"
