// The main program's settings file as installed practices have it: every group reads each of its keys, writes
// them back under the same names and in the same words, and says when the file cannot be written.
#include "TemporaryHome.h"
#include "backup/BackupSettings.h"
#include "followup/ResultSettings.h"
#include "messaging/MessagingGroup.h"
#include "prescriptions/SettingsGroups.h"
#include "shell/DatabaseAlias.h"
#include "shell/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QtTest>

using namespace praxo;

namespace {

// Every key the program keeps in its settings file, spelled here on their own, with a value other than its
// default and in the words the file has always used.
const QList<std::pair<QString, QString>> &todaysFile()
{
    // Built once and returned by reference; the order of this list is the order of the data rows
    // in everyKeyOfTodaysFileIsRead. Each key is written as group/key, which QSettings in ini
    // format stores as a section and a key.
    static const QList<std::pair<QString, QString>> keys = {
        {u"Praxo 32/Identifiant"_qs, u"Docteur Émile MARTIN"_qs},
        {u"Praxo 32/Diplôme"_qs, u"Ancien interne des hôpitaux"_qs},
        {u"Praxo 32/Sécurité"_qs, u"N° d'inscription: 13 1 12345 6"_qs},
        {u"Praxo 32/Libre 1"_qs, u"Sur rendez-vous"_qs},
        {u"Praxo 32/Libre 2"_qs, u"Visites à domicile"_qs},
        {u"Praxo 32/Ville"_qs, u"13000 MARSEILLE"_qs},
        {u"Praxo 32/Résidence"_qs, u"2, place du Marché"_qs},
        {u"Praxo 32/Téléphone"_qs, u"Tél: 04 00 00 00 00"_qs},
        {u"Praxo 32/Aga"_qs, u"1"_qs},
        {u"Praxo 32/N° RPPS"_qs, u"10003456786"_qs},
        {u"Praxo 32/N° Assurance Maladie"_qs, u"131234569"_qs},
        {u"Praxo 32/Email En-Tête"_qs, u"dr.martin@example.org"_qs},
        {u"Praxo 32/Marge Gauche"_qs, u"200"_qs},
        {u"Praxo 32/Marge Droite"_qs, u"100"_qs},
        {u"Praxo 32/Marge Bas"_qs, u"0"_qs},
        {u"Praxo 32/Espacement"_qs, u"125"_qs},
        {u"Praxo 32/Intervalle"_qs, u"150"_qs},
        {u"Praxo 32/Email"_qs, u"cabinet@example.org"_qs},
        {u"Praxo 32/IdMessagerie"_qs, u"emartin"_qs},
        {u"Praxo 32/Mot de Passe"_qs, QString()},
        {u"Praxo 32/Serveur"_qs, u"smtp.example.org"_qs},
        {u"Praxo 32/Port"_qs, u"465"_qs},
        {u"Praxo 32/Cryptage"_qs, u"oui"_qs},
        {u"Praxo 32/Apicrypt"_qs, u"e.martin"_qs},
        {u"Praxo 32/Adresse de collecte"_qs, u"collecte@example.org"_qs},
        {u"Praxo 32/Certificat de l'autorité"_qs, u"/etc/ssl/cabinet.pem"_qs},
        {u"Praxo 32/Mot de Passe Praxo"_qs, u"oedgeijhdhmj"_qs},
        {u"Praxo 32/Clef Mot de Passe"_qs, u"1234567890"_qs},
        {u"Impression/Dossier PDF"_qs, u"/srv/ordonnances"_qs},
        {u"Impression/Entête confirmée"_qs, u"oui"_qs},
        {u"Résultats/Dossier des résultats"_qs, u"/srv/résultats"_qs},
        {u"Base de données/praxo"_qs, u"postgresql://praxo@serveur:5432/cabinet"_qs},
        {u"Base de données/Mot de passe"_qs, QString()},
        {u"Sauvegarde/Dossier de sauvegarde"_qs, u"/media/sauvegardes"_qs},
        {u"Sauvegarde/Contrôle de la phrase de passe"_qs, u"$argon2id$v=19$m=65536,t=2,p=1$abc$def"_qs},
        {u"Sauvegarde/Dernière sauvegarde automatique"_qs, u"2026-12-16"_qs},
        {u"Sauvegarde/Dernier avertissement"_qs, u"2026-12-01"_qs},
        {u"Sauvegarde/Premier démarrage"_qs, u"2026-11-02"_qs},
        {u"Sauvegarde/Dernière base ouverte"_qs, u"sqlite:/srv/praxo.sqlite"_qs},
        {u"Ocula 20xx/Apicrypt"_qs, u"emartin.apicrypt"_qs},
    };
    return keys;
}

// Reads every key back as a string, so comparing two snapshots shows any key that was renamed,
// added, removed or written in other words.
QMap<QString, QString> fileContents(const QString &file)
{
    QSettings s(file, QSettings::IniFormat);
    QMap<QString, QString> out;
    // allKeys returns keys in the same group/key form that todaysFile uses, so the two can be
    // compared key by key.
    for (const QString &key : s.allKeys())
        out.insert(key, s.value(key).toString());
    return out;
}

} // namespace

class SettingFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    // Both paths sit inside the temporary home made in init, so no test touches a real settings
    // file.
    QString file() const { return m_home->config() + QStringLiteral("/Praxo/praxo32.ini"); }
    QString clefs() const { return m_home->practice() + QStringLiteral("/clefs"); }

    void writeTodaysFile()
    {
        QVERIFY(QDir().mkpath(clefs())); // encryption allowed: "Cryptage" and "Apicrypt" are read
        QSettings s(file(), QSettings::IniFormat);
        for (const auto &[key, value] : todaysFile())
            s.setValue(key, value);
        // Syncing and then checking the status makes sure the file is on disk before the readers
        // open it again by path.
        s.sync();
        QCOMPARE(s.status(), QSettings::NoError);
    }

    // What each group's reader makes of the file, by the keys the file uses.
    QMap<QString, QString> readByEveryGroup() const
    {
        // Maps each file key to what the reader of its group returned; a key that no reader covers
        // stays absent, which everyKeyOfTodaysFileIsRead reports as a failure.
        QMap<QString, QString> m;
        // The loader is given the clefs folder, which writeTodaysFile creates first.
        const shell::Settings st = shell::SettingsStore(file(), clefs()).load();
        const shell::HeaderSettings &h = st.header;
        m[u"Praxo 32/Identifiant"_qs] = h.identifiant;
        m[u"Praxo 32/Diplôme"_qs] = h.diplome;
        m[u"Praxo 32/Sécurité"_qs] = h.securite;
        m[u"Praxo 32/Libre 1"_qs] = h.libre1;
        m[u"Praxo 32/Libre 2"_qs] = h.libre2;
        m[u"Praxo 32/Ville"_qs] = h.ville;
        m[u"Praxo 32/Résidence"_qs] = h.residence;
        m[u"Praxo 32/Téléphone"_qs] = h.telephone;
        // Numeric fields are turned back into text with QString::number, so for example a left
        // margin read as 200 compares equal to the stored "200".
        m[u"Praxo 32/Aga"_qs] = QString::number(h.aga);
        m[u"Praxo 32/N° RPPS"_qs] = h.rpps;
        m[u"Praxo 32/N° Assurance Maladie"_qs] = h.assuranceMaladie;
        m[u"Praxo 32/Email En-Tête"_qs] = h.email;
        const shell::MarginSettings &g = st.margins;
        m[u"Praxo 32/Marge Gauche"_qs] = QString::number(g.gauche);
        m[u"Praxo 32/Marge Droite"_qs] = QString::number(g.droite);
        m[u"Praxo 32/Marge Bas"_qs] = QString::number(g.bas);
        m[u"Praxo 32/Espacement"_qs] = QString::number(g.espacement);
        m[u"Praxo 32/Intervalle"_qs] = QString::number(g.intervalle);
        const shell::MessagingSettings &e = st.messaging;
        m[u"Praxo 32/Email"_qs] = e.email;
        m[u"Praxo 32/IdMessagerie"_qs] = e.idMessagerie;
        m[u"Praxo 32/Mot de Passe"_qs] = e.motDePasse;
        m[u"Praxo 32/Serveur"_qs] = e.serveur;
        m[u"Praxo 32/Port"_qs] = e.port;
        m[u"Praxo 32/Cryptage"_qs] = e.cryptage;
        m[u"Praxo 32/Apicrypt"_qs] = e.apicrypt;
        m[u"Praxo 32/Adresse de collecte"_qs] = e.adresseCollecte;
        m[u"Praxo 32/Certificat de l'autorité"_qs] = e.certificatAutorite;
        m[u"Praxo 32/Mot de Passe Praxo"_qs] = st.motDePassePraxo;
        m[u"Praxo 32/Clef Mot de Passe"_qs] = st.clefMotDePasse;
        // Readers that take an open QSettings share this one object; the alias and backup loaders
        // open the file by path themselves.
        QSettings s(file(), QSettings::IniFormat);
        m[u"Impression/Dossier PDF"_qs] = prescriptions::readPdfFolder(s);
        // The boolean is mapped back to the file's own words "oui" and "non" so it can be compared
        // with the stored value.
        m[u"Impression/Entête confirmée"_qs] = prescriptions::readHeaderConfirmed(s) ? u"oui"_qs : u"non"_qs;
        m[u"Résultats/Dossier des résultats"_qs] = followup::readResultsFolder(s);
        const shell::DatabaseAlias alias = shell::loadDatabaseAlias(file());
        m[u"Base de données/praxo"_qs] = alias.url;
        m[u"Base de données/Mot de passe"_qs] = alias.password;
        const backup::BackupSettings b = backup::loadBackupSettings(file());
        m[u"Sauvegarde/Dossier de sauvegarde"_qs] = b.folder;
        m[u"Sauvegarde/Contrôle de la phrase de passe"_qs] = b.passphraseCheck;
        m[u"Sauvegarde/Dernière sauvegarde automatique"_qs] = b.lastAutomatic;
        m[u"Sauvegarde/Dernier avertissement"_qs] = b.lastWarning;
        m[u"Sauvegarde/Premier démarrage"_qs] = b.firstStart;
        m[u"Sauvegarde/Dernière base ouverte"_qs] = b.lastOpened;
        m[u"Ocula 20xx/Apicrypt"_qs] = messaging::readApicryptUser(s);
        return m;
    }

private Q_SLOTS:
    // A new temporary home per test, so file() and clefs() point to empty places at the start of
    // each one.
    void init() { m_home = std::make_unique<test::TemporaryHome>(); }
    void cleanup() { m_home.reset(); }

    void everyKeyOfTodaysFileIsRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        for (const auto &[key, value] : todaysFile())
            QTest::newRow(qPrintable(key)) << key << value;
    }
    void everyKeyOfTodaysFileIsRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // Every row writes the whole file and then checks only its own key.
        writeTodaysFile();
        const QMap<QString, QString> read = readByEveryGroup();
        QVERIFY2(read.contains(key), "no group reads this key");
        QCOMPARE(read.value(key), stored);
    }

    // Writing each group back what it read leaves the file as it was: no key renamed, added or spelled in
    // other words.
    void everyGroupWritesTodaysKeysBack()
    {
        writeTodaysFile();
        const QMap<QString, QString> before = fileContents(file());
        // The settings are loaded once and then written back unchanged through each group's
        // writer.
        shell::Settings st = shell::SettingsStore(file(), clefs()).load();
        {
            QSettings s(file(), QSettings::IniFormat);
            QVERIFY(shell::writeHeaderGroup(s, st.header));
            QVERIFY(shell::writeMarginsGroup(s, st.margins));
            QVERIFY(prescriptions::writePdfFolder(s, prescriptions::readPdfFolder(s)));
            // This writer takes no value; the stored word is already "oui", so writing it must
            // leave the file unchanged.
            QVERIFY(prescriptions::writeHeaderConfirmed(s));
            QVERIFY(followup::writeResultsFolder(s, followup::readResultsFolder(s)));
        }
        // An empty string is how this writer reports success; on failure it returns a message
        // instead.
        QCOMPARE(messaging::writeMessagingGroupToFile(file(), st.messaging), QString());
        // The access password is written through SettingsStore, which also needs the clefs folder.
        QVERIFY(shell::SettingsStore(file(), clefs()).writeAccessPassword(st.motDePassePraxo));
        QString error;
        QVERIFY(shell::saveDatabaseAlias(file(), shell::loadDatabaseAlias(file()), &error));
        QVERIFY(backup::saveBackupSettings(file(), backup::loadBackupSettings(file())));
        // Any difference here means a writer renamed, added, removed or rewrote a key.
        QCOMPARE(fileContents(file()), before);
    }

    void everyGroupWriteSaysWhenTheFileCannotBeWritten_data()
    {
        // The number picks the writer in the switch below; 5 is handled by the default branch.
        QTest::addColumn<int>("group");
        QTest::newRow("messaging") << 0;
        QTest::newRow("print") << 1;
        QTest::newRow("confirmed header") << 2;
        QTest::newRow("results") << 3;
        QTest::newRow("database alias") << 4;
        QTest::newRow("backup") << 5;
    }
    void everyGroupWriteSaysWhenTheFileCannotBeWritten()
    {
        QFETCH(int, group);
        // A file where the settings folder should be: no account, root included, can write there.
        QVERIFY(QDir().mkpath(m_home->config()));
        // file() lies under this path, so writing it needs Praxo to be a folder; a plain file
        // there makes every write fail.
        QFile blocker(m_home->config() + QStringLiteral("/Praxo"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Writers that take an open QSettings get one pointing at the path that cannot be created.
        QSettings s(file(), QSettings::IniFormat);
        QString error;
        switch (group) {
        case 0:
            // Failure shows as a message starting with this fixed sentence, not as an empty
            // string.
            QVERIFY(messaging::writeMessagingGroupToFile(file(), shell::MessagingSettings{})
                        .startsWith(u"Les paramètres de messagerie n'ont pas pu être enregistrés"_qs));
            break;
        case 1:
            QVERIFY(!prescriptions::writePdfFolder(s, u"/srv/pdf"_qs));
            break;
        case 2:
            QVERIFY(!prescriptions::writeHeaderConfirmed(s));
            break;
        case 3:
            QVERIFY(!followup::writeResultsFolder(s, u"/srv/résultats"_qs));
            break;
        case 4:
            // Besides returning false, the writer must name the file in its error so the user can
            // tell which one could not be written.
            QVERIFY(!shell::saveDatabaseAlias(file(), {u"sqlite:/srv/praxo.sqlite"_qs, {}}, &error));
            QVERIFY2(error.contains(file()), qPrintable(error));
            break;
        default: {
            backup::BackupSettings b;
            b.folder = u"/media/sauvegardes"_qs;
            // Only the folder is set; the save must still report failure.
            QVERIFY(!backup::saveBackupSettings(file(), b));
        }
        }
    }
};

// The tests need no GUI, so a non-GUI application object is enough to run them.
QTEST_GUILESS_MAIN(SettingFilesTest)
#include "tst_settingfiles.moc"
