// Settings defaults, read rules, group writes, the colour file, the password cipher and its flows.
#include "TestEnvironment.h"
#include "shell/AccessPassword.h"
#include "shell/Pc1Cipher.h"
#include "shell/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

using namespace praxo;
using namespace praxo::shell;

// init and cleanup give each test a new TemporaryHome that is destroyed afterwards, so files
// written by one test never reach the next.
class SettingsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    // Nothing creates the Praxo folder here; tests that open the file with QFile make it
    // themselves first.
    QString file() const { return m_home->config() + QStringLiteral("/Praxo/praxo32.ini"); }
    // SettingsStore is given this path; the clefs test shows that whether the folder exists
    // changes how the messaging values are loaded.
    QString clefs() const { return m_home->practice() + QStringLiteral("/clefs"); }
    // The QSettings object is destroyed when this returns, which writes the value to the file
    // before the test loads it.
    void store(const QString &name, const QString &value)
    {
        QSettings s(file(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Praxo 32/") + name, value);
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<test::TemporaryHome>(); }
    void cleanup() { m_home.reset(); }

    void missingKey_givesDefaults()
    {
        // With no settings file at all, every field comes back at its default.
        const Settings s = SettingsStore(file(), clefs()).load();
        QCOMPARE(s.margins.gauche, 150);
        QCOMPARE(s.margins.droite, 150);
        QCOMPARE(s.margins.bas, 50);
        QCOMPARE(s.margins.espacement, 100);
        QCOMPARE(s.margins.intervalle, 100);
        QCOMPARE(s.header.aga, 0);
        QCOMPARE(s.clefMotDePasse, QStringLiteral("5813470962"));
        QVERIFY(s.motDePassePraxo.isEmpty());
        QVERIFY(s.messaging.cryptage.isEmpty());
        QVERIFY(!s.messaging.encrypt());
    }

    void storedValues_replaceDefaultsUnlessEmptyOrNotNumbers()
    {
        store(QStringLiteral("Marge Gauche"), QStringLiteral("200"));
        store(QStringLiteral("Marge Droite"), QString());
        store(QStringLiteral("Marge Bas"), QStringLiteral("douze"));
        store(QStringLiteral("Identifiant"), QStringLiteral("Dr Émile"));
        store(QStringLiteral("Diplôme"), QString());
        const Settings s = SettingsStore(file(), clefs()).load();
        // Only a non-empty number replaces the default: the empty value and the word "douze" leave
        // 150 and 50 in place.
        QCOMPARE(s.margins.gauche, 200);
        QCOMPARE(s.margins.droite, 150);
        QCOMPARE(s.margins.bas, 50);
        QCOMPARE(s.header.identifiant, QStringLiteral("Dr Émile"));
        // An empty stored text also falls back to the default rather than blanking the field.
        QCOMPARE(s.header.diplome, HeaderSettings().diplome);
    }

    void clefsRule_data()
    {
        QTest::addColumn<bool>("clefsExists");
        QTest::addColumn<QString>("cryptage");
        QTest::addColumn<QString>("apicrypt");
        // With no clefs folder the stored "oui" loads as "non" and the Apicrypt name loads empty;
        // with the folder present both stored values come through.
        QTest::newRow("no clefs folder") << false << u"non"_qs << QString();
        QTest::newRow("clefs folder") << true << u"oui"_qs << u"dr.dupont"_qs;
    }
    void clefsRule()
    {
        QFETCH(bool, clefsExists);
        QFETCH(QString, cryptage);
        QFETCH(QString, apicrypt);
        store(QStringLiteral("Cryptage"), QStringLiteral("oui"));
        store(QStringLiteral("Apicrypt"), QStringLiteral("dr.dupont"));
        if (clefsExists)
            QDir().mkpath(clefs());
        const Settings s = SettingsStore(file(), clefs()).load();
        QCOMPARE(s.messaging.cryptage, cryptage);
        QCOMPARE(s.messaging.apicrypt, apicrypt);
    }

    void groupWrites_createKeyAndKeepOrder()
    {
        SettingsStore st(file(), clefs());
        MarginSettings m;
        m.gauche = 10;
        HeaderSettings h;
        h.aga = 1;
        {
            // QSettings is opened directly here, so its folder is created by hand first.
            QDir().mkpath(QFileInfo(file()).absolutePath());
            QSettings s(file(), QSettings::IniFormat);
            QVERIFY(writeMarginsGroup(s, m));
            QVERIFY(writeHeaderGroup(s, h));
        }
        QFile f(file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // In IniFormat a space in a key may be escaped as %20, so either spelling of the key is
        // accepted.
        QVERIFY(text.indexOf(u"Marge%20Gauche=10"_qs) >= 0 || text.contains(u"Marge Gauche=10"_qs));
        const Settings back = st.load();
        QCOMPARE(back.margins.gauche, 10);
        QCOMPARE(back.header.aga, 1);
        // identifiant was never set in h, so its default is written and read back unchanged.
        QCOMPARE(back.header.identifiant, h.identifiant);
    }

    void groupWrites_sayWhenTheFileCannotBeWritten_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("header") << 0;
        QTest::newRow("margins") << 1;
        QTest::newRow("access password") << 2;
    }
    void groupWrites_sayWhenTheFileCannotBeWritten()
    {
        QFETCH(int, group);
        // A file where the settings folder should be: no account, root included, can write there.
        QFile blocker(m_home->config() + QStringLiteral("/Praxo"));
        QVERIFY(QDir().mkpath(m_home->config()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSettings s(file(), QSettings::IniFormat);
        // The access password goes through SettingsStore's own writer on the same blocked path;
        // all three must report false.
        const bool written = group == 0   ? writeHeaderGroup(s, HeaderSettings{})
                             : group == 1 ? writeMarginsGroup(s, MarginSettings{})
                                          : SettingsStore(file(), clefs()).writeAccessPassword(u"AZERTY"_qs);
        QVERIFY(!written);
    }

    void colourFile_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QList<QColor>>("expected");
        // Each line is a number turned into a colour: 255 gives red, 65280 green and 16711680
        // blue, so the lowest byte is red, the next green and the next blue.
        QTest::newRow("three colours")
            << u"255\n65280\n16711680\n"_qs
            << QList<QColor>{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        // Lines that are missing or not numbers give invalid colours, and the list always has the
        // requested length of three.
        QTest::newRow("too few lines") << u"255\n"_qs << QList<QColor>{QColor(255, 0, 0), QColor(), QColor()};
        QTest::newRow("bad line") << u"rouge\n65280\n"_qs
                                  << QList<QColor>{QColor(), QColor(0, 255, 0), QColor()};
    }
    void colourFile()
    {
        QFETCH(QString, content);
        QFETCH(QList<QColor>, expected);
        const QString path = m_home->config() + QStringLiteral("/ocula.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        f.close();
        QCOMPARE(readColourFile(path, 3), expected);
        // A missing file gives three invalid colours rather than an empty list.
        QCOMPARE(readColourFile(path + u"absent"_qs, 3), (QList<QColor>{QColor(), QColor(), QColor()}));
    }

    void pc1_knownVectorAndRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("password");
        QTest::newRow("known") << u"5813470962"_qs << u"secret"_qs;
        QTest::newRow("accents") << u"5813470962"_qs << u"Été€ça"_qs;
        // Adding a character to a key of 16 or more characters changes nothing, which is why the
        // wrong-key check below is skipped for this row.
        QTest::newRow("long key cut at 16") << u"0123456789abcdefXYZ"_qs << u"motdepasse"_qs;
        // An empty key must still round-trip.
        QTest::newRow("empty key") << QString() << u"xyz123"_qs;
    }
    void pc1_knownVectorAndRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, password);
        const QString letters = pc1Encipher(key, password);
        if (QTest::currentDataTag() == QByteArray("known"))
            QCOMPARE(letters, QStringLiteral("oedgeijhdhmj"));
        // Each character of the password becomes exactly two letters.
        QCOMPARE(letters.size(), password.size() * 2);
        QVERIFY(isPc1Letters(letters));
        QCOMPARE(pc1Encipher(key, password), letters);
        QCOMPARE(pc1Decipher(key, letters), password);
        // The same letters must not decipher to the password under a different key.
        QVERIFY(pc1Decipher(key + u"1"_qs, letters) != password || key.size() >= 16);
        QCOMPARE(pc1Decipher(key, letters + u"a"_qs), password); // a lone last letter is ignored
    }

    void firstStart_differentTextsAreWrong()
    {
        // An empty stored value starts the first-start flow, where the two entries must match.
        AccessPassword p(QString(), QStringLiteral("5813470962"));
        QCOMPARE(p.flow(), AccessPassword::Flow::FirstStart);
        QCOMPARE(p.submit(u"abc"_qs, u"abd"_qs), AccessPassword::Outcome::Wrong);
        QCOMPARE(p.submit(u"abc"_qs, u"abc"_qs), AccessPassword::Outcome::Accepted);
        QCOMPARE(p.lettersToStore(), pc1Encipher(u"5813470962"_qs, u"abc"_qs));
        AccessPassword empty(QString(), QStringLiteral("5813470962"));
        QCOMPARE(empty.submit(QString(), QString()), AccessPassword::Outcome::Accepted);
        // An accepted empty password stores empty letters, so the next start is again a first
        // start.
        QVERIFY(empty.lettersToStore().isEmpty());
    }

    void firstStart_refusesWhatCouldNeverOpenAgain_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said"); // empty: accepted
        // Characters Windows-1252 holds are accepted; 16500 characters is the longest accepted
        // length and one more is refused as too long.
        QTest::newRow("accents, euro and œ fit the code page") << u"éàç€œ ß"_qs << QString();
        QTest::newRow("longest the cipher takes") << QString(16500, u'a') << QString();
        QTest::newRow("Polish letter") << u"hasło"_qs << u"enregistrés : ł"_qs;
        // The refusal names each offending character once, so "папа" is reported as "па".
        QTest::newRow("Cyrillic, each letter named once") << u"папа"_qs << u"enregistrés : па"_qs;
        QTest::newRow("emoji") << u"mot😀"_qs << u"enregistrés : 😀"_qs;
        QTest::newRow("one character too many") << QString(16501, u'a') << u"trop long"_qs;
    }
    void firstStart_refusesWhatCouldNeverOpenAgain()
    {
        QFETCH(QString, password);
        QFETCH(QString, said);
        const QString key = QStringLiteral("5813470962");
        AccessPassword p(QString(), key);
        if (said.isEmpty()) {
            // The round trip is checked through a new AccessPassword built from the stored
            // letters, in the normal flow where the first entry is unused.
            QCOMPARE(p.submit(password, password), AccessPassword::Outcome::Accepted);
            // What is stored opens again with the same password, and with nothing else.
            AccessPassword next(p.lettersToStore(), key);
            QCOMPARE(next.submit({}, u"?"_qs), AccessPassword::Outcome::Wrong);
            QCOMPARE(next.submit({}, password), AccessPassword::Outcome::Accepted);
            return;
        }
        // A refusal does not count as a wrong entry, stores nothing, and leaves the same object
        // ready for another password.
        QCOMPARE(p.submit(password, password), AccessPassword::Outcome::Refused);
        QVERIFY2(p.refusal().contains(said), qPrintable(p.refusal()));
        QVERIFY(!p.accepted());
        QCOMPARE(p.wrongEntries(), 0);
        QVERIFY(p.lettersToStore().isEmpty());
        // The doctor chooses another one.
        QCOMPARE(p.submit(u"autre"_qs, u"autre"_qs), AccessPassword::Outcome::Accepted);
    }

    // Three wrong entries are still followed by an accepted one; a fourth wrong entry in a row
    // returns EndProgram and leaves nothing to store.
    void normalFlow_fourthWrongEntryEnds()
    {
        const QString stored = pc1Encipher(u"5813470962"_qs, u"secret"_qs);
        AccessPassword p(stored, QStringLiteral("5813470962"));
        QCOMPARE(p.flow(), AccessPassword::Flow::Normal);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(p.submit({}, u"faux"_qs), AccessPassword::Outcome::Wrong);
        QCOMPARE(p.submit({}, u"secret"_qs), AccessPassword::Outcome::Accepted);
        AccessPassword q(stored, QStringLiteral("5813470962"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(q.submit({}, u"faux"_qs), AccessPassword::Outcome::Wrong);
        QCOMPARE(q.submit({}, u"faux"_qs), AccessPassword::Outcome::EndProgram);
        QVERIFY(q.lettersToStore().isEmpty());
    }

    // A settings file Praxo cannot read whole would lose the doctor's lines when it is next written: a copy
    // is kept beside it first, and said once.
    void damagedSettingsFile_isCopiedAsideOnce_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("why"); // empty: the file is sound, nothing is kept
        const QByteArray lines = "[Praxo%2032]\nIdentifiant=Dr \xc3\x89mile\nMarge%20Gauche=200\n";
        // A file made only of null bytes is damaged just like one whose good lines are followed by
        // nulls.
        QTest::newRow("zeros after a crash") << QByteArray(4096, '\0') << u"octets nuls"_qs;
        QTest::newRow("zeros at the end") << lines + QByteArray(512, '\0') << u"octets nuls"_qs;
        QTest::newRow("group never closed")
            << QByteArray("[Praxo%2032\nIdentifiant=Dr Emile\n") << u"ne peut pas le lire en entier"_qs;
        QTest::newRow("line that is no setting") << lines + "Dr Emile, 3 rue des Lilas\n"
                                                 << u"sa ligne 4 n'est pas un réglage lisible"_qs;
        QTest::newRow("sound") << lines << QString();
        QTest::newRow("sound, comments and CRLF")
            << QByteArray("; cabinet\r\n# poste 2\r\n[Praxo%2032]\r\nIdentifiant=Dr Emile\r\n\r\n")
            << QString();
        // A UTF-8 byte order mark before sound lines does not count as damage.
        QTest::newRow("sound, byte order mark") << "\xef\xbb\xbf" + lines << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void damagedSettingsFile_isCopiedAsideOnce()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, why);
        QDir().mkpath(QFileInfo(file()).absolutePath());
        {
            QFile f(file());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        // A fixed date makes the copy's name predictable: the file name, the suffix, then the date
        // in year-month-day form.
        const QDate today(2026, 3, 14);
        const QString notice = keepDamagedSettingsFile(file(), today);
        const QString copy = file() + u".abîmé-2026-03-14"_qs;
        if (why.isEmpty()) {
            QVERIFY2(notice.isEmpty(), qPrintable(notice));
            // For a sound file the folder must still hold only the settings file, with no copy
            // made.
            QCOMPARE(QFileInfo(file()).dir().entryList(QDir::Files), QStringList{u"praxo32.ini"_qs});
            return;
        }
        QVERIFY2(notice.contains(file()) && notice.contains(copy) && notice.contains(why),
                 qPrintable(notice));
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), contents);
        // The user bits are masked out because they mirror the owner bits for the current account;
        // what remains must be owner read and write only.
        QCOMPARE(kept.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile original(file());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Keeping a copy leaves the original bytes untouched.
        QCOMPARE(original.readAll(), contents);
        // Said once: the next start, or the next day, finds the copy already kept.
        QVERIFY(keepDamagedSettingsFile(file(), today).isEmpty());
        QVERIFY(keepDamagedSettingsFile(file(), today.addDays(1)).isEmpty());
        // The settings file and a single copy: neither later call added another.
        QCOMPARE(QFileInfo(file()).dir().entryList(QDir::Files).size(), 2);
    }

    void unreadableStoredValue_letsTheDoctorChooseAgain()
    {
        // A stored value that is not cipher letters is flagged and falls back to the first-start
        // flow, so a new password can be chosen.
        AccessPassword p(QStringLiteral("zzz!"), QStringLiteral("5813470962"));
        QVERIFY(p.storedWasUnreadable());
        QCOMPARE(p.flow(), AccessPassword::Flow::FirstStart);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
