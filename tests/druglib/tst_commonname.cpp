// The common-name wording and the active moieties from composition lines, on the cases the agency's files
// hold that the fixture databases do not: numbers with zero decimals inside longer dosages, lines without a
// link number, a moiety repeated for each element of a specialty, group labels without a common-name part.
#include "druglib/ActiveMoieties.h"
#include "druglib/CommonName.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using praxo::druglib::ActiveMoiety;
using praxo::druglib::CompositionLine;

// Registers the vector type so that it can be a QTest data column.
Q_DECLARE_METATYPE(std::vector<CompositionLine>)

class TestCommonName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dosage_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        // Decimals that are all zeros are dropped: "125,00" gives "125" and "10,0" gives "10".
        QTest::newRow("zero decimals") << u"125,00 mg"_s << u"125 mg"_s;
        QTest::newRow("one zero") << u"10,0 mg"_s << u"10 mg"_s;
        // Decimals with any non-zero digit are kept whole, inner zeros included.
        QTest::newRow("decimals kept") << u"6,944 mg"_s << u"6,944 mg"_s;
        QTest::newRow("a zero inside the decimals") << u"1,005 g"_s << u"1,005 g"_s;
        // A value below one, "0,50", is kept as written, trailing zero and all.
        QTest::newRow("below one") << u"0,50 mg"_s << u"0,50 mg"_s;
        // Each number of a ratio is handled on its own, so "125,00 mg/5,0 ml" gives "125 mg/5 ml".
        QTest::newRow("each number of a ratio") << u"125,00 mg/5,0 ml"_s << u"125 mg/5 ml"_s;
        QTest::newRow("blanks made one") << u" 1000  mg "_s << u"1000 mg"_s;
        // Leading, trailing and doubled blanks shrink to single inner blanks; empty text stays
        // empty.
        QTest::newRow("empty") << QString() << QString();
    }
    void dosage()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QCOMPARE(praxo::druglib::dosageWithoutZeroDecimals(written), shown);
    }

    void wording_data()
    {
        QTest::addColumn<std::vector<CompositionLine>>("lines");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("wording");
        const QString form = u"comprimé"_s;
        // With the fourth field empty, the lines are not joined. Both substances appear, linked by
        // " + ", and the form follows after a comma.
        QTest::newRow("no link number: each line its own moiety")
            << std::vector<CompositionLine>{{u"PARACÉTAMOL"_s, u"500 mg"_s, u"SA"_s, QString()},
                                            {u"CAFÉINE"_s, u"50 mg"_s, u"SA"_s, QString()}}
            << QString() << u"PARACÉTAMOL 500 mg + CAFÉINE 50 mg, comprimé"_s;
        // Two identical lines under the same link number make one moiety, so ESTRADIOL appears
        // once.
        QTest::newRow("one moiety repeated for two elements")
            << std::vector<CompositionLine>{{u"ESTRADIOL"_s, u"2 mg"_s, u"SA"_s, u"1"_s},
                                            {u"ESTRADIOL"_s, u"2 mg"_s, u"SA"_s, u"1"_s}}
            << QString() << u"ESTRADIOL 2 mg, comprimé"_s;
        // Under one link number, the FT line names the moiety and gives its dose. The salt's 6,944
        // mg gives way to AMLODIPINE 5 mg.
        QTest::newRow("FT listed after its SA")
            << std::vector<CompositionLine>{{u"BÉSILATE D'AMLODIPINE"_s, u"6,944 mg"_s, u"SA"_s, u"1"_s},
                                            {u"AMLODIPINE"_s, u"5 mg"_s, u"FT"_s, u"1"_s}}
            << QString() << u"AMLODIPINE 5 mg, comprimé"_s;
        // An FT line without a dosage keeps the base's name and shows no dose. The salt's 10 mg is
        // not borrowed.
        QTest::newRow("FT without dosage: no salt's dosage under the base's name")
            << std::vector<CompositionLine>{{u"CHLORHYDRATE DE X"_s, u"10 mg"_s, u"SA"_s, u"1"_s},
                                            {u"X"_s, QString(), u"FT"_s, u"1"_s}}
            << QString() << u"X, comprimé"_s;
        // A group label with no " - " part yields a wording built from the composition plus the
        // form.
        QTest::newRow("group label without its common-name part: the composition")
            << std::vector<CompositionLine>{{u"PARACÉTAMOL"_s, u"1000 mg"_s, u"SA"_s, u"1"_s}}
            << u"PARACÉTAMOL 1000 mg"_s << u"PARACÉTAMOL 1000 mg, comprimé"_s;
        // With no line and no group, the wording is empty, not the form alone.
        QTest::newRow("nothing to build from") << std::vector<CompositionLine>{} << QString() << QString();
        // With no composition, the wording is the label's part before " - " followed by the form
        // passed in.
        QTest::newRow("a group, no composition line")
            << std::vector<CompositionLine>{} << u"IBUPROFÈNE 400 mg - IBUDÉMO 400 mg, comprimé."_s
            << u"IBUPROFÈNE 400 mg, comprimé"_s;
    }
    void wording()
    {
        QFETCH(std::vector<CompositionLine>, lines);
        QFETCH(QString, group);
        QFETCH(QString, wording);
        // The moieties are computed from the lines first. The wording is then built from them, the
        // group label and the form.
        QCOMPARE(
            praxo::druglib::commonNameWording(praxo::druglib::activeMoieties(lines), group, u"comprimé"_s),
            wording);
    }

    void sameSubstance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // The test expects a salt and its base, two hydration states, and a name with its words
        // reordered to share a substance.
        QTest::newRow("salt and base") << u"CHLORHYDRATE DE METFORMINE"_s << u"METFORMINE BASE"_s << true;
        QTest::newRow("water and base") << u"AMOXICILLINE TRIHYDRATÉE"_s << u"AMOXICILLINE ANHYDRE"_s << true;
        QTest::newRow("words in another order")
            << u"METFORMINE (CHLORHYDRATE DE)"_s << u"CHLORHYDRATE DE METFORMINE"_s << true;
        // A shared salt word does not link two different bases.
        QTest::newRow("one salt, two bases")
            << u"CHLORHYDRATE DE METFORMINE"_s << u"CHLORHYDRATE DE TRAMADOL"_s << false;
        // ACIDE alone is not matched inside ACIDE CLAVULANIQUE.
        QTest::newRow("a name inside a longer one") << u"ACIDE CLAVULANIQUE"_s << u"ACIDE"_s << false;
    }
    void sameSubstance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Each name becomes a one-line SA composition with link number 1 and no dosage.
        const auto one = praxo::druglib::activeMoieties({{a, QString(), u"SA"_s, u"1"_s}});
        const auto other = praxo::druglib::activeMoieties({{b, QString(), u"SA"_s, u"1"_s}});
        // The check runs both ways round, so the result must not depend on argument order.
        QCOMPARE(!praxo::druglib::sharedSubstance(one, other).isEmpty(), same);
        QCOMPARE(!praxo::druglib::sharedSubstance(other, one).isEmpty(), same);
    }
};

QTEST_GUILESS_MAIN(TestCommonName)
#include "tst_commonname.moc"
