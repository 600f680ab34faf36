// The main program's clipboard blocks: the request for several patients, the answer recognised or left alone,
// the text recorded from each hyphenated prescription line.
#include "prescriptions/CompanionLink.h"

#include <QtTest>

using namespace praxo::prescriptions;

// Registers CompanionRequest with the meta-type system, so requestLines_data can use it as a
// column type and QFETCH can copy it back out for each row.
Q_DECLARE_METATYPE(praxo::prescriptions::CompanionRequest)

namespace {

// Turns UTF-8 literals into a QStringList. fromUtf8 decodes the accented characters explicitly, so
// expected lists compare equal to the QStringLiteral text that the code under test produces.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *line : lines)
        out << QString::fromUtf8(line);
    return out;
}

} // namespace

class CompanionLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the seven request fields with the exact lines expected: the marker, the sex
    // as 1, 0 or -1, the age as given, the last value of the height and weight series, weeks and
    // clearance with empty turned into 0, then one line per allergy.
    void requestLines_data()
    {
        QTest::addColumn<CompanionRequest>("request");
        QTest::addColumn<QStringList>("lines");

        // A series alternates a date and a value, each ended by a lone carriage return. Only the
        // value after the last date, 165, reaches the request, and the weight's 61,5 keeps its
        // decimal comma.
        const CompanionRequest full{QStringLiteral("Feminin"),
                                    QStringLiteral("34"),
                                    QStringLiteral("01/03/2004\r163\r02/02/2005\r165\r"),
                                    QStringLiteral("02/02/2005\r61,5\r"),
                                    QStringLiteral("12"),
                                    QStringLiteral("85,5"),
                                    QStringLiteral("Allergie à la pénicilline\r\nsulfamides\r\n")};
        // Nine lines: the trailing CRLF of the allergy text ends its last line and adds no empty
        // one.
        QTest::newRow("allergies, height and weight")
            << full
            << L({"->VIDALCD", "1", "34", "165", "61,5", "12", "85,5", "Allergie à la pénicilline",
                  "sulfamides"});

        const CompanionRequest man{QStringLiteral("Masculin"),
                                   QStringLiteral("70"),
                                   QStringLiteral("d\r180\r"),
                                   QStringLiteral("d\r80\r"),
                                   QString(),
                                   QString(),
                                   QString()};
        // With no allergy text the block stops after the clearance, so the request is exactly
        // seven lines, and empty weeks and clearance both become 0.
        QTest::newRow("no allergy: seven lines, zeros for weeks and clearance")
            << man << L({"->VIDALCD", "0", "70", "180", "80", "0", "0"});

        const CompanionRequest unknown{QString(),
                                       QString(),
                                       QString(),
                                       QString(),
                                       QString(),
                                       QStringLiteral("30"),
                                       QStringLiteral("aspirine")};
        // Unlike weeks, an empty age, height or weight stays an empty line, and the sex line falls
        // back to -1 when no sex is given.
        QTest::newRow("no sex, no height, no weight")
            << unknown << L({"->VIDALCD", "-1", "", "", "", "0", "30", "aspirine"});

        const CompanionRequest typed{QStringLiteral("feminin"),   QStringLiteral("5"),
                                     QStringLiteral("d\r\r"),     QStringLiteral("d\r18"),
                                     QStringLiteral("0"),         QStringLiteral("0"),
                                     QStringLiteral("a\r\n\r\nb")};
        // Sex matching is case-sensitive, so the lowercase spelling gives -1. A series ending in
        // an empty value gives an empty line, a series without a final carriage return still
        // yields 18, and an empty line between allergies is kept.
        QTest::newRow("sex spelt otherwise, empty last value, unfinished series, empty allergy line")
            << typed << L({"->VIDALCD", "-1", "5", "", "18", "0", "0", "a", "", "b"});
    }
    void requestLines()
    {
        QFETCH(CompanionRequest, request);
        QFETCH(QStringList, lines);
        QCOMPARE(praxo::prescriptions::requestLines(request), lines);
        // The block is the same lines joined with CRLF plus one more CRLF, so the last line is
        // terminated too.
        QCOMPARE(requestBlock(request), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    void answerLines_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("lines");

        // The double CRLF at the end leaves one trailing empty line: the last line end only
        // terminates, while the empty line before it is content.
        QTest::newRow("companion's answer keeps its empty lines")
            << QStringLiteral(
                   "VIDALCD->\r\n- PARADÉMO : qsp 8 jours\r\n\r\n1 cp le soir pendant 8 jours\r\n\r\n")
            << true << L({"- PARADÉMO : qsp 8 jours", "", "1 cp le soir pendant 8 jours", ""});
        QTest::newRow("written by hand with LF")
            << QStringLiteral("VIDALCD->\n- A : \n") << true << L({"- A : "});
        // The marker alone, with or without a line end, is still an answer: it is taken, with no
        // lines.
        QTest::newRow("marker alone") << QStringLiteral("VIDALCD->\r\n") << true << QStringList();
        QTest::newRow("marker without line end") << QStringLiteral("VIDALCD->") << true << QStringList();
        QTest::newRow("answer without the marker")
            << QStringLiteral("\r\n- A : \r\n") << false << QStringList();
        QTest::newRow("other letter case")
            << QStringLiteral("vidalcd->\r\n- A : \r\n") << false << QStringList();
        QTest::newRow("marker with a trailing blank")
            << QStringLiteral("VIDALCD-> \r\n- A\r\n") << false << QStringList();
        QTest::newRow("marker not on line 0")
            << QStringLiteral("Bonjour\r\nVIDALCD->\r\n") << false << QStringList();
        // The request block starts with the mirrored marker and must not be mistaken for an answer
        // while the poller waits.
        QTest::newRow("our own request") << QStringLiteral("->VIDALCD\r\n1\r\n") << false << QStringList();
        QTest::newRow("empty clipboard") << QString() << false << QStringList();
    }
    void answerLines()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, taken);
        QFETCH(QStringList, lines);
        // answerLines gives std::nullopt when the text is not an answer, so the lines are compared
        // only for rows that are taken.
        const std::optional<QStringList> got = praxo::prescriptions::answerLines(clipboard);
        QCOMPARE(got.has_value(), taken);
        if (taken)
            QCOMPARE(*got, lines);
    }

    // recordedTexts keeps every line containing a hyphen anywhere, not only at its start, and cuts
    // its first two and last two characters. 'anti-inflammatoire' gives 'ti-inflammatoi', and the
    // quantity line loses '- ' and the 'is' of 'mois'.
    void recordedTexts_data()
    {
        QTest::addColumn<QStringList>("prescription");
        QTest::addColumn<QStringList>("recorded");

        QTest::newRow("product line without quantity: the name and one blank")
            << L({"- PARADÉMO 500 mg, comprimé : "}) << L({"PARADÉMO 500 mg, comprimé "});
        QTest::newRow("product line with quantity: two characters short")
            << L({"- PARADÉMO : qsp 1 mois"}) << L({"PARADÉMO : qsp 1 mo"});
        QTest::newRow("every hyphenated line of the memo, none else")
            << L({"- DOLIPRANE 500", "1 cp matin et soir", "", "<non 100%>", "anti-inflammatoire"})
            << L({"DOLIPRANE 5", "ti-inflammatoi"});
        // Lines of four characters or fewer give an empty text rather than being dropped, so the
        // output keeps one entry per hyphenated line.
        QTest::newRow("lines too short to keep anything") << L({"-", "- a", "-ab-"}) << L({"", "", ""});
    }
    void recordedTexts()
    {
        QFETCH(QStringList, prescription);
        QFETCH(QStringList, recorded);
        QCOMPARE(praxo::prescriptions::recordedTexts(prescription), recorded);
    }

    void recordedAppend_eachTextAfterALoneCarriageReturn()
    {
        // Each text is preceded by a lone carriage return and never followed by one; an empty list
        // appends nothing.
        QCOMPARE(recordedAppend({QStringLiteral("A "), QStringLiteral("B")}), QStringLiteral("\rA \rB"));
        QCOMPARE(recordedAppend({}), QString());
    }
};

// No widget or clipboard is touched here, so the core application of the GUI-less main is enough.
QTEST_GUILESS_MAIN(CompanionLinkTest)
#include "tst_companionlink.moc"
