// Encryption through the shipped dllapi.so: files, timers, messages, and a result gpg decrypts.
#include "encoding/Win1252.h"
#include "messaging/Apicrypt.h"
#include "messaging/HprimText.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include "MessagingFixtures.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace praxo;
using namespace praxo::messaging;
using namespace Qt::StringLiterals;

namespace {

// The result includes the setuid, setgid and sticky bits. A failed stat gives mode_t(-1), which
// never equals a real mode, so a missing file fails any mode comparison.
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Exact numeric modes such as 0757 are set with chmod directly. The result is true only when chmod
// succeeds.
bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestApicrypt : public QObject
{
    Q_OBJECT

    test::GpgTestHome m_gpg;
    // Both keys are exported once in initTestCase, then written into each test's practice folder
    // by installKeys().
    QByteArray m_publicKey;
    QByteArray m_otherKey;
    // The home is recreated in init() and dropped in cleanup(), so each test starts with an empty
    // practice folder.
    std::unique_ptr<test::TemporaryHome> m_home;
    platform::ScriptedPrompter m_prompter;
    // The bridge reads time from this clock and only set() moves it, so the 30-second limit is
    // tested without really waiting.
    platform::FixedClock m_clock{QDateTime(QDate(2006, 3, 5), QTime(10, 30))};
    // The bridge reads this through the lambda at the moment it asks, so its value at that time is
    // what counts.
    QString m_user;

    QString folder() const { return m_home->practice(); }
    std::unique_ptr<ApicryptBridge> bridge()
    {
        // Each call builds a fresh bridge on this test's practice folder, with the scripted
        // prompter and the fixed clock.
        return std::make_unique<ApicryptBridge>(
            folder(), [this] { return m_user; }, m_prompter, m_clock);
    }
    void installLibrary(const char *from = PRAXO_DLLAPI)
    {
        // A failing QVERIFY returns only from this helper, so the calling test goes on after the
        // failure has been recorded.
        QVERIFY(test::installDllapi(QString::fromUtf8(from), folder()));
    }
    void installKeys()
    {
        QVERIFY(QDir().mkpath(folder() + u"/clefs"_s));
        // A text file that is not a key sits in the keys folder beside the two armoured public
        // keys.
        for (const auto &[name, bytes] :
             {std::pair{u"dupont.asc"_s, m_publicKey}, std::pair{u"autre.asc"_s, m_otherKey},
              std::pair{u"lisez-moi.txt"_s, QByteArray("pas une clé")}}) {
            QFile f(folder() + u"/clefs/"_s + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both keys are made in the one GnuPG home, once for the whole run; init() does not make
        // them again.
        for (const QString &uid : {u"Jean Dupont <jean.dupont@medecin.apicrypt.org>"_s,
                                   u"Paul Autre <paul.autre@medecin.apicrypt.org>"_s}) {
            const QString error = m_gpg.generateKey(uid);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        m_publicKey = m_gpg.exportPublicKey(u"jean.dupont@medecin.apicrypt.org"_s);
        m_otherKey = m_gpg.exportPublicKey(u"paul.autre@medecin.apicrypt.org"_s);
        // Only the first export is checked for the armour header.
        QVERIFY(m_publicKey.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    }
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        QVERIFY(QDir().mkpath(folder()));
        // The practice folder is made writable by its owner alone. Each refusal row then changes
        // exactly one thing on top of that.
        QVERIFY(changeMode(folder(), 0700));
        m_prompter.clear();
        m_user = u"jean.dupont"_s;
        // The clock is reset because silentLibrary_waitEndsAfterThirtySeconds moves it forward.
        m_clock.set(QDateTime(QDate(2006, 3, 5), QTime(10, 30)));
    }
    void cleanup() { m_home.reset(); }

    void encryptedText_decryptsToTheClearText_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("charset");
        // The first row has an empty first line and an end marker, expected in windows-1252. The
        // second gives the user in capitals and a Greek letter that windows-1252 lacks, so the
        // clear file is expected as UTF-8.
        QTest::newRow("French text") << u"jean.dupont"_s
                                     << QStringList{QString(), u"MARTIN"_s, u"Élodie"_s,
                                                    u"****FIN FICHIER****"_s}
                                     << QByteArray("windows-1252");
        QTest::newRow("user in capitals, text beyond the code page")
            << u"Jean.Dupont"_s << QStringList{u"β-bloquant"_s} << QByteArray("utf-8");
    }
    void encryptedText_decryptsToTheClearText()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, charset);
        installLibrary();
        installKeys();
        m_user = user;
        auto b = bridge();
        QSignalSpy arrived(b.get(), &ApicryptBridge::encryptedTextArrived);
        // A nonzero generation means the work started. timer2 is expected to be active right after
        // start().
        const quint64 generation = b->start(lines);
        QVERIFY(generation != 0);
        QVERIFY(b->timer2().isActive());
        // The clear letter is this account's alone while it is on disk.
        QCOMPARE(modeOf(b->clearFile()), mode_t(0600));
        QFile clear(b->clearFile());
        QVERIFY(clear.open(QIODevice::ReadOnly));
        const QByteArray clearBytes = clear.readAll();
        // The expected bytes are the lines joined by crlfText(), encoded as the row's charset
        // says.
        const QString clearText = crlfText(lines);
        QCOMPARE(clearBytes, charset == "utf-8" ? clearText.toUtf8() : encoding::toWin1252(clearText));

        // Up to a minute is allowed for the real library to produce its result.
        QVERIFY(arrived.wait(60000));
        QVERIFY(!b->isRunning());
        // The signal carries the generation that start() returned, followed by the armoured text.
        QCOMPARE(arrived.first().first().toULongLong(), generation);
        const QString armoured = arrived.first().at(1).toString();
        QVERIFY(armoured.startsWith(u"-----BEGIN PGP MESSAGE-----\n"_s));
        QString error;
        // gpg must give back exactly the bytes of the clear file, encoding included.
        QCOMPARE(m_gpg.decrypt(armoured.toLatin1(), &error), clearBytes);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_prompter.asked().isEmpty());
        // Once read, neither the clear letter nor its encryption stays behind.
        QCOMPARE(QDir(folder()).entryList({u"cryptage*"_s}, QDir::Files), QStringList{});
    }

    void withoutLibrary_saysSoAndWritesNothing()
    {
        installKeys();
        auto b = bridge();
        // A missing library is refused inside start() itself: generation 0, no clear file, and one
        // notice.
        QCOMPARE(b->start({u"texte"_s}), quint64(0));
        QVERIFY(!QFile::exists(b->clearFile()));
        QVERIFY(!b->isRunning());
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"dllapi.so » est absente"_s));
        QVERIFY(m_prompter.notices().first().contains(u"rien n'a été envoyé"_s));
    }

    void untrustedLibrary_isRefusedBeforeTheLetterIsWritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        QTest::newRow("file writable by the group") << u"file g+w"_s << u"chmod go-w"_s;
        QTest::newRow("file writable by others") << u"file o+w"_s << u"chmod go-w"_s;
        QTest::newRow("folder writable by the group") << u"folder g+w"_s << u"le dossier"_s;
        QTest::newRow("link to a library in a folder others can write") << u"link"_s << u"le dossier"_s;
        QTest::newRow("file of another user") << u"owner"_s << u"appartient à un autre utilisateur"_s;
    }
    void untrustedLibrary_isRefusedBeforeTheLetterIsWritten()
    {
        QFETCH(QString, change);
        QFETCH(QString, said);
        installKeys();
        const QString library = folder() + u"/dllapi.so"_s;
        // For the link row, a copy sits in a world-writable folder outside the practice folder and
        // dllapi.so links to it. The file's own modes stay as copied, so only the target's folder
        // differs.
        if (change == u"link") {
            const QString shared = m_home->path() + u"/partage"_s;
            QVERIFY(QDir().mkpath(shared));
            QVERIFY(QFile::copy(QStringLiteral(PRAXO_DLLAPI), shared + u"/dllapi.so"_s));
            QVERIFY(changeMode(shared, 0777));
            QVERIFY(QFile::link(shared + u"/dllapi.so"_s, library));
        } else {
            // A file of its own here: its modes and owner are what the row changes.
            QVERIFY(QFile::copy(QStringLiteral(PRAXO_DLLAPI), library));
        }
        // 0775 adds group write to the file, 0757 adds write for others, and 0770 gives the group
        // write on the practice folder.
        if (change == u"file g+w")
            QVERIFY(changeMode(library, 0775));
        if (change == u"file o+w")
            QVERIFY(changeMode(library, 0757));
        if (change == u"folder g+w")
            QVERIFY(changeMode(folder(), 0770));
        if (change == u"owner") {
            // Changing a file's owner needs root, so without it the row is skipped.
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QVERIFY(::chown(QFile::encodeName(library).constData(), 65534, 65534) == 0);
        }
        auto b = bridge();
        // Every row must be refused within start(): 0 is returned, no clear letter is written, and
        // exactly one notice names the library.
        QCOMPARE(b->start({u"lettre en clair"_s}), quint64(0));
        QVERIFY(!QFile::exists(b->clearFile()));
        QVERIFY(!b->isRunning());
        QCOMPARE(m_prompter.notices().size(), 1);
        const QString notice = m_prompter.notices().first();
        QVERIFY2(notice.startsWith(u"La bibliothèque « "_s) && notice.contains(u"n'a pas été chargée"_s),
                 qPrintable(notice));
        QVERIFY2(notice.contains(said), qPrintable(notice));
    }

    void withoutKeysFolder_saysSoOnceAndEnds()
    {
        installLibrary();
        auto b = bridge();
        QSignalSpy failed(b.get(), &ApicryptBridge::encryptionFailed);
        // A missing keys folder is not caught by start(). It returns a generation, and
        // encryptionFailed later carries that same value.
        const quint64 generation = b->start({u"texte"_s});
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().first().toULongLong(), generation);
        // The extra wait lets any second notice appear, so the comparison proves the notice is
        // given only once.
        QTest::qWait(300);
        QCOMPARE(m_prompter.notices(), QStringList{u"Le répertoire <Clefs> d'Apicrypt n'existe pas"_s});
        QVERIFY(!b->isRunning());
        QVERIFY(!QFile::exists(b->clearFile()));
    }

    void withoutUser_saysSoAndEnds()
    {
        installLibrary();
        installKeys();
        m_user.clear();
        auto b = bridge();
        QSignalSpy failed(b.get(), &ApicryptBridge::encryptionFailed);
        // A missing user is likewise accepted by start() and reported later through
        // encryptionFailed.
        QVERIFY(b->start({u"texte"_s}) != 0);
        QVERIFY(failed.wait(5000));
        QCOMPARE(m_prompter.notices(), QStringList{u"Il n'y a pas d'utilisateur enregistré pour Apicrypt"_s});
        QVERIFY(!b->isRunning());
        QVERIFY(!QFile::exists(b->clearFile()));
    }

    void libraryRefusal_isSaidAndAStaleFileIsNeverTaken()
    {
        installLibrary();
        installKeys();
        m_user = u"inconnu"_s; // no key: the library writes nothing and says so in its result
        auto b = bridge();
        // An old result is placed at the encrypted file's path before start(). start() must remove
        // it, which is checked right after, so it can never pass for the new result.
        writeFile(b->encryptedFile(), "ancien message chiffré");
        QSignalSpy arrived(b.get(), &ApicryptBridge::encryptedTextArrived);
        QSignalSpy failed(b.get(), &ApicryptBridge::encryptionFailed);
        QVERIFY(b->start({u"nouveau"_s}) != 0);
        QVERIFY(!QFile::exists(b->encryptedFile()));
        QVERIFY(failed.wait(60000));
        QCOMPARE(arrived.size(), 0);
        QCOMPARE(m_prompter.notices().size(), 1);
        // The notice is expected to carry the library's refusal code.
        QVERIFY2(m_prompter.notices().first().contains(u"a refusé de chiffrer le message (code 4)"_s),
                 qPrintable(m_prompter.notices().first()));
        QVERIFY(!b->isRunning());
        QVERIFY(!QFile::exists(b->clearFile()));
    }

    void notALibrary_isSaid()
    {
        // A plain text file stands in the library's place. start() still accepts it, and the load
        // failure arrives within 5 seconds.
        writeFile(folder() + u"/dllapi.so"_s, "not a library");
        installKeys();
        auto b = bridge();
        QSignalSpy failed(b.get(), &ApicryptBridge::encryptionFailed);
        QVERIFY(b->start({u"texte"_s}) != 0);
        QVERIFY(failed.wait(5000));
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"ne peut pas être chargée"_s));
        QVERIFY(!QFile::exists(b->clearFile()));
    }

    void silentLibrary_waitEndsAfterThirtySeconds()
    {
        // The silent library reports success but writes no file, so only the time limit can end
        // the wait.
        installLibrary(PRAXO_DLLAPI_SILENT);
        installKeys();
        auto b = bridge();
        QSignalSpy failed(b.get(), &ApicryptBridge::encryptionFailed);
        QVERIFY(b->start({u"texte"_s}) != 0);
        // QTRY_VERIFY keeps processing events until timer1 starts.
        QTRY_VERIFY(b->timer1().isActive());
        const QDateTime started = m_clock.now();
        // At 29 seconds on the fixed clock, after 300 ms of events, timer1 is still running and no
        // notice has been given.
        m_clock.set(started.addSecs(29));
        QTest::qWait(300);
        QVERIFY(b->timer1().isActive());
        QVERIFY(m_prompter.notices().isEmpty());
        // At exactly 30 seconds the failure must follow within 2 seconds.
        m_clock.set(started.addSecs(30));
        QVERIFY(failed.wait(2000));
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().startsWith(
            u"Le message crypté n'est pas arrivé dans les 30 secondes."_s));
        QVERIFY(!b->isRunning());
        QVERIFY(!QFile::exists(b->clearFile()));
    }

    void cancel_dropsTheResultAndTheClearFile()
    {
        installLibrary(PRAXO_DLLAPI_SILENT);
        installKeys();
        auto b = bridge();
        QSignalSpy arrived(b.get(), &ApicryptBridge::encryptedTextArrived);
        QVERIFY(b->start({u"lettre annulée"_s}) != 0);
        QTRY_VERIFY(b->timer1().isActive());
        // cancel() is expected to take effect at once: right after it returns, the bridge has
        // stopped and the clear file is gone.
        b->cancel();
        QVERIFY(!b->isRunning());
        QVERIFY(!QFile::exists(b->clearFile()));
        // A result that comes after all belongs to nobody.
        writeFile(b->encryptedFile(), "chiffré trop tard");
        // 300 ms gives any remaining timer the chance to see the late file. Neither a signal nor a
        // question may follow.
        QTest::qWait(300);
        QCOMPARE(arrived.size(), 0);
        QVERIFY(m_prompter.asked().isEmpty());
    }
};

// The tests run under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestApicrypt)
#include "tst_apicrypt.moc"
