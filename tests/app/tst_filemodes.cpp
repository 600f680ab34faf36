// The practice is readable by its own account only: what the programs and their commands create, and the
// notice when an existing practice is open to other accounts.
#include "RecordingLauncher.h"
#include "TestEnvironment.h"
#include "app/MainProgram.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

using namespace praxo;

namespace {

// Reduces st_mode to its permission bits (the 07777 mask drops the file-type bits), so a private
// folder reads as 0700 and a private file as 0600. A path that cannot be stat'ed reads as 0, which
// matches neither expected mode, so openToOthers lists it too.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    // encodeName gives the path in the local file-name encoding, which matters here because the
    // practice holds names such as "médicaments".
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every folder under `root` (itself included) and every file, with a mode that lets anyone else in.
QStringList openToOthers(const QString &root)
{
    QStringList open;
    // The root must be exactly 0700. The mode is written in octal, so a root at 0755 is listed as
    // "<root> 755".
    if (modeOf(root) != 0700)
        open << root + QStringLiteral(" %1").arg(modeOf(root), 0, 8);
    // Hidden entries are walked too. NoDotAndDotDot keeps "." and ".." out, so the root and its
    // parent are not checked a second time as entries.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The match is exact, so a mode stricter than expected (a file at 0400, for example) is
        // listed as well as one that is open to others.
        const mode_t expected = it.fileInfo().isDir() ? 0700 : 0600;
        if (modeOf(path) != expected)
            open << path + QStringLiteral(" %1").arg(modeOf(path), 0, 8);
    }
    return open;
}

// The session's own mask lets others read: whatever is private is so because the program made it so.
struct SessionMask
{
    // umask returns the previous mask, which the destructor puts back even when a failed check
    // returns early from the test. The child processes that run() starts inherit the 022 mask.
    SessionMask() : old(::umask(022)) {}
    ~SessionMask() { ::umask(old); }
    mode_t old;
};

} // namespace

class FileModesTest : public QObject
{
    Q_OBJECT

    int run(const QString &program, const QStringList &args, const test::TemporaryHome &home)
    {
        // Starts one program with the test's folders in its environment and waits up to 120000 ms.
        // A timeout gives -1, which fails the caller's comparison with 0, and any non-zero exit
        // prints the program's output next to the failure.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRAXO_HOME"), home.practice());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
        // The drug database path lies inside the practice folder, so what the drug commands create
        // is walked by openToOthers along with the rest.
        env.insert(QStringLiteral("PRAXO_DRUGDB"),
                   home.practice() + QStringLiteral("/médicaments/drugs.sqlite"));
        // The offscreen platform lets the programs create their windows with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PRAXO_SPLASH_MS"), QStringLiteral("0"));
        env.insert(QStringLiteral("PRAXO_STARTUP_PROBE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        // On a timeout the child is not waited for here. The QProcess destructor kills it when p
        // goes out of scope.
        if (!p.waitForFinished(120000))
            return -1;
        if (p.exitCode() != 0)
            qWarning() << program << args << p.readAll() << p.readAllStandardError();
        return p.exitCode();
    }

private Q_SLOTS:
    void firstStartAndCommands_createNothingOthersCanRead()
    {
        test::TemporaryHome home;
        // Nothing exists yet: the programs create the practice and the settings folders.
        QVERIFY(QDir(home.practice()).removeRecursively() && QDir(home.config()).removeRecursively());
        // Set before the first program starts, so every run below inherits it.
        SessionMask mask;
        const QString bin = QStringLiteral(PRAXO_BIN_DIR);
        // With no arguments the program creates the practice. Checking that praxo.sqlite exists
        // afterwards shows that this first start got that far.
        QCOMPARE(run(bin + QStringLiteral("/praxo32"), {}, home), 0);
        QVERIFY(QFileInfo::exists(home.practice() + QStringLiteral("/praxo.sqlite")));
        QCOMPARE(run(bin + QStringLiteral("/praxo32"),
                     {QStringLiteral("--create-demo"), QStringLiteral(PRAXO_DEMO_DIR)}, home),
                 0);
        // The copy goes into a "copie" folder that does not exist yet, so the folder this command
        // creates is checked as well.
        QCOMPARE(run(bin + QStringLiteral("/praxo32"),
                     {QStringLiteral("--copy-database"),
                      QStringLiteral("sqlite:") + home.practice() + QStringLiteral("/copie/praxo.sqlite")},
                     home),
                 0);
        QCOMPARE(run(bin + QStringLiteral("/vdl-import"),
                     {QStringLiteral(PRAXO_BDPM_SAMPLE_DIR),
                      home.practice() + QStringLiteral("/tvs/drugs-tvs.sqlite")},
                     home),
                 0);
        QCOMPARE(run(bin + QStringLiteral("/drugdesk"),
                     {QStringLiteral("--import-bdpm"), QStringLiteral(PRAXO_BDPM_SAMPLE_DIR)}, home),
                 0);
        QVERIFY(QFileInfo::exists(home.practice() + QStringLiteral("/médicaments/drugs.sqlite")));
        QVERIFY(QFileInfo::exists(home.practice() + QStringLiteral("/Certif")));
        // The guide's pages share one stylesheet, copied with them.
        QVERIFY(QFileInfo::exists(home.practice() + QStringLiteral("/Help/aide.css")));

        // The settings folder is walked only if one of the programs created it.
        const QStringList open =
            openToOthers(home.practice()) +
            (QFileInfo::exists(home.config()) ? openToOthers(home.config()) : QStringList());
        // On failure, each offending path is printed with its octal mode, one per line.
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u'\n')));
    }

    void startNotice_namesWhatOthersCanRead_data()
    {
        QTest::addColumn<int>("homeMode"); // the folder the practice stands in
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("databaseMode");
        QTest::addColumn<QStringList>("named");
        // Each row gives octal modes for the home folder, the practice folder, and the database
        // with its -wal and -shm files, plus the phrases the single notice must contain. An empty
        // list means no notice at all.
        QTest::newRow("private") << 0755 << 0700 << 0600 << QStringList();
        QTest::newRow("folder open") << 0755 << 0755 << 0600
                                     << QStringList{u"le dossier du cabinet"_qs, u"chmod -R go-rwx '"_qs};
        QTest::newRow("both open") << 0755 << 0755 << 0644
                                   << QStringList{u"le dossier du cabinet"_qs, u"la base de données"_qs};
        // Group bits alone count as open. 0750 and 0640 are named by their modes in the notice.
        QTest::newRow("group only") << 0755 << 0750 << 0640
                                    << QStringList{u"droits 750"_qs, u"droits 640"_qs};
        // Others cannot get through to what a closed folder holds, whatever its modes.
        QTest::newRow("database open inside a closed folder") << 0755 << 0700 << 0644 << QStringList();
        QTest::newRow("inside a home closed to others") << 0700 << 0755 << 0644 << QStringList();
    }
    void startNotice_namesWhatOthersCanRead()
    {
        QFETCH(int, homeMode);
        QFETCH(int, folderMode);
        QFETCH(int, databaseMode);
        QFETCH(QStringList, named);
        test::TemporaryHome home;
        QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), mode_t(homeMode)) == 0);
        platform::ScriptedPrompter prompter;
        platform::SystemClock clock;
        test::RecordingLauncher launcher;
        const QString database = home.practice() + QStringLiteral("/praxo.sqlite");
        app::MainProgram program(QStringLiteral("sqlite:") + database,
                                 app::Services{&prompter, &clock, &launcher});
        // The practice folder and the database files get their modes only after the program has
        // opened them. The notice therefore judges the modes as they stand now, not those the
        // program gave at creation.
        QVERIFY(::chmod(QFile::encodeName(home.practice()).constData(), mode_t(folderMode)) == 0);
        // The loop requires the -wal and -shm files to exist once the program has opened the
        // database. A missing one makes chmod fail.
        for (const QString &file : {database, database + u"-wal"_qs, database + u"-shm"_qs})
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(databaseMode)) == 0);

        program.tellStartNotices();
        const QStringList notices = prompter.notices();
        if (named.isEmpty()) {
            QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'\n')));
        } else {
            // Everything that is open is named in one notice, not one notice per path.
            QCOMPARE(notices.size(), 1);
            for (const QString &part : named)
                QVERIFY2(notices.first().contains(part), qPrintable(notices.first()));
            QVERIFY(notices.first().contains(u"lus par d'autres comptes de cet ordinateur"_qs));
        }
        // The doctor is told; the modes are the practice's to change.
        QCOMPARE(int(modeOf(home.practice())), folderMode);
        // Reading the modes again shows the notice left both the folder and the database as the
        // row set them.
        QCOMPARE(int(modeOf(database)), databaseMode);
    }
};

QTEST_MAIN(FileModesTest)
#include "tst_filemodes.moc"
