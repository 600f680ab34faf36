// The social-security key and what a number says against the patient's sex.
#include "patients/SocialSecurityNumber.h"

#include <QTest>

using namespace praxo;

// Pure checks on strings: the key of a thirteen-character number, and the list of problems found
// in a stored "number-key" text against the patient's sex.
class SocialSecurityNumberTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void key_data()
    {
        QTest::addColumn<QString>("thirteen");
        QTest::addColumn<int>("key");
        // The key is 97 minus the thirteen-digit number modulo 97, so the all-zero row gives 97 −
        // 0 = 97 and never 0.
        QTest::newRow("man born in Paris") << u"1480375011001"_qs << 43;
        QTest::newRow("woman") << u"2850699123123"_qs << 15;
        // The letters are accepted in either case, and only as A or B following a 2. Any other
        // letter or place makes the number unreadable, as notANumber checks.
        QTest::newRow("Corse-du-Sud 2A counts as 19") << u"269052A012345"_qs << 37;
        QTest::newRow("Haute-Corse 2B counts as 18") << u"185122B045678"_qs << 59;
        QTest::newRow("lower-case letter") << u"269052a012345"_qs << 37;
        QTest::newRow("temporary number, same rule") << u"7480375011001"_qs << 34;
        QTest::newRow("key of 97 minus 0 is 97") << u"0000000000000"_qs << 97;
    }
    void key()
    {
        QFETCH(QString, thirteen);
        QFETCH(int, key);
        // A number that can be read gives its key; one that cannot gives an empty optional rather
        // than a key.
        QCOMPARE(patients::socialSecurityKey(thirteen), std::optional<int>(key));
    }

    void notANumber_data()
    {
        QTest::addColumn<QString>("thirteen");
        QTest::newRow("twelve") << u"148037501100"_qs;
        QTest::newRow("letter elsewhere") << u"14803750110A1"_qs;
        QTest::newRow("A after a 3") << u"148033A011001"_qs;
        QTest::newRow("2C") << u"269052C012345"_qs;
    }
    void notANumber()
    {
        QFETCH(QString, thirteen);
        QVERIFY(!patients::socialSecurityKey(thirteen));
    }

    // Each row lists the expected sentences in order, by their first words. An empty list means
    // the stored value raises nothing.
    void problems_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sexe");
        QTest::addColumn<QStringList>("expected"); // the start of each sentence
        const QStringList none;
        const QStringList wrongKey{u"la clé"_qs};
        QTest::newRow("valid") << u"1480375011001-43"_qs << u"Masculin"_qs << none;
        // An empty box raises no problem at all.
        QTest::newRow("empty box") << QString() << u"Feminin"_qs << none;
        QTest::newRow("the demo's old key") << u"1480375011001-12"_qs << u"Masculin"_qs << wrongKey;
        QTest::newRow("mistyped digit") << u"1480375011002-43"_qs << u"Masculin"_qs << wrongKey;
        QTest::newRow("swapped digits") << u"1840375011001-43"_qs << u"Masculin"_qs << wrongKey;
        QTest::newRow("swapped key digits") << u"1480375011001-34"_qs << u"Masculin"_qs << wrongKey;
        QTest::newRow("2A valid") << u"269052A012345-37"_qs << u"Feminin"_qs << none;
        QTest::newRow("2B valid") << u"185122B045678-59"_qs << u"Masculin"_qs << none;
        QTest::newRow("2A with the key computed on 20")
            << u"269052A012345-10"_qs << u"Feminin"_qs << wrongKey;
        // A number beginning with 7 follows the same key rule but is not compared with the sex.
        QTest::newRow("temporary NIA valid, no sex compared")
            << u"7480375011001-34"_qs << u"Feminin"_qs << none;
        QTest::newRow("temporary NIA wrong key") << u"7480375011001-43"_qs << QString() << wrongKey;
        QTest::newRow("woman's number, man")
            << u"2850699123123-15"_qs << u"Masculin"_qs << QStringList{u"le numéro commence par 2"_qs};
        // Problems accumulate: a wrong key and a sex mismatch give two sentences, with the key one
        // first.
        QTest::newRow("man's number, woman, wrong key")
            << u"1480375011001-12"_qs << u"Feminin"_qs
            << QStringList{u"la clé"_qs, u"le numéro commence par 1"_qs};
        // Without a sex, only the key is checked.
        QTest::newRow("sex not given") << u"2850699123123-15"_qs << QString() << none;
        QTest::newRow("no key typed")
            << u"1480375011001"_qs << u"Masculin"_qs << QStringList{u"la clé n'est pas saisie"_qs};
        // A number typed with spaces and its key after a space, without the dash, raises nothing.
        QTest::newRow("typed whole with spaces") << u"1 48 03 75 011 001 43"_qs << u"Masculin"_qs << none;
        QTest::newRow("too short") << u"148037501-43"_qs << u"Masculin"_qs
                                   << QStringList{u"le numéro n'a pas treize"_qs};
        QTest::newRow("letter") << u"14803X5011001-43"_qs << u"Masculin"_qs
                                << QStringList{u"le numéro ne peut contenir"_qs};
        // A key with more than two digits is reported as a wrong key, not as an unreadable number.
        QTest::newRow("three-digit key") << u"1480375011001-430"_qs << u"Masculin"_qs << wrongKey;
    }
    void problems()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sexe);
        QFETCH(QStringList, expected);
        const QStringList got = patients::socialSecurityProblems(stored, sexe);
        // The count must match exactly, while each sentence is compared only by its start, so the
        // wording after that may change.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(got[i].startsWith(expected[i]), qPrintable(got[i]));
    }

    // For "…-12" on a man, the warning quotes the stored text and gives the key the number calls
    // for, 43.
    void warningNamesTheExpectedKey()
    {
        const QString stored = u"1480375011001-12"_qs;
        const QString text =
            patients::socialSecurityWarning(stored, patients::socialSecurityProblems(stored, u"Masculin"_qs));
        QVERIFY2(text.contains(u"clé attendue : 43"_qs), qPrintable(text));
        QVERIFY(text.startsWith(u"N°SS « 1480375011001-12 » à vérifier"_qs));
    }
};

QTEST_GUILESS_MAIN(SocialSecurityNumberTest)

#include "tst_socialsecuritynumber.moc"
