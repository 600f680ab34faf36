// Sent letters filed by patient and date, and the pattern that lists a patient's documents.
#include "messaging/DocumentFolders.h"
#include "messaging/SentLetters.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace praxo::messaging;
using namespace Qt::StringLiterals;

class TestSentLetters : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home; // nothing of the real home is touched

    // Builds a patient whose nomPrenom is nom, one space, then prenom; names() overwrites
    // nomPrenom afterwards so that an Encrypted row can carry a composed name that differs from
    // the two parts.
    static PatientInfo patient(const QString &nom, const QString &prenom)
    {
        PatientInfo p;
        p.nom = nom;
        p.prenom = prenom;
        p.nomPrenom = nom + u' ' + prenom;
        return p;
    }

private Q_SLOTS:
    // Every row pairs a sending kind and the three name fields with the file name expected for 5
    // March 2006, which is written "5 3 2006" with no zero padding. Clear rows build the name from
    // nom and prenom, so their "ignored" nomPrenom never shows. Encrypted rows take nomPrenom as
    // it is.
    void names_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prenom");
        QTest::addColumn<QString>("nomPrenom");
        QTest::addColumn<QString>("name");
        QTest::newRow("clear") << int(Sending::Clear) << u"MARTIN"_s << u"Élodie"_s << u"ignored"_s
                               << u"MARTIN Élodie-en date du 5 3 2006.txt"_s;
        QTest::newRow("encrypted uses NomPrénom")
            << int(Sending::Encrypted) << u"x"_s << u"y"_s << u"MARTIN Élodie"_s
            << u"MARTIN Élodie-en date du 5 3 2006.txt"_s;
        // Slashes and backslashes become underscores, and a leading dot does too: "../../etc"
        // gives ".._.._etc" once the slashes are replaced, then "_._.._etc" once the first
        // character is replaced. No part of the name can then climb out of the folder.
        QTest::newRow("separators") << int(Sending::Clear) << u"../../etc"_s << u"a\\b"_s << QString()
                                    << u"_._.._etc a_b-en date du 5 3 2006.txt"_s;
        // Only the first dot is replaced, so ".." gives "_.". The result is not a hidden file, and
        // it is not a parent reference either.
        QTest::newRow("leading dot would hide it") << int(Sending::Encrypted) << QString() << QString()
                                                   << u".."_s << u"_.-en date du 5 3 2006.txt"_s;
        // Newline and tab are replaced by underscores, like the path separators.
        QTest::newRow("control characters") << int(Sending::Clear) << u"A\nB"_s << u"C\tD"_s << QString()
                                            << u"A_B C_D-en date du 5 3 2006.txt"_s;
    }
    void names()
    {
        QFETCH(int, kind);
        QFETCH(QString, nom);
        QFETCH(QString, prenom);
        QFETCH(QString, nomPrenom);
        QFETCH(QString, name);
        PatientInfo p = patient(nom, prenom);
        p.nomPrenom = nomPrenom;
        // The column holds an int, so the kind is cast back to Sending before the call.
        QCOMPARE(sentLetterName(Sending(kind), p, QDate(2006, 3, 5)), name);
    }

    // The escaping name must land directly in the given folder. Nothing may appear in the folder
    // above it.
    void patientNamedWithParentFolder_isFiledInsideTheFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(u"courrier envoyé"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString name =
            sentLetterName(Sending::Clear, patient(u"../../dehors"_s, u"x"_s), QDate(2006, 3, 5));
        // FiledLetter carries the written path and a French error text, and the error is empty on
        // success.
        const FiledLetter filed = fileSentLetter(folder, name, {u"texte"_s});
        QCOMPARE(filed.error, QString());
        QCOMPARE(QFileInfo(filed.path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
        // The root holds only the subfolder, so an empty file list proves the letter did not
        // escape upward.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList{});
    }

    void secondSendingSameDay_keepsBothAndBothAreListed()
    {
        QTemporaryDir root;
        const PatientInfo p = patient(u"MARTIN"_s, u"Élodie"_s);
        const QString name = sentLetterName(Sending::Clear, p, QDate(2006, 3, 5));
        // This write has two body lines, so the later read can show how lines end and how they are
        // encoded.
        const FiledLetter first = fileSentLetter(root.path(), name, {u"premier"_s, u"é"_s});
        const FiledLetter second = fileSentLetter(root.path(), name, {u"second"_s});
        const FiledLetter third = fileSentLetter(root.path(), name, {u"troisième"_s});
        QCOMPARE(first.error + second.error + third.error, QString());
        // A repeat of the same name is not overwritten. It gets " (2)", then " (3)", inserted
        // before ".txt".
        QCOMPARE(QFileInfo(second.path).fileName(), u"MARTIN Élodie-en date du 5 3 2006 (2).txt"_s);
        QCOMPARE(QFileInfo(third.path).fileName(), u"MARTIN Élodie-en date du 5 3 2006 (3).txt"_s);
        QFile f(first.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every line, the last one included, ends with CRLF, and the bytes are UTF-8: "é" is
        // stored as two bytes.
        QCOMPARE(f.readAll(), u"premier\r\né\r\n"_s.toUtf8());
        // The numbered copies still match the patient's pattern, because the " (n)" suffix comes
        // after the dash the pattern requires.
        for (const QString &file : QDir(root.path()).entryList(QDir::Files))
            QVERIFY2(matchesDocumentPattern(file, p.nomPrenom), qPrintable(file));
    }

    // A folder that does not exist is not created along the way. The result has no path and
    // carries the French failure text.
    void missingFolder_saysSo()
    {
        QTemporaryDir root;
        const FiledLetter filed =
            fileSentLetter(root.filePath(u"absent"_s), u"X-en date du 1 1 2006.txt"_s, {u"a"_s});
        QVERIFY(filed.path.isEmpty());
        QVERIFY(filed.error.contains(u"n'a pas pu être classé"_s));
    }

    // The rows show three rules. Matching ignores case ("other case"), "*.*" does not need a dot
    // in the file name ("no extension"), and the dash right after the name is required ("no
    // dash").
    void pattern_data()
    {
        QTest::addColumn<QString>("nomPrenom");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("listed");
        QTest::newRow("own letter") << u"MARTIN Élodie"_s << u"MARTIN Élodie-en date du 5 3 2006.txt"_s
                                    << true;
        QTest::newRow("no extension, as *.* allowed")
            << u"MARTIN Élodie"_s << u"MARTIN Élodie-scanner"_s << true;
        QTest::newRow("other case") << u"MARTIN Élodie"_s << u"martin élodie-bilan.pdf"_s << true;
        QTest::newRow("no dash") << u"MARTIN Élodie"_s << u"MARTIN Élodie.txt"_s << false;
        QTest::newRow("longer name") << u"MARTIN Élodie"_s << u"MARTIN Élodie-Anne-x.txt"_s << true;
        // An empty name leaves the pattern "-*.*", which lists only files whose name starts with a
        // dash.
        QTest::newRow("empty name lists dash files") << QString() << u"-x.txt"_s << true;
        QTest::newRow("empty name, other file") << QString() << u"MARTIN-x.txt"_s << false;
        // "A/B" lists "A_B-…", so the name in the pattern goes through the same character
        // replacement as sentLetterName.
        QTest::newRow("filed under the safe name") << u"A/B"_s << u"A_B-en date du 5 3 2006.txt"_s << true;
    }
    void pattern()
    {
        QFETCH(QString, nomPrenom);
        QFETCH(QString, fileName);
        QFETCH(bool, listed);
        QCOMPARE(matchesDocumentPattern(fileName, nomPrenom), listed);
    }

    // The pattern text is the name followed by "-*.*", and an empty name leaves just "-*.*".
    void patternText()
    {
        QCOMPARE(documentPattern(u"MARTIN Élodie"_s), u"MARTIN Élodie-*.*"_s);
        QCOMPARE(documentPattern(QString()), u"-*.*"_s);
    }
};

QTEST_GUILESS_MAIN(TestSentLetters)
#include "tst_sentletters.moc"
