// The messaging settings dialog: fields, hints, port default, Apicrypt box, storing on any close.
#include "messaging/MessagingGroup.h"
#include "messaging/ui/Tparamessage.h"
#include "platform/ScriptedPrompter.h"
#include "platform/SecretBox.h"

#include "TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace praxo;
using namespace praxo::messaging;
using namespace praxo::messaging::ui;
using namespace Qt::StringLiterals;

// m_home is recreated in init and dropped in cleanup, so each test gets a fresh home. m_prompter
// records notices and questions, m_settings is the in-memory settings the dialog edits, and
// m_writes counts calls of the write callback.
class TestParamessage : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    platform::ScriptedPrompter m_prompter;
    shell::MessagingSettings m_settings;
    int m_writes = 0;

    QString iniPath() const { return m_home->config() + u"/Praxo/praxo32.ini"_s; }
    // Builds a dialog over m_settings whose write callback counts the call and writes the group to
    // the ini file, returning that write's error text. Tests needing a failing writer build their
    // own dialog instead.
    std::unique_ptr<Tparamessage> dialog()
    {
        return std::make_unique<Tparamessage>(
            m_settings,
            [this](const shell::MessagingSettings &m) {
                ++m_writes;
                return writeMessagingGroupToFile(iniPath(), m);
            },
            m_prompter);
    }
    // Opens a new QSettings on each call, so it reads what is on disk now; a missing key gives an
    // empty string.
    QString stored(const QString &key) const
    {
        return QSettings(iniPath(), QSettings::IniFormat).value(u"Praxo 32/"_s + key).toString();
    }
    static QLineEdit *edit(QWidget *d, const char *name)
    {
        return d->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QCheckBox *cryptage(QWidget *d) { return d->findChild<QCheckBox *>(u"cryptage"_s); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        m_prompter.clear();
        m_settings = {};
        m_writes = 0;
    }
    void cleanup() { m_home.reset(); }

    // With default settings, fill shows empty fields and port 25. The cryptage box is off and
    // disabled because there is no Apicrypt key.
    void firstOpening_emptyFieldsPort25CryptageOff()
    {
        auto d = dialog();
        d->fill();
        QCOMPARE(d->windowTitle(), u"Paramètres de messagerie"_s);
        for (const char *name :
             {"idmessagerie", "passe", "serveur", "email", "cle", "collecte", "certificat"})
            QCOMPARE(edit(d.get(), name)->text(), QString());
        QCOMPARE(edit(d.get(), "port")->text(), u"25"_s);
        QVERIFY(!cryptage(d.get())->isChecked());
        QVERIFY(!cryptage(d.get())->isEnabled());
    }

    // Each row gives a line edit's object name, the text of a label whose buddy is that edit, and
    // the edit's tooltip.
    void controls_carryTheirLabelsAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("idmessagerie")
            << u"idmessagerie"_s << u"Identifiant de messagerie"_s << u"Votre identifiant de messagerie"_s;
        QTest::newRow("passe") << u"passe"_s << u"Mot de passe"_s << u"Votre mot de Passe de messageir"_s;
        QTest::newRow("serveur") << u"serveur"_s << u"Serveur"_s << u"Serveur de messagerie SMTP"_s;
        QTest::newRow("port") << u"port"_s << u"Port"_s << u"Port SMTP (par défaut 25)"_s;
        QTest::newRow("email") << u"email"_s << u"adresse email"_s << u"Votre adresse email Réelle"_s;
        QTest::newRow("collecte")
            << u"collecte"_s << u"Adresse de collecte"_s
            << u"Adresse de collecte de la messagerie sécurisée, fournie par le service : "
               u"tous les messages cryptés y sont envoyés"_s;
        QTest::newRow("certificat")
            << u"certificat"_s << u"Certificat de l'autorité"_s
            << u"Chemin du fichier du certificat de l'autorité de certification du cabinet, "
               u"pour un serveur SMTP qui a son propre certificat (vide : autorités du "
               u"système)"_s;
    }
    void controls_carryTheirLabelsAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        auto d = dialog();
        auto *e = d->findChild<QLineEdit *>(name);
        QVERIFY(e);
        QCOMPARE(e->toolTip(), hint);
        bool labelled = false;
        // The label is found through buddy(), so placing the text near the field is not enough; it
        // must be linked to it.
        for (QLabel *l : d->findChildren<QLabel *>())
            labelled |= l->buddy() == e && l->text() == label;
        QVERIFY(labelled);
        QCOMPARE(cryptage(d.get())->text(), u"Apycript"_s);
        QCOMPARE(cryptage(d.get())->toolTip(), u"Activer Apicrypt"_s);
    }

    void password_showsOnlyStars()
    {
        m_settings.motDePasse = u"secret"_s;
        auto d = dialog();
        d->fill();
        QLineEdit *passe = edit(d.get(), "passe");
        QCOMPARE(passe->echoMode(), QLineEdit::Password);
        // The style hint fixes the mask character, so "secret" shows as six stars.
        QCOMPARE(passe->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, passe), int('*'));
        QCOMPARE(passe->displayText(), u"******"_s);
    }

    // The box is checked only for exactly "oui", so "Oui" leaves it unchecked. It is enabled only
    // when an Apicrypt key is set; "oui" without a key stays checked but disabled.
    void fill_cryptageFollowsTheSettings_data()
    {
        QTest::addColumn<QString>("cryptageSetting");
        QTest::addColumn<QString>("apicrypt");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("oui with a key") << u"oui"_s << u"jean.dupont"_s << true << true;
        QTest::newRow("non with a key") << u"non"_s << u"jean.dupont"_s << false << true;
        QTest::newRow("any other value") << u"Oui"_s << u"jean.dupont"_s << false << true;
        QTest::newRow("oui without a key") << u"oui"_s << QString() << true << false;
    }
    void fill_cryptageFollowsTheSettings()
    {
        QFETCH(QString, cryptageSetting);
        QFETCH(QString, apicrypt);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        m_settings.cryptage = cryptageSetting;
        m_settings.apicrypt = apicrypt;
        // A non-empty port must be shown as stored instead of the 25 default.
        m_settings.port = u"587"_s;
        auto d = dialog();
        d->fill();
        QCOMPARE(cryptage(d.get())->isChecked(), checked);
        QCOMPARE(cryptage(d.get())->isEnabled(), enabled);
        QCOMPARE(edit(d.get(), "port")->text(), u"587"_s);
    }

    // Whichever way the dialog closes, it must copy the fields into m_settings and write exactly
    // once.
    void anyClose_takesTheFieldsAndWritesTheGroup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK button") << u"ok"_s;
        QTest::newRow("close box") << u"close"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }
    void anyClose_takesTheFieldsAndWritesTheGroup()
    {
        QFETCH(QString, how);
        m_settings.apicrypt = u"jean.dupont"_s;
        auto d = dialog();
        d->open();
        // Waiting for exposure ensures the clicks, key presses and close reach a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        edit(d.get(), "idmessagerie")->setText(u"dupont"_s);
        edit(d.get(), "passe")->setText(u"Tr3s-S3cret"_s);
        edit(d.get(), "serveur")->setText(u"smtp.example.org"_s);
        edit(d.get(), "port")->setText(u"pas un port"_s); // stored as typed
        edit(d.get(), "email")->setText(u"dupont@example.org"_s);
        // The surrounding spaces are trimmed both in m_settings and in the file, as the checks
        // below show.
        edit(d.get(), "collecte")->setText(u" collecte@service.test "_s);
        edit(d.get(), "certificat")->setText(u"/etc/cabinet/ca.pem"_s);
        cryptage(d.get())->setChecked(true);
        if (how == u"ok")
            QTest::mouseClick(d->findChild<QPushButton *>(u"OK"_s), Qt::LeftButton);
        else if (how == u"close")
            d->close();
        else
            QTest::keyClick(d.get(), Qt::Key_Escape);
        // Polled, because closing may complete through the event loop.
        QTRY_VERIFY(!d->isVisible());
        // Exactly one write, so a close path must not store twice.
        QCOMPARE(m_writes, 1);

        QCOMPARE(m_settings.idMessagerie, u"dupont"_s);
        QCOMPARE(m_settings.motDePasse, u"Tr3s-S3cret"_s);
        QCOMPARE(m_settings.port, u"pas un port"_s);
        QCOMPARE(m_settings.cryptage, u"oui"_s);
        QCOMPARE(stored(u"IdMessagerie"_s), u"dupont"_s);
        QCOMPARE(stored(u"Serveur"_s), u"smtp.example.org"_s);
        QCOMPARE(stored(u"Port"_s), u"pas un port"_s);
        QCOMPARE(stored(u"Cryptage"_s), u"oui"_s);
        QCOMPARE(stored(u"Apicrypt"_s), u"jean.dupont"_s);
        QCOMPARE(stored(u"Email"_s), u"dupont@example.org"_s);
        QCOMPARE(m_settings.adresseCollecte, u"collecte@service.test"_s);
        QCOMPARE(stored(u"Adresse de collecte"_s), u"collecte@service.test"_s);
        QCOMPARE(stored(u"Certificat de l'autorité"_s), u"/etc/cabinet/ca.pem"_s);
        QVERIFY(platform::SecretBox::isProtected(stored(u"Mot de Passe"_s)));
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("Tr3s-S3cret"));
        QVERIFY(m_prompter.asked().isEmpty());
    }

    // The key typed in "cle" only enables the box at the next opening. Accepting with the box
    // unchecked stores cryptage "non".
    void typingAnApicryptKey_enablesCryptageAtTheNextOpening()
    {
        auto d = dialog();
        d->open();
        QVERIFY(!cryptage(d.get())->isEnabled());
        edit(d.get(), "cle")->setText(u"jean.dupont"_s);
        d->accept();
        QCOMPARE(m_settings.cryptage, u"non"_s);
        d->open();
        QVERIFY(cryptage(d.get())->isEnabled());
        QVERIFY(!cryptage(d.get())->isChecked());
    }

    // The file holds "oui" and a key from before, while memory holds "non" and no key. Closing
    // writes the in-memory values over the stored ones.
    void withoutKeysFolder_closingWritesNonAndEmptyApicrypt()
    {
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(u"Praxo 32/Cryptage"_s, u"oui"_s);
            s.setValue(u"Praxo 32/Apicrypt"_s, u"jean.dupont"_s);
        }
        m_settings.cryptage = u"non"_s; // what start-up sets without "clefs"
        auto d = dialog();
        d->fill();
        QVERIFY(!cryptage(d.get())->isChecked() && !cryptage(d.get())->isEnabled());
        d->open();
        d->accept();
        QCOMPARE(stored(u"Cryptage"_s), u"non"_s);
        QCOMPARE(stored(u"Apicrypt"_s), QString());
    }

    void plainStoredPassword_isInForceAndStoredProtectedAtClose()
    {
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(u"Praxo 32/Mot de Passe"_s, u"ancien-clair"_s);
        }
        m_settings.motDePasse = stored(u"Mot de Passe"_s); // as start-up reads it
        // openStoredPassword returns an empty string when the clear stored value is usable as the
        // password.
        QCOMPARE(openStoredPassword(m_settings), QString());
        auto d = dialog();
        d->fill();
        QCOMPARE(edit(d.get(), "passe")->text(), u"ancien-clair"_s);
        d->open();
        d->accept();
        QVERIFY(platform::SecretBox::isProtected(stored(u"Mot de Passe"_s)));
        QCOMPARE(platform::SecretBox().unprotect(stored(u"Mot de Passe"_s)).value_or(QString()),
                 u"ancien-clair"_s);
        QVERIFY(edit(d.get(), "passe")->text().isEmpty()); // no copy left in the hidden dialog
    }

    // Each opening refills the password field from m_settings, and each close stores it back
    // unchanged.
    void openingAgain_keepsThePassword()
    {
        m_settings.motDePasse = u"secret"_s;
        auto d = dialog();
        for (int i = 0; i < 2; ++i) {
            d->open();
            QCOMPARE(edit(d.get(), "passe")->text(), u"secret"_s);
            d->close();
        }
        QCOMPARE(m_settings.motDePasse, u"secret"_s);
    }

    // A write that returns a message makes the dialog pass it to the prompter as exactly one
    // notice.
    void passwordThatCannotBeProtected_isSaid()
    {
        auto d = std::make_unique<Tparamessage>(
            m_settings, [](const shell::MessagingSettings &) { return u"La clé est refusée."_s; },
            m_prompter);
        d->open();
        d->accept();
        QCOMPARE(m_prompter.notices(), QStringList{u"La clé est refusée."_s});
    }

    // showSettings runs modally, so each singleShot(0) fires inside its event loop and ends it.
    // Accept and reject both store, giving two writes. The second opening shows the changed
    // server, so the fields are refilled every time.
    void showSettings_isModalAndRefillsEachTime()
    {
        m_settings.serveur = u"smtp.un.fr"_s;
        m_settings.adresseCollecte = u"collecte@un.test"_s;
        auto d = dialog();
        QTimer::singleShot(0, d.get(), [&d] {
            QVERIFY(d->isModal());
            QCOMPARE(edit(d.get(), "serveur")->text(), u"smtp.un.fr"_s);
            QCOMPARE(edit(d.get(), "collecte")->text(), u"collecte@un.test"_s);
            d->accept();
        });
        d->showSettings();
        m_settings.serveur = u"smtp.deux.fr"_s;
        QTimer::singleShot(0, d.get(), [&d] {
            QCOMPARE(edit(d.get(), "serveur")->text(), u"smtp.deux.fr"_s);
            d->reject();
        });
        d->showSettings();
        QCOMPARE(m_writes, 2);
    }
};

QTEST_MAIN(TestParamessage)
#include "tst_paramessage.moc"
