// --help and --version of the programs: in French, on a console without any display (a practice's
// administrator reads them over ssh), exit status 0, and unknown usage still refused.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Starts the built programs as child processes and checks their exit status, standard output and
// standard error.
class CommandLineTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 when the process did not finish in time or did not exit normally.
        int exitCode = -1;
        QString out, err;
    };

    // In `home` when given: the practice, the settings and the current folder all there.
    static Run run(const QString &program, const QStringList &args, const QString &home = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the display variables removed, a program that needed a graphical platform for
        // --help or --version would fail here.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // HOME, the practice folder, the settings and the working directory are all moved into the
        // temporary folder, so anything written by mistake lands there and shows up in the
        // emptiness check. PGPASSWORD is removed so no stored server password reaches the program.
        if (!home.isEmpty()) {
            env.insert(u"HOME"_qs, home);
            env.insert(u"PRAXO_HOME"_qs, home + u"/Praxo"_qs);
            env.insert(u"XDG_CONFIG_HOME"_qs, home + u"/config"_qs);
            env.remove(u"PGPASSWORD"_qs);
            p.setWorkingDirectory(home);
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PRAXO_BIN_DIR) + u'/' + program, args);
        // After a 60 s timeout the default Run is returned, and its exitCode of -1 fails every
        // exit-status check.
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    // Each row names a program, a help flag, and the strings its standard output must contain.
    void help_listsEveryOptionInFrench_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("mentions");
        const QStringList praxo32{u"Usage : praxo32"_qs,  u"--database"_qs,  u"--create-demo"_qs,
                                  u"--import-paradox"_qs, u"--code-page"_qs, u"--copy-database"_qs,
                                  u"--replace"_qs,        u"--version"_qs,   u"PRAXO_HOME"_qs};
        const QStringList drugdesk{u"Usage : drugdesk"_qs, u"--import-bdpm"_qs, u"--version"_qs,
                                   u"PRAXO_DRUGDB"_qs, u"PRAXO_DRUGDB_TVS"_qs};
        const QStringList vdlImport{u"Usage : vdl-import"_qs, u"--check"_qs, u"--version"_qs,
                                    u"PRAXO_DRUGDB"_qs, u"Code de sortie"_qs};
        QTest::newRow("praxo32 --help") << u"praxo32"_qs << u"--help"_qs << praxo32;
        QTest::newRow("praxo32 -h after another option")
            << u"praxo32"_qs << u"-h"_qs << praxo32; // with --database before it, below
        QTest::newRow("drugdesk --help") << u"drugdesk"_qs << u"--help"_qs << drugdesk;
        QTest::newRow("vdl-import --help") << u"vdl-import"_qs << u"--help"_qs << vdlImport;
    }
    void help_listsEveryOptionInFrench()
    {
        QFETCH(QString, program);
        QFETCH(QString, flag);
        QFETCH(QStringList, mentions);
        QStringList args{flag};
        // A database that cannot exist is placed before -h, so help must still win after another
        // option without anything being opened.
        if (flag == u"-h")
            args.prepend(u"--database=sqlite:/nonexistent/praxo.sqlite"_qs);
        const Run r = run(program, args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &m : mentions)
            QVERIFY2(r.out.contains(m), qPrintable(m + u" missing from:\n"_qs + r.out));
        // Help must go to standard output only.
        QVERIFY(r.err.isEmpty());
    }

    void version_printsTheProgramAndItsVersion_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *program : {"praxo32", "drugdesk", "vdl-import"})
            QTest::newRow(program) << QString::fromLatin1(program);
    }
    void version_printsTheProgramAndItsVersion()
    {
        QFETCH(QString, program);
        const Run r = run(program, {u"--version"_qs});
        QCOMPARE(r.exitCode, 0);
        // The whole output is compared: program name, a space, the build's version, a newline, and
        // nothing else.
        QCOMPARE(r.out, program + u' ' + QStringLiteral(PRAXO_VERSION) + u'\n');
    }

    // A database address read the wrong way used to start an empty practice in the current folder and say
    // "créée : 5 patients"; every one is refused by name, in French, and nothing is created.
    void badDatabaseUrl_isRefusedBeforeAnythingIsCreated_data()
    {
        // url is the address given to --database, copyTo is the --copy-database target, and said
        // is the expected reason, which is empty when the address should be accepted.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("copyTo");
        QTest::addColumn<QString>("said");
        // An empty copyTo selects the --create-demo path in the test.
        const QString none;
        QTest::newRow("empty") << u""_qs << none << u"Aucune base de données n'est donnée"_qs;
        QTest::newRow("blank") << u"  "_qs << none << u"Aucune base de données n'est donnée"_qs;
        QTest::newRow("unknown scheme")
            << u"mysql://praxo@serveur/cabinet"_qs << none << u"le type « mysql » n'est pas connu"_qs;
        QTest::newRow("file URL") << u"file:///tmp/praxo.sqlite"_qs << none << u"le type « file »"_qs;
        QTest::newRow("server without //")
            << u"postgresql:serveur/cabinet"_qs << none << u"commence par postgresql://"_qs;
        QTest::newRow("postgres: without //")
            << u"postgres:cabinet"_qs << none << u"commence par postgresql://"_qs;
        QTest::newRow("tilde") << u"sqlite:~/praxo.sqlite"_qs << none << u"le signe ~"_qs;
        QTest::newRow("relative") << u"sqlite:cabinet/praxo.sqlite"_qs << none << u"donné en entier"_qs;
        QTest::newRow("bare relative path") << u"praxo.sqlite"_qs << none << u"donné en entier"_qs;
        QTest::newRow("sqlite: alone") << u"sqlite:"_qs << none << u"aucun fichier"_qs;
        QTest::newRow("port 0") << u"postgresql://praxo@127.0.0.1:0/cabinet"_qs << none
                                << u"le port « 0 »"_qs;
        QTest::newRow("port 99999") << u"postgresql://praxo@127.0.0.1:99999/cabinet"_qs << none
                                    << u"le port « 99999 »"_qs;
        QTest::newRow("port not a number")
            << u"postgresql://praxo@127.0.0.1:cinq/cabinet"_qs << none << u"le port « cinq »"_qs;
        QTest::newRow("empty port") << u"postgresql://praxo@127.0.0.1:/cabinet"_qs << none
                                    << u"aucun port n'est donné"_qs;
        // In the copy rows the source is a full path in the temporary home, and the refused
        // address is the copy target.
        QTest::newRow("copy to an unknown scheme")
            << u"sqlite:HOME/praxo.sqlite"_qs << u"mysql://praxo@serveur/cabinet"_qs
            << u"le type « mysql »"_qs;
        QTest::newRow("copy to a relative file")
            << u"sqlite:HOME/praxo.sqlite"_qs << u"sqlite:copie.sqlite"_qs << u"donné en entier"_qs;
        // Accepted, then not reachable: the server's own refusal, not the address's.
        QTest::newRow("port 1 accepted")
            << u"postgresql://praxo@127.0.0.1:1/cabinet"_qs << u"sqlite:HOME/copie.sqlite"_qs << QString();
    }
    void badDatabaseUrl_isRefusedBeforeAnythingIsCreated()
    {
        QFETCH(QString, url);
        QFETCH(QString, copyTo);
        QFETCH(QString, said);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // "HOME" is replaced with the temporary folder, and rows without it are unchanged.
        url.replace(u"HOME"_qs, home.path());
        copyTo.replace(u"HOME"_qs, home.path());
        QStringList args{u"--database"_qs, url};
        if (copyTo.isEmpty())
            args << u"--create-demo"_qs << QStringLiteral(PRAXO_DEMO_DIR);
        else
            args << u"--copy-database"_qs << copyTo;
        const Run r = run(u"praxo32"_qs, args, home.path());
        // Every row must fail, whether the address is refused or, for port 1, the server cannot be
        // reached.
        QVERIFY2(r.exitCode != 0, qPrintable(r.out));
        if (said.isEmpty()) {
            // For the accepted address the failure comes later, so the refusal's closing sentence
            // must not appear.
            QVERIFY2(!r.out.contains(u"Rien n'a été créé ni modifié."_qs), qPrintable(r.out));
        } else {
            // A refused address gives exit status 2, the reason by name, and the closing sentence.
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.out.contains(said), qPrintable(r.out));
            QVERIFY2(r.out.contains(u"Rien n'a été créé ni modifié."_qs), qPrintable(r.out));
        }
        QVERIFY2(!r.out.contains(u"créée"_qs), qPrintable(r.out));
        QStringList created;
        // Walks every entry, hidden ones included, through all subfolders. Any file or folder left
        // in the temporary home means something was created.
        for (QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            created << it.next();
        QVERIFY2(created.isEmpty(), qPrintable(created.join(u'\n')));
    }

    void vdlImport_wrongUsageIsRefusedWithTheUsage()
    {
        // With no arguments: exit status 2, the usage on standard error, and nothing on standard
        // output.
        const Run r = run(u"vdl-import"_qs, {});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(u"Usage : vdl-import"_qs));
        QVERIFY(r.out.isEmpty());
    }
};

// The test runs without a GUI application, so it needs no display itself.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
