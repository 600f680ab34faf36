// The HPRIM message text, line by line, and the memo lines it is appended to.
#include "messaging/HprimText.h"

#include "TestEnvironment.h"
#include "platform/TextLines.h"

#include <QTest>

using namespace praxo::messaging;
using namespace Qt::StringLiterals;

class TestHprimText : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home; // nothing of the real home is touched

    // The address has three CRLF lines and the pasted text ends with CRLF, so the splitting rules
    // are tested on both.
    static HprimInput sample()
    {
        HprimInput in;
        in.patient.nomPrenom = QStringLiteral("MARTIN Élodie");
        in.patient.nom = QStringLiteral("MARTIN");
        in.patient.prenom = QStringLiteral("Élodie");
        in.patient.jour = QStringLiteral("7");
        in.patient.mois = QStringLiteral("11");
        in.patient.annee = QStringLiteral("1961");
        in.patient.ss = QStringLiteral("2611175123456");
        in.patient.adresse = QStringLiteral("12 rue des Lilas\r\n75011 PARIS\r\nBâtiment B");
        in.today = QDate(2006, 3, 5);
        in.senderAddress = QStringLiteral("j.dupont@medecin.fr");
        in.recipientAddress = QStringLiteral("Cardio.Lyon@hopital.fr");
        in.expediteur = QStringLiteral("Docteur Jean DUPONT");
        in.pasted = QStringLiteral("Doliprane 1000\r\n1 cp matin et soir\r\n");
        return in;
    }

private Q_SLOTS:
    void lines_followTheTable()
    {
        const QStringList expected{
            QString(),
            QStringLiteral("MARTIN"),
            QStringLiteral("Élodie"),
            QStringLiteral("12 rue des Lilas"),
            QString(),
            QStringLiteral("75011 PARIS"),
            QStringLiteral("7/11/1961"),
            QStringLiteral("2611175123456"),
            QString(),
            QStringLiteral("05/03/06"),
            QStringLiteral(".          J.DUPONT"),
            QStringLiteral(".          CARDIO.LYON"),
            QString(),
            QStringLiteral("Docteur Jean DUPONT- Généraliste"),
            QString(),
            QStringLiteral("75011 PARIS"),
            QString(),
            QStringLiteral("Doliprane 1000"),
            QStringLiteral("1 cp matin et soir"),
            QStringLiteral("****FIN****"),
            QStringLiteral("****FIN FICHIER****"),
        };
        QCOMPARE(hprimLines(sample()), expected);
    }

    void oneLineAddress_leavesLines6And16Empty()
    {
        HprimInput in = sample();
        in.patient.adresse = QStringLiteral("3 place du Marché");
        const QStringList lines = hprimLines(in);
        QCOMPARE(lines.at(3), QStringLiteral("3 place du Marché"));
        QCOMPARE(lines.at(5), QString());
        QCOMPARE(lines.at(15), QString());
    }

    // With no '@', including an empty address, only the prefix remains. "a@b@c" keeps what comes
    // before the first '@' ("A"), and the capitals follow Unicode ("élise" becomes "ÉLISE").
    void addressLines_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("line");
        QTest::newRow("no at-sign") << QStringLiteral("secretariat") << QStringLiteral(".          ");
        QTest::newRow("empty") << QString() << QStringLiteral(".          ");
        QTest::newRow("first at-sign") << QStringLiteral("a@b@c") << QStringLiteral(".          A");
        QTest::newRow("capitals") << QStringLiteral("élise.roy@x.fr")
                                  << QStringLiteral(".          ÉLISE.ROY");
    }
    void addressLines()
    {
        QFETCH(QString, address);
        QFETCH(QString, line);
        HprimInput in = sample();
        in.recipientAddress = address;
        // Index 11 is the recipient's line.
        QCOMPARE(hprimLines(in).at(11), line);
    }

    // Both CRLF and bare LF separate lines. A final break adds no empty line, an inner blank line
    // is kept, and an empty clipboard puts nothing before the two end markers.
    void pastedText_alwaysLeavesFinOnItsOwnLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("between");
        QTest::newRow("no final break")
            << QStringLiteral("Bilan\r\nNFS") << QStringList{u"Bilan"_s, u"NFS"_s};
        QTest::newRow("final break") << QStringLiteral("Bilan\r\nNFS\r\n")
                                     << QStringList{u"Bilan"_s, u"NFS"_s};
        QTest::newRow("LF from the X clipboard")
            << QStringLiteral("Bilan\nNFS\n") << QStringList{u"Bilan"_s, u"NFS"_s};
        QTest::newRow("blank line kept")
            << QStringLiteral("A\r\n\r\nB") << QStringList{u"A"_s, QString(), u"B"_s};
        QTest::newRow("empty clipboard") << QString() << QStringList{};
    }
    void pastedText_alwaysLeavesFinOnItsOwnLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QStringList, between);
        HprimInput in = sample();
        in.pasted = pasted;
        const QStringList lines = hprimLines(in);
        // The pasted text starts at index 17. For example, "Bilan\r\nNFS\r\n" gives "Bilan",
        // "NFS", "****FIN****", "****FIN FICHIER****".
        QCOMPARE(lines.mid(17), between + (QStringList{u"****FIN****"_s, u"****FIN FICHIER****"_s}));
    }

    // Day and month are zero-padded and the year keeps two digits, so 31 December 2031 gives
    // "31/12/31".
    void dateKeepsTwoYearDigits_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("line");
        QTest::newRow("2006") << QDate(2006, 3, 5) << QStringLiteral("05/03/06");
        QTest::newRow("2031") << QDate(2031, 12, 31) << QStringLiteral("31/12/31");
    }
    void dateKeepsTwoYearDigits()
    {
        QFETCH(QDate, today);
        QFETCH(QString, line);
        QCOMPARE(hprimDate(today), line);
    }

    // The text is appended to an empty memo, then again to the result. Splitting the memo gives
    // exactly two copies (2 × 21 lines), so no separator line is added between them. The memo
    // starts with '\n' because the first HPRIM line is empty and is kept even at the very start.
    void secondHprimText_isAppendedAfterTheFirst()
    {
        const QStringList one = hprimLines(sample());
        QString memo = appendedMemoText(QString(), one);
        memo = appendedMemoText(memo, one);
        QCOMPARE(praxo::platform::textLines(memo), one + one);
        QVERIFY(memo.startsWith(QLatin1Char('\n'))); // line 1 is empty
    }
};

// No widget is used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestHprimText)
#include "tst_hprimtext.moc"
