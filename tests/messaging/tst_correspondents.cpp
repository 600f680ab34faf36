// The correspondents file "hprim.ini": groups of four lines, sorted by name, rewritten whole.
#include "messaging/Correspondents.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QTest>

using namespace praxo;
using namespace praxo::messaging;
using namespace Qt::StringLiterals;

// Each test gets a new test::TemporaryHome from init, and cleanup destroys it, so a file written
// by one test does not reach the next.
class TestCorrespondents : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;

    static QString file() { return CorrespondentBook::defaultFile(); }
    // Truncate ensures no bytes from an earlier write remain. A failing QVERIFY here only returns
    // from this helper, but the failure is still recorded for the test.
    static void writeFile(const QByteArray &bytes)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns "<missing>" when the file cannot be opened, so a comparison with an empty QByteArray
    // can tell an existing zero-byte file from no file at all.
    static QByteArray readFile()
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Lists the nom of each row in the book's own order, so a test can check the sorting in a
    // single comparison.
    static QStringList names(const CorrespondentBook &book)
    {
        QStringList out;
        for (const Correspondent &c : book.rows())
            out << c.nom;
        return out;
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<test::TemporaryHome>(); }
    void cleanup() { m_home.reset(); }

    // The file does not exist yet on the first load, and it has zero bytes on the second. Both
    // give an empty message and no rows, and the same book can be loaded again.
    void load_emptyOrMissingFile_givesEmptyList()
    {
        CorrespondentBook book(file());
        QCOMPARE(book.load(), QString());
        QVERIFY(book.rows().isEmpty());
        writeFile({});
        QCOMPARE(book.load(), QString());
        QVERIFY(book.rows().isEmpty());
    }

    // The file has three groups of four CRLF lines, with é in UTF-8. The expected order is
    // bernard, émile, Zola, so the sort is not plain code-point order: that order would put 'Z'
    // before 'b' and 'é' after 'Z'. The émile group's two empty lines stay empty fields, so the
    // email does not move up into them.
    void load_sortsByNameAndKeepsEmptyFields()
    {
        writeFile("Zola Marc\r\n1 rue A\r\nCardiologue\r\nzola@x.fr\r\n"
                  "\xc3\xa9mile Roy\r\n\r\n\r\nroy@x.fr\r\n"
                  "bernard Luc\r\n2 rue B\r\nORL\r\nluc@x.fr\r\n");
        CorrespondentBook book(file());
        QCOMPARE(book.load(), QString());
        QCOMPARE(names(book), (QStringList{u"bernard Luc"_s, u"émile Roy"_s, u"Zola Marc"_s}));
        QCOMPARE(book.rows().at(1), (Correspondent{u"émile Roy"_s, QString(), QString(), u"roy@x.fr"_s}));
    }

    void load_readsAFileWrittenInTheWindowsCodePage()
    {
        // The literal is split after \xe9 because a C++ hex escape takes every following hex
        // digit, and \xe9d would be a single escape.
        writeFile("Dr L\xe9on B\xe9rard\r\nH\xf4pital\r\nP\xe9"
                  "diatre\r\nberard@x.fr\r\n");
        CorrespondentBook book(file());
        // The bytes \xe9 and \xf4 are not valid UTF-8. The expected "Léon", "Hôpital" and
        // "Pédiatre" show that load reads such a file as Windows-1252.
        QCOMPARE(book.load(), QString());
        QCOMPARE(book.rows().value(0),
                 (Correspondent{u"Dr Léon Bérard"_s, u"Hôpital"_s, u"Pédiatre"_s, u"berard@x.fr"_s}));
    }

    // After one full group come one or three leftover lines. The expected wording switches between
    // singular and plural with that count.
    void load_incompleteLastGroup_isIgnoredAndSaid_data()
    {
        QTest::addColumn<int>("extraLines");
        QTest::addColumn<QString>("said");
        QTest::newRow("one line") << 1 << u"sa dernière ligne ne forme pas"_s;
        QTest::newRow("three lines") << 3 << u"ses 3 dernières lignes ne forment pas"_s;
    }
    // Only the complete "Alpha" group is loaded. The message names hprim.ini and describes the
    // leftover lines, and load leaves the file byte for byte as it was.
    void load_incompleteLastGroup_isIgnoredAndSaid()
    {
        QFETCH(int, extraLines);
        QFETCH(QString, said);
        QByteArray bytes = "Alpha\r\nadr\r\nspe\r\na@x.fr\r\n";
        for (int i = 0; i < extraLines; ++i)
            bytes += "reste\r\n";
        writeFile(bytes);
        CorrespondentBook book(file());
        const QString message = book.load();
        QVERIFY2(message.contains(said), qPrintable(message));
        QVERIFY(message.contains(u"hprim.ini"_s));
        QCOMPARE(names(book), QStringList{u"Alpha"_s});
        QCOMPARE(readFile(), bytes); // left alone until the doctor changes the list
    }

    void add_keepsNameOrderAndRewritesWholeFile()
    {
        writeFile("Martin\r\na\r\nb\r\nm@x.fr\r\n");
        CorrespondentBook book(file());
        QCOMPARE(book.load(), QString());
        // add returns the index of the new row. Durand sorts before Martin, so it gets 0. The
        // second Martin goes after the existing Martin, at 2 among Durand, Martin, Martin.
        QCOMPARE(book.add({u"Durand"_s, u"adr"_s, u"spe"_s, u"d@x.fr"_s}), 0);
        QCOMPARE(book.add({u"Martin"_s, u"second"_s, u"spe"_s, u"m2@x.fr"_s}), 2); // after the same name
        QCOMPARE(book.save(), QString());
        // save writes every row again as four CRLF lines in sorted order, and a fresh load gives
        // back rows equal to those in memory.
        QCOMPARE(readFile(), QByteArray("Durand\r\nadr\r\nspe\r\nd@x.fr\r\n"
                                        "Martin\r\na\r\nb\r\nm@x.fr\r\n"
                                        "Martin\r\nsecond\r\nspe\r\nm2@x.fr\r\n"));
        CorrespondentBook again(file());
        QCOMPARE(again.load(), QString());
        QCOMPARE(again.rows(), book.rows());
    }

    // A CRLF inside the address is written as a single space ("1 rue X 75000 Paris"). Each group
    // therefore stays four lines long and the email is still read from the fourth line.
    void add_lineBreakInAField_cannotShiftTheGroups()
    {
        CorrespondentBook book(file());
        book.add({u"Durand"_s, u"1 rue X\r\n75000 Paris"_s, u"spe"_s, u"d@x.fr"_s});
        QCOMPARE(book.save(), QString());
        CorrespondentBook again(file());
        QCOMPARE(again.load(), QString());
        QCOMPARE(again.rows().value(0).adresse, u"1 rue X 75000 Paris"_s);
        QCOMPARE(again.rows().value(0).email, u"d@x.fr"_s);
    }

    // Removing the only row and saving leaves an existing zero-byte file rather than deleting it,
    // and that file loads without a message.
    void remove_lastOne_writesEmptyFile()
    {
        writeFile("Seul\r\na\r\nb\r\ns@x.fr\r\n");
        CorrespondentBook book(file());
        QCOMPARE(book.load(), QString());
        book.remove(0);
        QCOMPARE(book.save(), QString());
        QVERIFY(QFile::exists(file()));
        QCOMPARE(readFile(), QByteArray());
        QCOMPARE(CorrespondentBook(file()).load(), QString());
    }

    // The "absent" folder is never created, so save fails. It returns a message, and the added row
    // stays in memory.
    void save_failure_isSaidAndTheListKeepsTheChange()
    {
        const QString folder = m_home->practice() + u"/absent/hprim.ini"_s;
        CorrespondentBook book(folder);
        book.add({u"A"_s, {}, {}, u"a@x.fr"_s});
        const QString message = book.save();
        QVERIFY(message.contains(u"n'a pas pu être enregistré"_s));
        QCOMPARE(book.rows().size(), 1);
    }
};

// No widget is used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCorrespondents)
#include "tst_correspondents.moc"
