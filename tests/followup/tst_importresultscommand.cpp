// `praxo32 --import-results FOLDER` as the practice runs it: the real program on the demo practice and the
// sample result files, on SQLite and on PostgreSQL.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace praxo;

namespace {

// Outcome of one program run: status stays -1 when the process timed out or did not exit normally,
// otherwise it is the exit code; out holds standard output and error together.
struct Run
{
    int status = -1;
    QString out;
};

} // namespace

class ImportResultsCommandTest : public QObject
{
    Q_OBJECT

    Run praxo32(const test::TemporaryHome &home, const QStringList &args)
    {
        // Starts the built program with its practice folder and XDG_CONFIG_HOME pointing into the
        // temporary home, so each run uses this test's folders instead of the user's.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRAXO_HOME"), home.practice());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
        p.setProcessEnvironment(env);
        // Merged channels make readAll return both streams in the order they were written.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(PRAXO_BIN_DIR "/praxo32"), args);
        Run r;
        // The wait is capped at 120000 ms, two minutes; on timeout the default Run, status -1 with
        // no output, is returned.
        if (!p.waitForFinished(120000))
            return r;
        // A crash gives an exit status other than NormalExit, mapped to -1 so that it cannot pass
        // for exit code 0.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }

    // Plain files only, sorted by name, so folder contents compare as stable lists.
    static QStringList files(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void importsTheSamples_thenSkipsWhatWasFiled_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("SQLite") << int(data::Engine::SQLite);
        QTest::newRow("PostgreSQL") << int(data::Engine::PostgreSQL);
    }

    // On one engine: creates the demo practice, copies every sample file into an inbox with an
    // accented name, imports, checks the printed summary and where each file ended up, then drops
    // one filed file back in and imports a second time.
    void importsTheSamples_thenSkipsWhatWasFiled()
    {
        QFETCH(int, engine);
        // The PostgreSQL row is skipped when no administration URL for a test server is set.
        if (engine == int(data::Engine::PostgreSQL) && test::postgresAdminUrl().isEmpty())
            QSKIP("no PostgreSQL test server");
        test::TemporaryHome home;
        const QString url =
            test::freshDatabaseUrl(data::Engine(engine), home.path(), QStringLiteral("praxo_import_results"));
        // The demo practice must be created with exit status 0 before any import is tried.
        QCOMPARE(praxo32(home, {u"--database"_qs, url, u"--create-demo"_qs, QStringLiteral(PRAXO_DEMO_DIR)})
                     .status,
                 0);
        const QString inbox = home.path() + u"/résultats reçus"_qs;
        QVERIFY(QDir().mkpath(inbox));
        for (const QString &name : files(QStringLiteral(PRAXO_SAMPLES_DIR)))
            QVERIFY(QFile::copy(QStringLiteral(PRAXO_SAMPLES_DIR "/") + name, inbox + u'/' + name));

        // Expected first run: five reports filed from four files, since one file holds two
        // reports; one report waits for the doctor and one file is refused. Only the four filed
        // files move to "archivés", the waiting and refused ones stay, giving 4 and 2 in the count
        // line.
        Run first = praxo32(home, {u"--database"_qs, url, u"--import-results"_qs, inbox});
        // A file refused makes the status 1, so that a script notices.
        QCOMPARE(first.status, 1);
        QVERIFY2(first.out.contains(u"Classés (5) :\n"_qs), qPrintable(first.out));
        // Windows-1252 with two reports, a two-digit birth year, UTF-8 with a name in other letter case.
        QVERIFY2(
            first.out.contains(
                u"→ DUPONT Jean, né(e) le 12/03/1948, dossier n° 1 ; séries : Glycémies, Hb, GB, "
                u"Chol, HbA1c, Créatinine, Clearance\n    Hors limites : Glycémie à jeun 1,32 g/l H (0,70 - "
                u"1,10) ; Hémoglobine 11,2 g/dl L (13,0 - 17,0)"_qs),
            qPrintable(first.out));
        QVERIFY2(first.out.contains(
                     u"MARTIN Émilie, né(e) le 05/11/85 ; prélèvement du 14/03/2025, LABORATOIRE DES "
                     u"LILAS → MARTIN Émilie, né(e) le 05/11/1985, dossier n° 2"_qs),
                 qPrintable(first.out));
        QVERIFY2(first.out.contains(
                     u"Lefevre noel, né(e) le 30/12/1939 ; prélèvement du 18/03/2025, LABORATOIRE DES "
                     u"LILAS → LEFÈVRE Noël, né(e) le 30/12/1939, dossier n° 5"_qs),
                 qPrintable(first.out));
        // HPRIM Santé, a provisional result then its final one; HL7 with LOINC codes.
        QVERIFY2(
            first.out.contains(
                u"  CR-20250320-VIEUXPORT.hps : PETIT Zoé, né(e) le 01/01/1972 ; prélèvement du 20/03/2025, "
                u"LABORATOIRE DU VIEUX PORT → PETIT Zoé, né(e) le 01/01/1972, dossier n° 4 ; séries : HbA1c, "
                u"Glycémies, Créatinine\n"_qs),
            qPrintable(first.out));
        QVERIFY2(first.out.contains(u"    Glycémie à jeun : résultat provisoire, le résultat définitif est "
                                    u"reporté dans la série Glycémies\n"_qs),
                 qPrintable(first.out));
        QVERIFY2(
            first.out.contains(
                u"  CR-20250320-GARONNE.hl7 : BERNARD Louis, né(e) le 23/07/2015 ; prélèvement du "
                u"20/03/2025, "
                u"LABORATOIRE DE LA GARONNE → BERNARD Louis, né(e) le 23/07/2015, dossier n° 3 ; séries : "
                u"Hb, "
                u"GB, Ferritine\n    Hors limites : Hémoglobine 10,9 g/dL L (11,5 - 15,5) ; Ferritine 9 µg/L L (15 - 120)\n"_qs),
            qPrintable(first.out));
        QVERIFY2(first.out.contains(u"En attente du médecin (1) :\n  CR-20250319-LILAS.hpr : DURAND Paul"_qs),
                 qPrintable(first.out));
        QVERIFY2(first.out.contains(u"Refusés (1) :\n  CR-illisible.hpr, ligne 1 : en-tête incomplet"_qs),
                 qPrintable(first.out));
        QVERIFY2(
            first.out.contains(u"Fichiers rangés dans « archivés » : 4 ; restés dans le dossier : 2\n"_qs),
            qPrintable(first.out));
        QCOMPARE(files(inbox), (QStringList{u"CR-20250319-LILAS.hpr"_qs, u"CR-illisible.hpr"_qs}));
        QCOMPARE(files(inbox + u"/archivés"_qs),
                 (QStringList{u"CR-20250314-LILAS.hpr"_qs, u"CR-20250318-NORD.hpr"_qs,
                              u"CR-20250320-GARONNE.hl7"_qs, u"CR-20250320-VIEUXPORT.hps"_qs}));

        // The laboratory sends the same file again (or a run stopped before moving it): nothing is filed
        // twice.
        QVERIFY(
            QFile::copy(inbox + u"/archivés/CR-20250318-NORD.hpr"_qs, inbox + u"/CR-20250318-NORD.hpr"_qs));
        // Second run: status is again 1 because the refused file is still in the inbox. The resent
        // file is recognised as already filed in record 5 and nothing is filed, yet it is still
        // archived, under a "(2)" name beside the first copy.
        Run second = praxo32(home, {u"--database"_qs, url, u"--import-results"_qs, inbox});
        QCOMPARE(second.status, 1);
        QVERIFY2(!second.out.contains(u"Classés ("_qs), qPrintable(second.out));
        QVERIFY2(second.out.contains(u"Déjà classés (1) :\n  CR-20250318-NORD.hpr : Lefevre noel"_qs),
                 qPrintable(second.out));
        QVERIFY2(second.out.contains(u"dans le dossier n° 5, ignoré\n"_qs), qPrintable(second.out));
        QCOMPARE(files(inbox + u"/archivés"_qs),
                 (QStringList{u"CR-20250314-LILAS.hpr"_qs, u"CR-20250318-NORD (2).hpr"_qs,
                              u"CR-20250318-NORD.hpr"_qs, u"CR-20250320-GARONNE.hl7"_qs,
                              u"CR-20250320-VIEUXPORT.hps"_qs}));
    }

    // A folder that does not exist is reported in the output, gives status 1 and files nothing.
    void folderMissing_saidAndNothingFiled()
    {
        test::TemporaryHome home;
        const QString url =
            test::freshDatabaseUrl(data::Engine::SQLite, home.path(), QStringLiteral("praxo"));
        const Run r =
            praxo32(home, {u"--database"_qs, url, u"--import-results"_qs, home.path() + u"/nulle part"_qs});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.contains(u"n'existe pas.\nAucun compte rendu n'a été classé.\n"_qs),
                 qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(ImportResultsCommandTest)
#include "tst_importresultscommand.moc"
