// The protected mail password and the messaging group of the settings file.
#include "messaging/MessagingGroup.h"
#include "platform/SecretBox.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

using namespace praxo;

// Every test works inside m_home; the settings file and the default key file both live there, so
// no test touches a real user's files.
class TestMessagingGroup : public QObject
{
    Q_OBJECT

    test::TemporaryHome m_home;

    QString iniPath() const { return m_home.config() + QStringLiteral("/praxo32.ini"); }
    // Returns the raw bytes on disk, or an empty array if the file cannot be opened. Callers check
    // for non-empty first, so a missing file cannot make a "clear text absent" check pass by
    // default.
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Runs before each test function and before each data row. Removing the key file makes every
    // case start with no key, so the key-creation and no-key checks mean something.
    void init()
    {
        QFile::remove(platform::SecretBox::defaultKeyFile());
        QFile::remove(iniPath());
    }

    void protect_roundTrips_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("ascii") << QStringLiteral("s3cret!");
        QTest::newRow("accents and euro") << QStringLiteral("éàç€ mot de passe");
        // A clear value shaped like a sealed one must still be sealed and must come back
        // unchanged.
        QTest::newRow("looks like a mark") << QStringLiteral("sodium:abc");
        QTest::newRow("long") << QString(500, QLatin1Char('x'));
    }
    void protect_roundTrips()
    {
        QFETCH(QString, clear);
        platform::SecretBox box;
        // protect returns an optional: an empty result means failure, with the reason in
        // lastError.
        const auto sealed = box.protect(clear);
        QVERIFY2(sealed, qPrintable(box.lastError()));
        QVERIFY(platform::SecretBox::isProtected(*sealed));
        QVERIFY(!sealed->contains(clear));
        // A second, fresh SecretBox opens the value, so nothing needed for it is held only in the
        // first object. value_or turns a failure into a visible mismatch instead of an
        // empty-optional dereference.
        QCOMPARE(platform::SecretBox().unprotect(*sealed).value_or(QStringLiteral("<none>")), clear);
    }

    // The first protect creates the key file with mode 0600. The second protect reuses that key,
    // shown by the first value still opening afterwards.
    void protect_createsOwnerOnlyKeyOnce()
    {
        platform::SecretBox box;
        const auto first = box.protect(QStringLiteral("a"));
        QVERIFY(first);
        struct stat st
        {
        };
        // ::stat reads the raw mode bits, so group and other bits are checked exactly against
        // 0600.
        QCOMPARE(::stat(QFile::encodeName(box.keyFile()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        const auto second = box.protect(QStringLiteral("a"));
        QVERIFY(second);
        QVERIFY(*first != *second); // a fresh nonce each time
        QCOMPARE(box.unprotect(*first).value_or(QString()), QStringLiteral("a"));
    }

    void unprotect_plainValueIsThePassword()
    {
        // A value with no protection mark is taken as the password itself.
        platform::SecretBox box;
        QCOMPARE(box.unprotect(QStringLiteral("motdepasse")).value_or(QString()),
                 QStringLiteral("motdepasse"));
        QVERIFY(!QFile::exists(box.keyFile())); // reading a clear value needs no key
    }

    // Each row spoils either the key or the sealed value in one way. unprotect must then return
    // nothing and leave a reason in lastError.
    void unprotect_refusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("key readable by others") << QStringLiteral("chmod");
        QTest::newRow("key lost") << QStringLiteral("remove");
        QTest::newRow("another key") << QStringLiteral("rekey");
        QTest::newRow("value altered") << QStringLiteral("alter");
        QTest::newRow("value cut short") << QStringLiteral("cut");
    }
    void unprotect_refusesWhatItCannotTrust()
    {
        QFETCH(QString, damage);
        platform::SecretBox box;
        QString sealed = box.protect(QStringLiteral("secret")).value_or(QString());
        QVERIFY(!sealed.isEmpty());
        if (damage == QLatin1String("chmod")) {
            // Adding read access for others is enough to make the key refused, even though the
            // bytes are unchanged.
            QVERIFY(QFile::setPermissions(box.keyFile(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        } else if (damage == QLatin1String("remove")) {
            QVERIFY(QFile::remove(box.keyFile()));
        } else if (damage == QLatin1String("rekey")) {
            // Removing the key and protecting again creates a new key, so the earlier value no
            // longer matches it.
            QVERIFY(QFile::remove(box.keyFile()));
            QVERIFY(box.protect(QStringLiteral("other")));
        } else if (damage == QLatin1String("alter")) {
            const int at = sealed.size() - 5;
            // Swaps between 'A' and 'B', so the character always changes whatever it was.
            sealed[at] = sealed[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        } else {
            // Keeps only the first 20 characters: for a 60-character value, chop(40) leaves 20.
            // This relies on the sealed value being longer than 20.
            sealed.chop(sealed.size() - 20);
        }
        QVERIFY(!box.unprotect(sealed));
        QVERIFY(!box.lastError().isEmpty());
    }

    // Only the password is sealed; the other fields are stored as given. writeMessagingGroup
    // returns an empty string on success and a message otherwise.
    void writeGroup_storesNoClearPassword()
    {
        shell::MessagingSettings m;
        m.idMessagerie = QStringLiteral("dupont");
        m.motDePasse = QStringLiteral("Tr3s-S3cret");
        m.serveur = QStringLiteral("smtp.example.org");
        m.port = QStringLiteral("587");
        m.cryptage = QStringLiteral("oui");
        m.apicrypt = QStringLiteral("jean.dupont");
        m.email = QStringLiteral("dupont@example.org");
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Praxo 32"));
            QCOMPARE(messaging::writeMessagingGroup(s, m), QString());
        }
        QVERIFY(!iniBytes().isEmpty());
        QVERIFY(!iniBytes().contains("Tr3s-S3cret"));

        QSettings s(iniPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Praxo 32"));
        QVERIFY(platform::SecretBox::isProtected(s.value(QStringLiteral("Mot de Passe")).toString()));
        QCOMPARE(s.value(QStringLiteral("Port")).toString(), QStringLiteral("587"));
        QCOMPARE(s.value(QStringLiteral("Cryptage")).toString(), QStringLiteral("oui"));
        QCOMPARE(s.value(QStringLiteral("Apicrypt")).toString(), QStringLiteral("jean.dupont"));
        QCOMPARE(s.value(QStringLiteral("Email")).toString(), QStringLiteral("dupont@example.org"));
        shell::MessagingSettings back;
        // readMessagingPassword fills back.motDePasse with the opened password and returns an
        // empty string on success.
        QCOMPARE(messaging::readMessagingPassword(s, back), QString());
        QCOMPARE(back.motDePasse, m.motDePasse);
    }

    // A clear password left by an older file is used as-is. The next write replaces it with the
    // sealed form.
    void plainStoredPassword_isUsedThenProtectedAtNextWrite()
    {
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Praxo 32/Mot de Passe"), QStringLiteral("ancien"));
        }
        QSettings s(iniPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Praxo 32"));
        shell::MessagingSettings m;
        QCOMPARE(messaging::readMessagingPassword(s, m), QString());
        QCOMPARE(m.motDePasse, QStringLiteral("ancien"));
        QCOMPARE(messaging::writeMessagingGroup(s, m), QString());
        // The same QSettings is still open, so sync is needed before the file bytes reflect the
        // write.
        s.sync();
        QVERIFY(!iniBytes().contains("ancien"));
        shell::MessagingSettings back;
        QCOMPARE(messaging::readMessagingPassword(s, back), QString());
        QCOMPARE(back.motDePasse, QStringLiteral("ancien"));
    }

    void writeGroup_withoutUsableKey_keepsStoredPasswordAndSaysWhy()
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Praxo 32"));
        shell::MessagingSettings m;
        m.motDePasse = QStringLiteral("premier");
        QCOMPARE(messaging::writeMessagingGroup(s, m), QString());
        const QString stored = s.value(QStringLiteral("Mot de Passe")).toString();
        // Making the key group-readable after a successful first write makes the second protect
        // fail.
        QVERIFY(QFile::setPermissions(platform::SecretBox::defaultKeyFile(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        m.motDePasse = QStringLiteral("second");
        m.serveur = QStringLiteral("smtp.example.org");
        // The failing write still returns a message, keeps the earlier sealed value and stores the
        // other fields such as Serveur.
        QVERIFY(!messaging::writeMessagingGroup(s, m).isEmpty());
        s.sync();
        QCOMPARE(s.value(QStringLiteral("Mot de Passe")).toString(), stored);
        QCOMPARE(s.value(QStringLiteral("Serveur")).toString(), QStringLiteral("smtp.example.org"));
        QVERIFY(!iniBytes().contains("second"));
    }

    void storedPasswordThatCannotBeOpened_leavesItEmptyAndSaysWhy()
    {
        shell::MessagingSettings m;
        m.motDePasse = QStringLiteral("secret");
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Praxo 32"));
            QCOMPARE(messaging::writeMessagingGroup(s, m), QString());
        }
        // With the key gone, the stored value can no longer be opened.
        QVERIFY(QFile::remove(platform::SecretBox::defaultKeyFile()));
        QSettings s(iniPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Praxo 32"));
        shell::MessagingSettings back;
        back.motDePasse = QStringLiteral("stale");
        // On failure the password is cleared, even from a prior "stale" value, so no old password
        // stays in force.
        const QString error = messaging::readMessagingPassword(s, back);
        QVERIFY(error.startsWith(
            QStringLiteral("Le mot de passe de messagerie enregistré n'a pas pu être relu")));
        QCOMPARE(back.motDePasse, QString());
    }

    void emptyPassword_isStoredEmptyWithoutKey()
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Praxo 32"));
        QCOMPARE(messaging::writeMessagingGroup(s, shell::MessagingSettings()), QString());
        QCOMPARE(s.value(QStringLiteral("Mot de Passe")).toString(), QString());
        // An empty password is written empty without ever creating a key file.
        QVERIFY(!QFile::exists(platform::SecretBox::defaultKeyFile()));
    }

    void apicryptUser_isReadFromTheOtherProgramsGroup()
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        // With no such group, reading returns empty and, as the next check shows, does not create
        // the group.
        QCOMPARE(messaging::readApicryptUser(s), QString());
        QVERIFY(!s.childGroups().contains(QStringLiteral("Ocula 20xx")));
        s.setValue(QStringLiteral("Ocula 20xx/Apicrypt"), QStringLiteral("jean.dupont"));
        QCOMPARE(messaging::readApicryptUser(s), QStringLiteral("jean.dupont"));
    }
};

QTEST_GUILESS_MAIN(TestMessagingGroup)
#include "tst_messaginggroup.moc"
