// Encryption through the shipped dllapi.so: files, timers, messages, and a result gpg decrypts.
#include "messaging/Apicrypt.h"
#include "messaging/HprimText.h"
#include "platform/ScriptedPrompter.h"
#include "platform/Win1252.h"

#include "MessagingFixtures.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace praxo;
using namespace praxo::messaging;
using namespace Qt::StringLiterals;

class TestApicrypt : public QObject
{
    Q_OBJECT

    test::GpgTestHome m_gpg;
    QByteArray m_publicKey;
    QByteArray m_otherKey;
    std::unique_ptr<test::TemporaryHome> m_home;
    platform::ScriptedPrompter m_prompter;
    QString m_user;

    QString folder() const { return m_home->practice(); }
    std::unique_ptr<ApicryptBridge> bridge()
    {
        return std::make_unique<ApicryptBridge>(
            folder(), [this] { return m_user; }, m_prompter);
    }
    void installLibrary() { QVERIFY(QFile::copy(QStringLiteral(PRAXO_DLLAPI), folder() + u"/dllapi.so"_s)); }
    void installKeys()
    {
        QVERIFY(QDir().mkpath(folder() + u"/clefs"_s));
        for (const auto &[name, bytes] :
             {std::pair{u"dupont.asc"_s, m_publicKey}, std::pair{u"autre.asc"_s, m_otherKey},
              std::pair{u"lisez-moi.txt"_s, QByteArray("pas une clé")}}) {
            QFile f(folder() + u"/clefs/"_s + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString &uid : {u"Jean Dupont <jean.dupont@medecin.apicrypt.org>"_s,
                                   u"Paul Autre <paul.autre@medecin.apicrypt.org>"_s}) {
            const QString error = m_gpg.generateKey(uid);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        m_publicKey = m_gpg.exportPublicKey(u"jean.dupont@medecin.apicrypt.org"_s);
        m_otherKey = m_gpg.exportPublicKey(u"paul.autre@medecin.apicrypt.org"_s);
        QVERIFY(m_publicKey.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    }
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        m_prompter.clear();
        m_user = u"jean.dupont"_s;
    }
    void cleanup() { m_home.reset(); }

    void encryptedText_decryptsToTheClearText_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("charset");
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
        QVERIFY(b->start(lines));
        QVERIFY(b->timer2().isActive());
        QFile clear(b->clearFile());
        QVERIFY(clear.open(QIODevice::ReadOnly));
        const QByteArray clearBytes = clear.readAll();
        const QString clearText = crlfText(lines);
        QCOMPARE(clearBytes, charset == "utf-8" ? clearText.toUtf8() : platform::toWin1252(clearText));

        QVERIFY(arrived.wait(60000));
        QVERIFY(!b->timer1().isActive() && !b->timer2().isActive());
        const QString armoured = arrived.first().first().toString();
        QVERIFY(armoured.startsWith(u"-----BEGIN PGP MESSAGE-----\n"_s));
        QString error;
        QCOMPARE(m_gpg.decrypt(armoured.toLatin1(), &error), clearBytes);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_prompter.asked().isEmpty());
        QVERIFY(!QFile::exists(folder() + u"/cryptage.txt.api.part"_s));
    }

    void withoutLibrary_nothingHappens()
    {
        installKeys();
        auto b = bridge();
        QVERIFY(!b->start({u"texte"_s}));
        QVERIFY(!QFile::exists(b->clearFile()));
        QVERIFY(!b->timer2().isActive());
    }

    void withoutKeysFolder_saysSoOnceAndStops()
    {
        installLibrary();
        auto b = bridge();
        QVERIFY(b->start({u"texte"_s}));
        QTRY_VERIFY(!b->timer2().isActive());
        QTest::qWait(300);
        QCOMPARE(m_prompter.notices(), QStringList{u"Le répertoire <Clefs> d'Apicrypt n'existe pas"_s});
        QVERIFY(!b->timer1().isActive());
    }

    void withoutUser_saysSoAndWaitsForTheFile()
    {
        installLibrary();
        installKeys();
        m_user.clear();
        auto b = bridge();
        QSignalSpy arrived(b.get(), &ApicryptBridge::encryptedTextArrived);
        QVERIFY(b->start({u"texte"_s}));
        QTRY_VERIFY(b->timer1().isActive());
        QVERIFY(!b->timer2().isActive());
        QCOMPARE(m_prompter.notices(), QStringList{u"Il n'y a pas d'utilisateur enregistré pour Apicrypt"_s});
        // No time limit: whatever brings the file later ends the wait.
        QFile api(b->encryptedFile());
        QVERIFY(api.open(QIODevice::WriteOnly));
        api.write("ligne 1\r\nligne 2\r\n");
        api.close();
        QVERIFY(arrived.wait(2000));
        QCOMPARE(arrived.first().first().toString(), u"ligne 1\nligne 2"_s);
    }

    void staleEncryptedFile_isNeverTakenForANewText()
    {
        installLibrary();
        installKeys();
        m_user = u"inconnu"_s; // no key: the library writes nothing
        auto b = bridge();
        QFile stale(b->encryptedFile());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("ancien message chiffré");
        stale.close();
        QSignalSpy arrived(b.get(), &ApicryptBridge::encryptedTextArrived);
        QVERIFY(b->start({u"nouveau"_s}));
        QVERIFY(!QFile::exists(b->encryptedFile()));
        QTRY_VERIFY(b->timer1().isActive());
        QTest::qWait(300);
        QCOMPARE(arrived.size(), 0);
        QVERIFY(m_prompter.asked().isEmpty());
    }

    void libraryWithoutTheExport_isPassedOverInSilence()
    {
        QFile notALibrary(folder() + u"/dllapi.so"_s);
        QVERIFY(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("not a library");
        notALibrary.close();
        installKeys();
        auto b = bridge();
        QVERIFY(b->start({u"texte"_s}));
        QTRY_VERIFY(b->timer1().isActive());
        QVERIFY(m_prompter.asked().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestApicrypt)
#include "tst_apicrypt.moc"
