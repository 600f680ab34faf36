// What a patient is due by the shipped calendar, on a fixed day: infants, children, adults, screenings, and
// the older memo lines counted as acts.
#include "followup/DueItems.h"
#include "followup/VaccinationActs.h"
#include "followup/VaccinationCalendar.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

#include <QtTest>

using namespace praxo;
using namespace praxo::followup;

namespace {

// The six valences of one hexavalent injection, written the way the typed act lists below write
// them.
const QString Hexa = u"D;T;Ca;P;Hib;HepB"_qs;

QDate day(const char *text)
{
    // Parses dd/MM/yyyy through the application's own short-date parser, so every date in the rows
    // reads the same way the application reads it.
    return platform::parseShortDate(QString::fromLatin1(text));
}

// "17/11/2026 D;T;Ca;P, 01/12/2026 Pneumo"
QList<DoneAct> actsFrom(const QString &text)
{
    // Splits at each ", " and then at the first space. For example, "17/11/2026 D;T;Ca;P" gives
    // the date 17/11/2026 and the valences D;T;Ca;P. An entry with no space gives the whole entry
    // to both parts, because left(-1) and mid(0) both return the whole string.
    QList<DoneAct> acts;
    for (const QString &entry : text.split(u", "_qs, Qt::SkipEmptyParts)) {
        const qsizetype space = entry.indexOf(u' ');
        acts << DoneAct{platform::parseShortDate(entry.left(space)), splitValences(entry.mid(space + 1))};
    }
    return acts;
}

// "HEXA#1@17/11/2026!": rule, dose, due since, "!" when overdue.
QString describe(const QList<DueItem> &items)
{
    // Keeps the order DueItems returns, so each expected string below also checks the order of the
    // items, not just which items are there.
    QStringList parts;
    for (const DueItem &i : items)
        parts << QStringLiteral("%1#%2@%3%4")
                     .arg(i.rule->code)
                     .arg(i.dose)
                     .arg(platform::shortDate(i.dueSince), i.overdue ? u"!"_qs : QString());
    return parts.join(u", "_qs);
}

} // namespace

// Loads the shipped calendar once for the whole test object. Each row builds its own fixed clock,
// so no row depends on the real date.
class DueItemsTest : public QObject
{
    Q_OBJECT

    VaccinationCalendar m_calendar = VaccinationCalendar::builtIn();

private Q_SLOTS:
    // Each row gives birth date, sex, typed acts, old memo text, the day of the check and the
    // expected description. An empty expected string means nothing is due.
    void dueItems_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("acts");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        // Sex travels as an int because the data columns are declared with int, and is turned back
        // into Sex when the row is read.
        const int F = int(Sex::Female), M = int(Sex::Male);
        const QDate winter = day("17/12/2026"), june = day("15/06/2026");

        // Born 17/10/2026 and checked on 17/12/2026, two months to the day. The doses are due that
        // day, so neither is marked overdue yet.
        QTest::newRow("infant 2 months, nothing yet")
            << day("17/10/2026") << M << QString() << QString() << winter
            << u"HEXA#1@17/12/2026, PNEUMO-NOURRISSON#1@17/12/2026"_qs;
        // Two months after 31 December end on the last day of February.
        QTest::newRow("infant born on the 31st, the day before two months")
            << day("31/12/2025") << M << QString() << QString() << day("27/02/2026") << QString();
        // 31/12/2025 plus two months falls on 28/02/2026, so the doses are due that day and not on
        // 1 March.
        QTest::newRow("infant born on the 31st, two months on 28 February")
            << day("31/12/2025") << M << QString() << QString() << day("28/02/2026")
            << u"HEXA#1@28/02/2026, PNEUMO-NOURRISSON#1@28/02/2026"_qs;
        // The two-month doses have been due since 17/11/2026 and are now a month late. The first
        // MenB dose falls due at three months, on the day of the check.
        QTest::newRow("infant 3 months, nothing done")
            << day("17/09/2026") << F << QString() << QString() << winter
            << u"HEXA#1@17/11/2026!, PNEUMO-NOURRISSON#1@17/11/2026!, MENB#1@17/12/2026"_qs;
        QTest::newRow("infant 3 months, 2-month doses done")
            << day("17/09/2026") << F << u"17/11/2026 "_qs + Hexa + u", 17/11/2026 Pneumo"_qs << QString()
            << winter << u"MENB#1@17/12/2026"_qs;
        QTest::newRow("infant 5 months, nothing done")
            << day("17/07/2026") << M << QString() << QString() << winter
            << u"HEXA#1@17/09/2026!, PNEUMO-NOURRISSON#1@17/09/2026!, MENB#1@17/10/2026!"_qs;
        // The first round of doses is done at two months and the second at four, with MenB at
        // three months. Only the second MenB dose, due at five months, remains.
        QTest::newRow("infant 5 months, on schedule")
            << day("17/07/2026") << M
            << u"17/09/2026 "_qs + Hexa + u", 17/09/2026 Pneumo, 17/10/2026 MenB, 17/11/2026 "_qs + Hexa +
                   u", 17/11/2026 Pneumo"_qs
            << QString() << winter << u"MENB#2@17/12/2026"_qs;
        // The second dose keeps its two months' gap after a first dose given late.
        QTest::newRow("infant 5 months, first doses at 4 months")
            << day("17/07/2026") << M << u"17/11/2026 "_qs + Hexa + u", 17/11/2026 Pneumo"_qs << QString()
            << winter << u"MENB#1@17/10/2026!"_qs;
        // Three hexavalent and pneumococcal doses, two MenB and one MenACWY are done. Left are the
        // third MenB dose, the second ACWY dose and the first ROR dose due at twelve months.
        QTest::newRow("infant 12 months, on schedule")
            << day("17/12/2025") << F
            << u"17/02/2026 "_qs + Hexa + u", 17/04/2026 "_qs + Hexa + u", 17/11/2026 "_qs + Hexa +
                   u", 17/02/2026 Pneumo, 17/04/2026 Pneumo, 17/11/2026 Pneumo, 17/03/2026 MenB, 17/05/2026 "
                   u"MenB, "
                   u"17/06/2026 MenACWY"_qs
            << QString() << winter << u"MENB#3@17/12/2026, ACWY-NOURRISSON#2@17/12/2026, ROR#1@17/12/2026"_qs;
        // With nothing done, only the first dose of each series is listed, each at its own age: 2,
        // 3, 6 and 12 months.
        QTest::newRow("infant 12 months, nothing done")
            << day("17/12/2025") << F << QString() << QString() << winter
            << u"HEXA#1@17/02/2026!, PNEUMO-NOURRISSON#1@17/02/2026!, MENB#1@17/03/2026!, "
               u"ACWY-NOURRISSON#1@17/06/2026!, ROR#1@17/12/2026"_qs;
        // Born before the compulsory meningococcal doses: not asked.
        QTest::newRow("infant 12 months born in 2024")
            << day("17/06/2024") << F << QString() << QString() << day("17/06/2025")
            << u"HEXA#1@17/08/2024!, PNEUMO-NOURRISSON#1@17/08/2024!, ROR#1@17/06/2025"_qs;

        // ROR at 12 and 16 months and the six-year booster, shared by the three rows of
        // eleven-year-olds.
        const QString child = u"01/12/2016 ROR, 01/04/2017 ROR, 01/12/2021 D;T;Ca;P"_qs;
        QTest::newRow("girl of 11") << day("01/12/2015") << F << child << QString() << winter
                                    << u"DTCAP-11#1@01/12/2026, HPV#1@01/12/2026, ACWY-ADO#1@01/12/2026"_qs;
        // The same acts for a boy give the same list, HPV included.
        QTest::newRow("boy of 11") << day("01/12/2015") << M << child << QString() << winter
                                   << u"DTCAP-11#1@01/12/2026, HPV#1@01/12/2026, ACWY-ADO#1@01/12/2026"_qs;
        // On 17/12/2026 this asks for the second HPV dose from 15/11/2026, six months after the
        // first, without marking it overdue. The eleven-year booster and ACWY are already done.
        QTest::newRow("girl of 11, first HPV dose 7 months ago")
            << day("01/12/2015") << F
            << child + u", 15/05/2026 HPV, 15/05/2026 d;T;ca;P, 15/05/2026 MenACWY"_qs << QString() << winter
            << u"HPV#2@15/11/2026"_qs;

        // HPV and the teenage booster are done, so at 25 only the 25-year booster is left, due on
        // the birthday.
        const QString teen = u"01/06/2013 HPV, 01/01/2014 HPV, 01/06/2013 d;T;ca;P"_qs;
        QTest::newRow("adult of 25") << day("01/06/2001") << M << teen << QString() << winter
                                     << u"DTCAP-25#1@01/06/2026"_qs;
        // Without HPV the catch-up has been due since the fifteenth birthday in 2016, so it is
        // listed as overdue.
        QTest::newRow("adult of 25 who never had HPV")
            << day("01/06/2001") << M << u"01/06/2013 d;T;ca;P"_qs << QString() << winter
            << u"HPV-RATTRAPAGE#1@01/06/2016!, DTCAP-25#1@01/06/2026"_qs;
        // The Tetavax line under the 10/03/2006 heading counts as a tetanus act. The "Prochain
        // rappel le" date in the memo does not set the due date; DTP-45 falls on the 45th
        // birthday.
        QTest::newRow("adult of 45, tetanus in the old memo")
            << day("10/03/1981") << M << QString()
            << u"\r\n10/03/2006\r\n\r\nTetavax: rappel 10 ans\r\nProchain rappel le:07/03/2016\r\n"_qs
            << winter << u"DTP-45#1@10/03/2026"_qs;
        // Flu given on 20/10/2026 drops out of the list. Covid is due within the autumn campaign,
        // since 15/10/2026. Pneumococcus and shingles have been due since the 65th birthday.
        QTest::newRow("adult of 66 in the autumn campaign")
            << day("05/05/1960") << M << u"01/02/2025 Colorectal, 01/06/2020 d;T;P, 20/10/2026 Grippe"_qs
            << QString() << winter
            << u"PNEUMO-ADULTE#1@05/05/2025!, ZONA#1@05/05/2025!, COVID#0@15/10/2026!"_qs;
        // Covid, pneumococcus and two shingles doses are done, so only RSV for the risk factor
        // remains, due since the 65th birthday.
        QTest::newRow("adult of 66 with a risk factor for RSV")
            << day("05/05/1960") << M
            << u"01/02/2025 Colorectal, 01/06/2020 d;T;P, 20/10/2026 Grippe, 20/10/2026 Covid, 01/01/2026 "
               u"Risque-VRS, "
               u"01/06/2025 Pneumo, 01/06/2025 Zona, 01/08/2025 Zona"_qs
            << QString() << winter << u"VRS-RISQUE#1@05/05/2025!"_qs;
        // On 15/06/2026, outside the campaign, no Covid item appears. The second shingles dose is
        // due on 01/05/2026, two months after the first.
        QTest::newRow("adult of 66 out of the campaign, shingles half done")
            << day("05/05/1960") << M
            << u"01/02/2025 Colorectal, 01/06/2020 d;T;P, 01/06/2025 Pneumo, 01/03/2026 Zona"_qs << QString()
            << june << u"ZONA#2@01/05/2026"_qs;
        QTest::newRow("adult of 76")
            << day("01/03/1950") << F
            << u"01/02/2018 T, 01/06/2015 Pneumo, 01/01/2016 Zona, 01/03/2016 Zona"_qs << QString() << june
            << u"VRS#1@01/03/2025!"_qs;
        // The tetanus act of 01/02/2016 makes the next booster due on 01/02/2026, ten years on.
        // With RSV done, nothing else is due.
        QTest::newRow("adult of 76, tetanus booster ten years on")
            << day("01/03/1950") << F
            << u"01/02/2016 T, 01/06/2015 Pneumo, 01/01/2016 Zona, 01/03/2016 Zona, 01/03/2025 VRS"_qs
            << QString() << june << u"DTP-65#0@01/02/2026"_qs;

        // A recent HPV test and tetanus act leave only the two screenings that start on the 50th
        // birthday.
        QTest::newRow("woman of 50") << day("20/11/1976") << F << u"01/01/2024 Test-HPV, 01/01/2021 T"_qs
                                     << QString() << winter
                                     << u"MAMMO#1@20/11/2026, COLORECTAL#1@20/11/2026"_qs;
        // At 75 the expected list holds no screening, only RSV from the 75th birthday.
        QTest::newRow("woman of 75")
            << day("01/03/1951") << F
            << u"01/01/2020 T, 01/01/2020 Pneumo, 01/01/2020 Zona, 01/03/2020 Zona"_qs << QString() << june
            << u"VRS#1@01/03/2026"_qs;
        // The mammography under the 02/05/2024 heading makes the next one due on 02/05/2026. The
        // memo's "à refaire le:04/03/2026" line is not what sets it.
        QTest::newRow("woman of 74, mammography in the old memo")
            << day("01/03/1952") << F
            << u"01/01/2020 T, 01/01/2020 Pneumo, 01/01/2020 Zona, 01/03/2020 Zona, "
               u"01/03/2025 Colorectal"_qs
            << u"\r\n02/05/2024\r\n\r\nMammographie\r\nà refaire le:04/03/2026\r\n"_qs << june
            << u"MAMMO#0@02/05/2026"_qs;

        // The first cervical screening is due on the 25th birthday, 01/02/2026, and is overdue by
        // December.
        QTest::newRow("cervical at 25, none yet")
            << day("01/02/2001") << F << u"01/06/2013 HPV, 01/01/2014 HPV, 01/03/2021 d;T;ca;P"_qs
            << QString() << winter << u"FCU#1@01/02/2026!"_qs;
        QTest::newRow("cervical at 27, both cytologies done")
            << day("01/05/1999") << F << u"01/01/2024 d;T;ca;P, 01/06/2024 Cytologie, 01/06/2025 Cytologie"_qs
            << QString() << winter << QString();
        // One cytology on 01/06/2024 makes the second due a year later, on 01/06/2025.
        QTest::newRow("cervical at 27, one cytology")
            << day("01/05/1999") << F << u"01/01/2024 d;T;ca;P, 01/06/2024 Cytologie"_qs << QString()
            << winter << u"FCU#2@01/06/2025!"_qs;
        // The HPV test falls three years after the last cytology: 15/01/2023 gives 15/01/2026.
        QTest::newRow("cervical at 31, HPV test three years after the cytology")
            << day("01/03/1995") << F << u"01/01/2020 d;T;ca;P, 15/01/2023 Cytologie"_qs << QString()
            << winter << u"TEST-HPV#1@15/01/2026!"_qs;
        // A cytology on 15/06/2024 puts the HPV test at 15/06/2027, so nothing is due in December
        // 2026.
        QTest::newRow("cervical at 31, cytology at 29")
            << day("01/03/1995") << F << u"01/01/2020 d;T;ca;P, 15/06/2024 Cytologie"_qs << QString()
            << winter << QString();
        QTest::newRow("cervical at 64, HPV test four years ago")
            << day("01/03/1962") << F
            << u"01/09/2022 Test-HPV, 01/01/2025 Colorectal, 01/01/2025 Mammographie, 01/01/2010 T"_qs
            << QString() << june << QString();
        // A test on 01/09/2020 makes the next one due on 01/09/2025, five years on, so it is
        // overdue in June 2026. The test of 2022 in the row above is not yet due.
        QTest::newRow("cervical at 64, HPV test six years ago")
            << day("01/03/1962") << F
            << u"01/09/2020 Test-HPV, 01/01/2025 Colorectal, 01/01/2025 Mammographie, 01/01/2010 T"_qs
            << QString() << june << u"TEST-HPV#0@01/09/2025!"_qs;

        // The old memo uses CR LF line ends, the way the Vaccinations field stores it. It has two
        // ROR injections and a Pentacoq booster, each under its own date heading.
        const QString oldMemo =
            u"BCG à la maternité\r\n\r\n01/03/2021\r\n\r\nRORVax:1 injection\r\n\r\n01/07/2021\r\n\r\n"
            u"RORVax:1 injection\r\n\r\n10/03/2026\r\n\r\nPentacoq: rappel 5 ans\r\n"
            u"Prochain rappel le:09/03/2031\r\n"_qs;
        // The memo acts cover ROR and the six-year booster, so nothing is due.
        QTest::newRow("child of 6, old memo lines counted")
            << day("01/03/2020") << M << QString() << oldMemo << june << QString();
        // Without the memo, the first ROR dose has been overdue since the first birthday, and
        // DTCAP-6 is due on the sixth birthday.
        QTest::newRow("child of 6, without the memo")
            << day("01/03/2020") << M << QString() << QString() << june
            << u"ROR#1@01/03/2021!, DTCAP-6#1@01/03/2026"_qs;
        // Without a birth date no rule can be placed on the calendar, so the list is empty.
        QTest::newRow("unknown birth date") << QDate() << F << QString() << QString() << winter << QString();
    }
    void dueItems()
    {
        QFETCH(QDate, birth);
        QFETCH(int, sex);
        QFETCH(QString, acts);
        QFETCH(QString, memo);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        // Guards against an empty calendar, which would make every row that expects nothing pass
        // for the wrong reason.
        QVERIFY(!m_calendar.isEmpty());
        const platform::FixedClock clock{QDateTime(today, QTime(9, 0))};
        // Typed acts and memo acts are merged before the check, as the application does with the
        // two sources.
        const PatientFacts patient{birth, Sex(sex), mergeActs(actsFrom(acts), actsFromMemo(memo))};
        QCOMPARE(describe(DueItems(m_calendar, clock).of(patient)), expected);
    }

    void reason_saysTheRuleAndTheAge()
    {
        const platform::FixedClock clock{QDateTime(day("17/12/2026"), QTime(9, 0))};
        // Born 17/09/2026 and checked on 17/12/2026, the girl is three months old. The first item
        // is the hexavalent dose planned at two months.
        const QList<DueItem> items = DueItems(m_calendar, clock).of({day("17/09/2026"), Sex::Female, {}});
        QCOMPARE(items.first().reason, u"dose 1 sur 3, prévue à 2 mois ; âge : 3 mois"_qs);
        QCOMPARE(items.first().label(), u"Hexavalent DTCaP-Hib-HepB, dose 1"_qs);
    }

    void memoLines_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("expected");
        // Each known item becomes one act dated by the heading above it: Pentacoq gives
        // d;t;ca;p;hib, MonoVax bcg, RORVax ror, Vaxigrip grippe, Tetavax t. The "Rappel le:" and
        // "à refaire le:" lines add nothing.
        QTest::newRow("every item of the tab")
            << u"\r\n02/01/2005\r\n\r\nPentacoq: 1 ère injection (3 mois)\r\nRappel "
               u"le:01/02/2005\r\nMonoVax:1 injection\r\n"
               u"RORVax:1 injection\r\nVaxigrip:1 injection\r\nTetavax: rappel 10 ans\r\nMammographie\r\n"
               u"à refaire le:04/11/2006\r\n"_qs
            << u"02/01/2005 d;t;ca;p;hib | 02/01/2005 bcg | 02/01/2005 ror | 02/01/2005 grippe | 02/01/2005 "
               u"t | "
               u"02/01/2005 mammographie"_qs;
        // A line before the first date heading is ignored. A date inside a sentence is not taken
        // as a heading, so the row yields no act.
        QTest::newRow("line before any date, narrative")
            << u"Tetavax: rappel 10 ans\r\nvu le 03/04/2005 pour BCG"_qs << QString();
        // A lone CR or LF also ends a line. The date 5/6/2007 is read as 05/06/2007, and names in
        // capitals still match.
        QTest::newRow("lone line breaks, capitals")
            << u"03/04/2005\rTETAVAX: 1 ère injection\r\n5/6/2007\nmammographie"_qs
            << u"03/04/2005 t | 05/06/2007 mammographie"_qs;
    }
    void memoLines()
    {
        QFETCH(QString, memo);
        QFETCH(QString, expected);
        QStringList parts;
        // Each act is printed as its date and its valences joined by ';', and the acts are joined
        // with " | ".
        for (const DoneAct &a : actsFromMemo(memo))
            parts << platform::shortDate(a.date) + u' ' + a.valences.join(u';');
        QCOMPARE(parts.join(u" | "_qs), expected);
    }
};

// No widget is built, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(DueItemsTest)
#include "tst_dueitems.moc"
