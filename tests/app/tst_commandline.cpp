// --help and --version of the programs: in French, on a console without any display (a practice's
// administrator reads them over ssh), exit status 0, and unknown usage still refused.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class CommandLineTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        int exitCode = -1;
        QString out, err;
    };

    static Run run(const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PRAXO_BIN_DIR) + u'/' + program, args);
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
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
        if (flag == u"-h")
            args.prepend(u"--database=sqlite:/nonexistent/praxo.sqlite"_qs);
        const Run r = run(program, args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &m : mentions)
            QVERIFY2(r.out.contains(m), qPrintable(m + u" missing from:\n"_qs + r.out));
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
        QCOMPARE(r.out, program + u' ' + QStringLiteral(PRAXO_VERSION) + u'\n');
    }

    void vdlImport_wrongUsageIsRefusedWithTheUsage()
    {
        const Run r = run(u"vdl-import"_qs, {});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(u"Usage : vdl-import"_qs));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
