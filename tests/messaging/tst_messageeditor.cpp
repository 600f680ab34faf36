// The HPRIM editor end to end: correspondents, HPRIM text, encryption, sending to a real SMTP server,
// filing of the sent text.
#include "encoding/Win1252.h"
#include "messaging/Apicrypt.h"
#include "messaging/Connectivity.h"
#include "messaging/SentLetters.h"
#include "messaging/ui/Tajout.h"
#include "messaging/ui/TfrmMessageEditor.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "platform/TextLines.h"

#include "MessagingFixtures.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace praxo;
using namespace praxo::messaging;
using namespace praxo::messaging::ui;
using namespace Qt::StringLiterals;
using Tls = test::SmtpTestServer::Tls;

namespace {

// isConnected returns the field, which a test sets to false to act as offline, and init sets back
// to true.
class FixedConnectivity final : public Connectivity
{
public:
    bool connected = true;
    bool isConnected() override { return connected; }
};

// The file holds two four-line CRLF groups, with É in UTF-8. Roy comes first in the file, so the
// sorted list shows the two rows in the opposite order.
const QByteArray kCorrespondents =
    "Roy \xc3\x89mile\r\n4 quai Est\r\nCardiologue\r\ncardio.roy@hopital.fr\r\n"
    "Bernard Luc\r\n2 rue B\r\nORL\r\nluc.bernard@clinique.fr\r\n";

} // namespace

// The SMTP servers and the key pair are set up once in initTestCase. The home, the correspondents
// file, the settings and the editor are rebuilt before every test in init.
class TestMessageEditor : public QObject
{
    Q_OBJECT

    // The doctor's server: STARTTLS, a certificate from the practice's own authority, AUTH required.
    test::SmtpTestServer m_server;
    // A server that does not offer STARTTLS.
    test::SmtpTestServer m_plainServer;
    test::GpgTestHome m_gpg;
    // The public key is exported once. installApicrypt writes it into each test's own practice
    // folder.
    QByteArray m_publicKey;

    std::unique_ptr<test::TemporaryHome> m_home;
    platform::ScriptedPrompter m_prompter;
    // The fixed date, 5 March 2006, gives both the "05/03/06" line and the "en date du 5 3 2006"
    // file names.
    platform::FixedClock m_clock{QDateTime(QDate(2006, 3, 5), QTime(10, 30))};
    FixedConnectivity m_connectivity;
    // Tests change these settings after the editor is built (cryptage, port, password, server),
    // and the editor's later behaviour follows those changes.
    shell::MessagingSettings m_settings;
    // The config's lambda reads this each time, so a test can switch to an Apicrypt user with no
    // key between two letters.
    QString m_apicryptUser;
    std::unique_ptr<TfrmMessageEditor> m_editor;

    QString practice() const { return m_home->practice(); }
    QString sentFolder() const { return practice() + u"/courrier envoyé"_s; }
    void writeCorrespondents(const QByteArray &bytes)
    {
        QFile f(practice() + u"/hprim.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray correspondentsFile() const
    {
        QFile f(practice() + u"/hprim.ini"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Points the settings at one of the two servers. The port is stored as text, which is the form
    // the editor parses.
    void useServer(const test::SmtpTestServer &server)
    {
        m_settings.serveur = server.host();
        m_settings.port = QString::number(server.port());
    }
    // Replaces any previous editor. The new one loads hprim.ini when it is built, so a test that
    // rewrites the file must call this again.
    void makeEditor()
    {
        MessageEditorConfig config;
        config.practiceFolder = practice();
        config.apicryptUser = [this] { return m_apicryptUser; };
        m_editor =
            std::make_unique<TfrmMessageEditor>(m_settings, m_prompter, m_clock, m_connectivity, config);
    }
    // Installs the library built as PRAXO_DLLAPI into the practice folder and writes the public
    // key as clefs/dupont.asc. Without this, encryption reports that dllapi.so is absent.
    void installApicrypt()
    {
        QVERIFY(test::installDllapi(QStringLiteral(PRAXO_DLLAPI), practice()));
        QVERIFY(QDir().mkpath(practice() + u"/clefs"_s));
        QFile key(practice() + u"/clefs/dupont.asc"_s);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(m_publicKey);
    }
    static HprimHandOver handOver(const QString &sentFolder)
    {
        HprimHandOver h;
        h.courrierEnvoyePath = sentFolder;
        h.patient.nomPrenom = u"MARTIN Élodie"_s;
        h.patient.nom = u"MARTIN"_s;
        h.patient.prenom = u"Élodie"_s;
        h.patient.jour = u"7"_s;
        h.patient.mois = u"11"_s;
        h.patient.annee = u"1961"_s;
        h.patient.ss = u"2611175123456"_s;
        h.patient.adresse = u"12 rue des Lilas"_s; // one line only
        h.senderAddress = u"jean.dupont@cabinet.fr"_s;
        h.expediteur = u"Docteur Jean DUPONT"_s;
        h.prescription = u"Doliprane 1000 mg\r\n1 comprimé matin et soir pendant 5 jours"_s;
        return h;
    }

    // Looks up a widget of the editor by its object name, returning null if there is none.
    template <typename T> T *child(const char *name) const
    {
        return m_editor->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QPlainTextEdit *memo(const char *name) const { return child<QPlainTextEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QTreeWidget *list() const { return child<QTreeWidget>("ListView1"); }
    // Selects the row, then calls the double-click slot directly instead of simulating a real
    // double click.
    void chooseRecipient(int row)
    {
        list()->setCurrentItem(list()->topLevelItem(row));
        m_editor->ListView1DblClick();
    }
    // Hand over, choose a recipient and build the HPRIM text, as the doctor does.
    void prepareMessage(int row = 0)
    {
        m_editor->hprimClick(handOver(sentFolder()));
        chooseRecipient(row);
        // BitBtn1 is only enabled once a recipient has been chosen, so the order of these three
        // steps matters.
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    }
    QStringList sentFiles() const { return QDir(sentFolder()).entryList(QDir::Files, QDir::Name); }
    // cryptage* files appear in the practice folder while an encryption is running. Tests use them
    // to check that a run finished or was ended.
    QStringList cryptageFiles() const { return QDir(practice()).entryList({u"cryptage*"_s}, QDir::Files); }
    // A second patient with a different name, number and prescription, so the decrypted text can
    // be checked to hold no trace of MARTIN.
    static HprimHandOver otherPatient(const QString &sentFolder)
    {
        HprimHandOver h = handOver(sentFolder);
        h.patient.nomPrenom = u"DURAND Paul"_s;
        h.patient.nom = u"DURAND"_s;
        h.patient.prenom = u"Paul"_s;
        h.patient.ss = u"1520375123456"_s;
        h.prescription = u"Amoxicilline 1 g"_s;
        return h;
    }

private Q_SLOTS:
    // Starts a STARTTLS server and a plain one and generates the key pair. Any error string fails
    // before any test runs.
    void initTestCase()
    {
        QString error = m_server.start(Tls::StartTls);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_plainServer.start(Tls::None);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_gpg.generateKey(u"Jean Dupont <jean.dupont@medecin.apicrypt.org>"_s);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_publicKey = m_gpg.exportPublicKey(u"jean.dupont@medecin.apicrypt.org"_s);
    }
    // Settings are rebuilt from scratch each time: clear sending, the test server's credentials, a
    // collection address, and the authority certificate that checks the STARTTLS server.
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        QVERIFY(QDir().mkpath(sentFolder()));
        writeCorrespondents(kCorrespondents);
        m_prompter.clear();
        m_connectivity.connected = true;
        m_settings = {};
        m_settings.email = u"jean.dupont@cabinet.fr"_s;
        m_settings.idMessagerie = QString::fromUtf8(test::SmtpTestServer::user);
        m_settings.motDePasse = QString::fromUtf8(test::SmtpTestServer::password);
        m_settings.cryptage = u"non"_s;
        m_settings.adresseCollecte = u"collecte@apicrypt.test"_s;
        m_settings.certificatAutorite = m_server.certificate();
        useServer(m_server);
        m_apicryptUser = u"jean.dupont"_s;
        makeEditor();
    }
    // The editor is destroyed before the home whose practice folder it works in.
    void cleanup()
    {
        m_editor.reset();
        m_home.reset();
    }

    // Right after creation: two rows sorted by name, with the email in column 3 under "@mail".
    // Both action buttons are disabled, the default subject is filled in, and no question has been
    // asked.
    void creation_loadsTheCorrespondentsSortedByName()
    {
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(list()->topLevelItem(0)->text(0), u"Bernard Luc"_s);
        QCOMPARE(list()->topLevelItem(1)->text(0), u"Roy Émile"_s);
        QCOMPARE(list()->topLevelItem(1)->text(3), u"cardio.roy@hopital.fr"_s);
        QCOMPARE(list()->headerItem()->text(3), u"@mail"_s);
        QCOMPARE(list()->columnWidth(1), 300);
        QVERIFY(!button("BitBtn1")->isEnabled());
        QVERIFY(!button("bbtnOk")->isEnabled());
        QCOMPARE(edit("edtSubject")->text(), u"Compte rendu d'examen médical"_s);
        QCOMPARE(button("BitBtn1")->toolTip(), u"construction du message HPRIM"_s);
        QCOMPARE(button("bbtnOk")->toolTip(), u"Send message now"_s);
        QCOMPARE(button("bbtnCancel")->toolTip(), u"Close window"_s);
        QVERIFY(m_prompter.asked().isEmpty());
    }

    // Two leftover lines after two full groups give two rows and exactly one notice. Building a
    // message leaves the file as it was. Adding a correspondent rewrites it entirely in sorted
    // order without the leftover lines.
    void truncatedFile_loadsWholeGroupsSaysSoAndIsRewrittenOnlyOnChange()
    {
        const QByteArray truncated = kCorrespondents + "Incomplet\r\nadresse\r\n";
        writeCorrespondents(truncated);
        makeEditor();
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"La fin du fichier des correspondants"_s));
        prepareMessage();
        QCOMPARE(correspondentsFile(), truncated);

        // ajouterClick only returns once the add dialog is closed, so the dialog is filled from a
        // zero-delay timer that fires inside its event loop.
        QTimer::singleShot(0, m_editor.get(), [this] {
            auto &a = m_editor->ajout();
            a.findChild<QLineEdit *>(u"nom"_s)->setText(u"Albert Paul"_s);
            a.findChild<QLineEdit *>(u"email"_s)->setText(u"albert@x.fr"_s);
            a.accept();
        });
        m_editor->ajouterClick();
        QCOMPARE(correspondentsFile(),
                 QByteArray("Albert Paul\r\n\r\n\r\nalbert@x.fr\r\n"
                            "Bernard Luc\r\n2 rue B\r\nORL\r\nluc.bernard@clinique.fr\r\n"
                            "Roy \xc3\x89mile\r\n4 quai Est\r\nCardiologue\r\ncardio.roy@hopital.fr\r\n"));
    }

    // The handover fills exp1 from expediteur and copies the prescription to the clipboard. The
    // crypt box is checked from the cryptage "oui" setting, and the window is shown without being
    // modal.
    void handOver_setsExpCopiesThePrescriptionAndShows()
    {
        m_settings.cryptage = u"oui"_s;
        m_editor->hprimClick(handOver(sentFolder()));
        QVERIFY(m_editor->isVisible());
        QVERIFY(!m_editor->isModal());
        QCOMPARE(edit("exp1")->text(), u"Docteur Jean DUPONT"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), handOver(sentFolder()).prescription);
        QVERIFY(child<QCheckBox>("crypt")->isChecked());
    }

    // A double click with no row selected fills nothing and leaves BitBtn1 disabled. Choosing row
    // 1 puts the email in edtTo and the name in dest1.
    void doubleClick_choosesTheRecipientOnlyWhenARowIsSelected()
    {
        m_editor->hprimClick(handOver(sentFolder()));
        m_editor->ListView1DblClick();
        QCOMPARE(edit("edtTo")->text(), QString());
        QVERIFY(!button("BitBtn1")->isEnabled());
        chooseRecipient(1);
        QCOMPARE(edit("edtTo")->text(), u"cardio.roy@hopital.fr"_s);
        QCOMPARE(edit("dest1")->text(), u"Roy Émile"_s);
        QVERIFY(button("BitBtn1")->isEnabled());
    }

    void hprimTwice_appendsTwoCompleteTextsWithTheClipboardOfTheMoment()
    {
        m_editor->hprimClick(handOver(sentFolder()));
        chooseRecipient(1);
        QGuiApplication::clipboard()->setText(u"Autre texte copié"_s);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        QVERIFY(button("bbtnOk")->isEnabled());
        const QStringList lines = platform::textLines(memo("Memo1")->toPlainText());
        QCOMPARE(lines.size(), 2 * 20);
        QCOMPARE(lines.mid(0, 20), lines.mid(20));
        QCOMPARE(lines.at(5), QString()); // one-line address
        QCOMPARE(lines.at(15), QString());
        QCOMPARE(lines.at(9), u"05/03/06"_s);
        QCOMPARE(lines.at(10), u".          JEAN.DUPONT"_s);
        QCOMPARE(lines.at(11), u".          CARDIO.ROY"_s);
        QCOMPARE(lines.at(13), u"Docteur Jean DUPONT- Généraliste"_s);
        QCOMPARE(lines.at(17), u"Autre texte copié"_s);
        QCOMPARE(lines.at(18), u"****FIN****"_s);
        QCOMPARE(lines.at(19), u"****FIN FICHIER****"_s);
    }

    // The recipient line comes from the text in edtTo, not from the list row, so an address with
    // no '@' leaves only the prefix.
    void recipientWithoutAtSign_givesBareLine12()
    {
        m_editor->hprimClick(handOver(sentFolder()));
        chooseRecipient(0);
        edit("edtTo")->setText(u"secretariat"_s);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        QCOMPARE(platform::textLines(memo("Memo1")->toPlainText()).at(11), u".          "_s);
    }

    void clearSending_isReceivedThenEditorIsEmptiedAndTextFiled()
    {
        const int before = m_server.received().size();
        prepareMessage(1);
        // Checking the receipt box adds Disposition-Notification-To with the sender address. The
        // line appended by hand becomes part of what is sent.
        child<QCheckBox>("chkReturnReciept")->setChecked(true);
        memo("Memo1")->appendPlainText(u"Ajout du médecin: cœur normal."_s);
        const QStringList sentLines = platform::textLines(memo("Memo1")->toPlainText());
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices(), QStringList{});
        QVERIFY(m_server.waitForMessages(before + 1));

        // The server's record shows authentication, the single recipient and the envelope sender.
        // The body equals the memo lines joined with CRLF, in windows-1252 since "cœur" fits that
        // code page.
        const QJsonObject got = m_server.received().at(before);
        QVERIFY(got[u"authenticated"_s].toBool());
        QCOMPARE(got[u"rcpt_tos"_s].toArray().toVariantList(), QVariantList{u"cardio.roy@hopital.fr"_s});
        QCOMPARE(got[u"mail_from"_s].toString(), u"jean.dupont@cabinet.fr"_s);
        const QJsonObject headers = got[u"headers"_s].toObject();
        QCOMPARE(headers[u"From"_s].toString(), u"jean.dupont@cabinet.fr"_s);
        QCOMPARE(headers[u"Reply-To"_s].toString(), u"jean.dupont@cabinet.fr"_s);
        QCOMPARE(headers[u"Subject"_s].toString(), u"Compte rendu d'examen médical"_s);
        QCOMPARE(headers[u"Disposition-Notification-To"_s].toString(), u"jean.dupont@cabinet.fr"_s);
        QCOMPARE(got[u"charset"_s].toString(), u"windows-1252"_s);
        QCOMPARE(got[u"body"_s].toString(), crlfText(sentLines));

        // After a successful sending, the editor is hidden, its fields, memos, selection and
        // buttons are reset, and the text is filed.
        QVERIFY(!m_editor->isVisible());
        QVERIFY(!button("bbtnOk")->isEnabled() && !button("BitBtn1")->isEnabled());
        for (const char *name : {"edtTo", "dest1", "exp1"})
            QCOMPARE(edit(name)->text(), QString());
        QVERIFY(memo("Memo1")->toPlainText().isEmpty() && memo("Memo2")->toPlainText().isEmpty());
        QVERIFY(list()->selectedItems().isEmpty());
        // The file name is nomPrenom followed by "-en date du d m yyyy" with day and month
        // unpadded, and its UTF-8 content equals the body sent.
        QCOMPARE(sentFiles(), QStringList{u"MARTIN Élodie-en date du 5 3 2006.txt"_s});
        QFile filed(sentFolder() + u"/MARTIN Élodie-en date du 5 3 2006.txt"_s);
        QVERIFY(filed.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(filed.readAll()), crlfText(sentLines));
    }

    // A second text for the same patient on the same day gets " (2)" before ".txt", and the first
    // copy is kept.
    void secondSendingSameDay_keepsTheFirstCopy()
    {
        prepareMessage();
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        prepareMessage();
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices(), QStringList{});
        QCOMPARE(sentFiles(), (QStringList{u"MARTIN Élodie-en date du 5 3 2006 (2).txt"_s,
                                           u"MARTIN Élodie-en date du 5 3 2006.txt"_s}));
    }

    // '/' and the leading '.' of the name become '_', so "../../Evil Élodie" is filed as
    // "_._.._Evil Élodie-…". Nothing is written to the practice folder or to the home.
    void patientNamedWithParentFolders_isFiledInsideTheFolder()
    {
        HprimHandOver h = handOver(sentFolder());
        h.patient.nom = u"../../Evil"_s;
        h.patient.nomPrenom = u"../../Evil Élodie"_s;
        m_editor->hprimClick(h);
        chooseRecipient(0);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices(), QStringList{});
        QCOMPARE(sentFiles(), QStringList{u"_._.._Evil Élodie-en date du 5 3 2006.txt"_s});
        QCOMPARE(QDir(practice()).entryList(QDir::Files).filter(u"Evil"_s), QStringList{});
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});
    }

    // With encryption, bbtnOk stays disabled until Memo2 holds the PGP armour, and the cryptage
    // files are gone by then. The message goes over TLS to the collection address only, both as
    // envelope recipient and as To header.
    void encryptedSending_goesToTheServiceAndDecryptsToTheHprimText()
    {
        installApicrypt();
        m_settings.cryptage = u"oui"_s;
        useServer(m_server);
        const int before = m_server.received().size();
        prepareMessage(1);
        QVERIFY(child<QCheckBox>("crypt")->isChecked());
        // Nothing can be sent before the letter's own encrypted text is there.
        QVERIFY(!button("bbtnOk")->isEnabled());
        const QStringList clearLines = platform::textLines(memo("Memo1")->toPlainText());
        // Encryption runs in the background, so the test waits up to 60 seconds for Memo2 to fill.
        QTRY_VERIFY_WITH_TIMEOUT(!memo("Memo2")->toPlainText().isEmpty(), 60000);
        QVERIFY(memo("Memo2")->toPlainText().startsWith(u"-----BEGIN PGP MESSAGE-----"_s));
        QVERIFY(button("bbtnOk")->isEnabled());
        QCOMPARE(cryptageFiles(), QStringList{});

        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices(), QStringList{});
        QVERIFY(m_server.waitForMessages(before + 1));
        const QJsonObject got = m_server.received().at(before);
        QVERIFY(got[u"tls"_s].toBool());
        QCOMPARE(got[u"rcpt_tos"_s].toArray().toVariantList(), QVariantList{u"collecte@apicrypt.test"_s});
        QCOMPARE(got[u"headers"_s].toObject()[u"To"_s].toString(), u"collecte@apicrypt.test"_s);
        QString error;
        // The body decrypts to the clear text in windows-1252. The real recipient is named only
        // inside it, on the CARDIO.ROY line.
        const QByteArray decrypted = m_gpg.decrypt(got[u"body"_s].toString().toLatin1(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(encoding::fromWin1252(decrypted), crlfText(clearLines));
        QVERIFY(clearLines.contains(u".          CARDIO.ROY"_s)); // the recipient is named inside
        QCOMPARE(sentFiles(), QStringList{u"MARTIN Élodie-en date du 5 3 2006.txt"_s});
    }

    // Without the library, the text is still built and a notice says why. Clicking bbtnOk gives a
    // second notice and leaves the editor open, and nothing is received or filed.
    void cryptageWithoutLibrary_buildsTheTextAndSaysWhyNothingIsSent()
    {
        m_settings.cryptage = u"oui"_s;
        const int before = m_server.received().size();
        prepareMessage();
        QVERIFY(!memo("Memo1")->toPlainText().isEmpty());
        QCOMPARE(cryptageFiles(), QStringList{});
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"dllapi.so » est absente"_s));
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices().size(), 2);
        QVERIFY2(m_prompter.notices().last().startsWith(
                     u"Le message n'a pas été chiffré : rien n'a été envoyé."_s),
                 qPrintable(m_prompter.notices().last()));
        QVERIFY(m_editor->isVisible());
        // The wait lets a sending that should not have started reach the server before the count
        // is checked.
        QTest::qWait(200);
        QCOMPARE(m_server.received().size(), before);
        QCOMPARE(sentFiles(), QStringList{});
    }

    void cancelledLetter_isNeverSentForTheNextPatient()
    {
        installApicrypt();
        m_settings.cryptage = u"oui"_s;
        const int before = m_server.received().size();
        // Patient A's letter is being encrypted when the doctor cancels it.
        prepareMessage(1);
        // Cancelling while patient A's letter is being encrypted: once both Apicrypt timers stop,
        // Memo2 stays empty and no cryptage file is left.
        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_editor->apicrypt().timer1().isActive() && !m_editor->apicrypt().timer2().isActive(), 60000);
        QTest::qWait(300);
        QCOMPARE(memo("Memo2")->toPlainText(), QString());
        QCOMPARE(cryptageFiles(), QStringList{});

        // Patient B's letter: its encryption fails (no key for this user).
        m_apicryptUser = u"inconnu"_s;
        m_editor->hprimClick(otherPatient(sentFolder()));
        chooseRecipient(1);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_editor->apicrypt().isRunning(), 60000);
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"a refusé de chiffrer"_s));
        QCOMPARE(memo("Memo2")->toPlainText(), QString());
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices().size(), 2);
        QVERIFY(m_prompter.notices().last().startsWith(u"Le message n'a pas été chiffré"_s));
        QVERIFY(m_editor->isVisible());
        QTest::qWait(200);
        QCOMPARE(m_server.received().size(), before);
        QCOMPARE(sentFiles(), QStringList{});

        // Once B's letter is encrypted, B's letter is what goes and what is filed.
        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        m_apicryptUser = u"jean.dupont"_s;
        m_editor->hprimClick(otherPatient(sentFolder()));
        chooseRecipient(1);
        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        const QStringList clearLines = platform::textLines(memo("Memo1")->toPlainText());
        QVERIFY(clearLines.contains(u"DURAND"_s));
        QTRY_VERIFY_WITH_TIMEOUT(button("bbtnOk")->isEnabled(), 60000);
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QVERIFY(m_server.waitForMessages(before + 1));
        QString error;
        const QByteArray decrypted =
            m_gpg.decrypt(m_server.received().at(before)[u"body"_s].toString().toLatin1(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(encoding::fromWin1252(decrypted), crlfText(clearLines));
        QVERIFY(!decrypted.contains("MARTIN"));
        QCOMPARE(sentFiles(), QStringList{u"DURAND Paul-en date du 5 3 2006.txt"_s});
        QCOMPARE(m_server.received().size(), before + 1);
    }

    // Each row names a failure and the start of the one notice it must give. The plain server
    // offers no STARTTLS, and the notice names it with its port.
    void failures_leaveTheEditorAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("said");
        QTest::newRow("no connection")
            << u"offline"_s
            << u"Absence de connexion internet active: veuillez vous connecter sur internet"_s;
        QTest::newRow("port not a number")
            << u"port"_s << u"'vingt-cinq' n'est pas une valeur entière correcte"_s;
        QTest::newRow("wrong password") << u"password"_s << u"L'envoi du message a échoué: "_s;
        QTest::newRow("server without encryption") << u"plain"_s << u"Le serveur SMTP « 127.0.0.1 » (port "_s;
        QTest::newRow("message emptied by hand")
            << u"empty"_s << u"Le message est vide : rien n'a été envoyé."_s;
    }
    // After any failure, the notice does not contain the password, and the editor keeps its text,
    // fields and enabled buttons. Nothing is filed, the main server receives nothing, and the
    // plain server never sees a login or a message.
    void failures_leaveTheEditorAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, said);
        const int before = m_server.received().size();
        prepareMessage(1);
        if (failure == u"offline")
            m_connectivity.connected = false;
        if (failure == u"port")
            m_settings.port = u"vingt-cinq"_s;
        if (failure == u"password")
            m_settings.motDePasse = u"faux"_s;
        if (failure == u"plain")
            useServer(m_plainServer);
        if (failure == u"empty")
            memo("Memo1")->clear();
        const QString text = memo("Memo1")->toPlainText();
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY2(m_prompter.notices().first().startsWith(said), qPrintable(m_prompter.notices().first()));
        QVERIFY(!m_prompter.notices().first().contains(QString::fromUtf8(test::SmtpTestServer::password)));
        QVERIFY(m_editor->isVisible());
        QCOMPARE(memo("Memo1")->toPlainText(), text);
        QCOMPARE(edit("edtTo")->text(), u"cardio.roy@hopital.fr"_s);
        QCOMPARE(edit("exp1")->text(), u"Docteur Jean DUPONT"_s);
        QVERIFY(button("bbtnOk")->isEnabled() && button("BitBtn1")->isEnabled());
        QCOMPARE(sentFiles(), QStringList{});
        QTest::qWait(200);
        QCOMPARE(m_server.received().size(), before);
        QCOMPARE(m_plainServer.authAttempts(), QList<QJsonObject>{});
        QVERIFY(m_plainServer.received().isEmpty());
        // An emptied memo is only checked for the refusal, with no second sending.
        if (failure == u"empty")
            return;

        // The doctor mends the cause and sends again.
        m_connectivity.connected = true;
        // useServer also restores the port, which mends the "port" case as well as the "plain"
        // one.
        useServer(m_server);
        m_settings.motDePasse = QString::fromUtf8(test::SmtpTestServer::password);
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QVERIFY(m_server.waitForMessages(before + 1));
        QCOMPARE(sentFiles().size(), 1);
    }

    // The clear is needed because prepareMessage, with encryption on and no library installed,
    // already adds a notice. Without it that notice would be counted here.
    void encryptedSendingWithoutCollectionAddress_sendsNothingAndSaysSo()
    {
        m_settings.adresseCollecte.clear();
        m_settings.cryptage = u"oui"_s;
        const int before = m_server.received().size();
        prepareMessage();
        m_prompter.clear();
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().startsWith(u"L'adresse de collecte"_s));
        QVERIFY(m_editor->isVisible());
        QVERIFY(button("bbtnOk")->isEnabled());
        QTest::qWait(200);
        QCOMPARE(m_server.received().size(), before);
    }

    // With the sent folder removed, the message is still received, but one notice says it could
    // not be filed. The text stays in Memo1 and bbtnOk is disabled.
    void sentFolderMissing_isSaidAfterSendingAndTextsStay()
    {
        QVERIFY(QDir(sentFolder()).removeRecursively());
        const int before = m_server.received().size();
        prepareMessage();
        const QString text = memo("Memo1")->toPlainText();
        QTest::mouseClick(button("bbtnOk"), Qt::LeftButton);
        QVERIFY(m_server.waitForMessages(before + 1));
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"n'a pas pu être classé"_s));
        QCOMPARE(memo("Memo1")->toPlainText(), text);
        QVERIFY(!button("bbtnOk")->isEnabled());
    }

    // cryptage.txt exists right after the text is built. Cancelling removes it, stops Apicrypt,
    // empties and hides the editor and disables both buttons.
    void cancel_emptiesHidesAndEndsTheEncryption()
    {
        installApicrypt();
        m_settings.cryptage = u"oui"_s;
        prepareMessage();
        QCOMPARE(cryptageFiles(), QStringList{u"cryptage.txt"_s});
        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QVERIFY(!button("bbtnOk")->isEnabled() && !button("BitBtn1")->isEnabled());
        for (const char *name : {"edtTo", "dest1", "exp1"})
            QCOMPARE(edit(name)->text(), QString());
        QVERIFY(memo("Memo1")->toPlainText().isEmpty());
        QVERIFY(memo("Memo2")->toPlainText().isEmpty());
        QVERIFY(list()->selectedItems().isEmpty());
        QVERIFY(!m_editor->apicrypt().isRunning());
        QCOMPARE(cryptageFiles(), QStringList{});
    }

    void ajouter_addsInNameOrderAndRewritesTheFile_cancelChangesNothing()
    {
        // Rejecting the dialog leaves the list and the file exactly as they were.
        QTimer::singleShot(0, m_editor.get(), [this] { m_editor->ajout().reject(); });
        m_editor->ajouterClick();
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(correspondentsFile(), kCorrespondents);

        // The dialog's OK stays disabled with name, address and speciality filled in, and is
        // enabled only once the email is set.
        QTimer::singleShot(0, m_editor.get(), [this] {
            auto &a = m_editor->ajout();
            QCOMPARE(a.windowTitle(), u"Correspondants"_s);
            QCOMPARE(a.size(), QSize(250, 167));
            auto *ok = a.findChild<QPushButton *>(u"OK"_s);
            QVERIFY(!ok->isEnabled());
            a.findChild<QLineEdit *>(u"nom"_s)->setText(u"Dubois Anne"_s);
            a.findChild<QLineEdit *>(u"adresse"_s)->setText(u"1 place Nette"_s);
            a.findChild<QLineEdit *>(u"spec"_s)->setText(u"Dermatologue"_s);
            QVERIFY(!ok->isEnabled());
            a.findChild<QLineEdit *>(u"email"_s)->setText(u"anne.dubois@derm.fr"_s);
            QVERIFY(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        m_editor->ajouterClick();
        // Dubois lands at row 1, between Bernard and Roy, and the whole file is rewritten in that
        // order.
        QCOMPARE(list()->topLevelItem(1)->text(0), u"Dubois Anne"_s);
        QCOMPARE(list()->topLevelItem(1)->text(2), u"Dermatologue"_s);
        QCOMPARE(correspondentsFile(),
                 QByteArray("Bernard Luc\r\n2 rue B\r\nORL\r\nluc.bernard@clinique.fr\r\n"
                            "Dubois Anne\r\n1 place Nette\r\nDermatologue\r\nanne.dubois@derm.fr\r\n"
                            "Roy \xc3\x89mile\r\n4 quai Est\r\nCardiologue\r\ncardio.roy@hopital.fr\r\n"));
    }

    // The question defaults to No, and answering No removes nothing. queueYes(2) answers the next
    // two questions.
    void supprimer_asksAndDeletesOnYesOnly()
    {
        list()->setCurrentItem(list()->topLevelItem(0));
        m_prompter.queueNo();
        m_editor->supprimerClick();
        QCOMPARE(m_prompter.asked().last().text, u"Voulez-vous supprimer ce correspondant?"_s);
        QCOMPARE(m_prompter.asked().last().byDefault, platform::Answer::No);
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(correspondentsFile(), kCorrespondents);

        m_prompter.queueYes(2);
        // Row 0 is still selected from the first attempt, so Bernard is removed. Roy is then
        // selected and removed, leaving an empty file that a new editor loads as zero rows.
        m_editor->supprimerClick();
        list()->setCurrentItem(list()->topLevelItem(0));
        m_editor->supprimerClick();
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(correspondentsFile(), QByteArray());
        makeEditor(); // the next start
        QCOMPARE(list()->topLevelItemCount(), 0);
    }

    void correspondentsFileUnwritable_isSaidAndTheListKeepsTheChange()
    {
        QVERIFY(QFile::remove(practice() + u"/hprim.ini"_s));
        // A folder in place of hprim.ini makes saving fail. The notice is shown, and the new row
        // stays in the list, making three rows.
        QVERIFY(QDir().mkpath(practice() + u"/hprim.ini"_s)); // a folder in the file's place
        QTimer::singleShot(0, m_editor.get(), [this] {
            auto &a = m_editor->ajout();
            a.findChild<QLineEdit *>(u"nom"_s)->setText(u"Zed"_s);
            a.findChild<QLineEdit *>(u"email"_s)->setText(u"zed@x.fr"_s);
            a.accept();
        });
        m_editor->ajouterClick();
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().contains(u"n'a pas pu être enregistré"_s));
        QCOMPARE(list()->topLevelItemCount(), 3);
    }
};

// The editor is a widget, so this test runs with a full application.
QTEST_MAIN(TestMessageEditor)
#include "tst_messageeditor.moc"
