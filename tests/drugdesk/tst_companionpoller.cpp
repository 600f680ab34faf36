// The main program's side of the companion link on a real practice database: the request of the current
// patient on the clipboard, `Timer2`, the answer taken into the prescription and recorded in the notes.
#include "TestEnvironment.h"

#include "RecordingLauncher.h"
#include "app/PracticeAdapters.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "platform/SecretClipboard.h"
#include "prescriptions/ui/CompanionPoller.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "shell/Settings.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;

namespace {

// The prescriptions tab's own services; the link under test reads and writes the practice's patient.
class NoPatient final : public PatientContext
{
public:
    double fileNumber() const override { return 0; }
    QString nomPrenom() const override { return {}; }
    QString pastIllnesses() const override { return {}; }
    void appendToNotes(const QString &) override {}
};
// Finds no dosage for any product, so the page gets no dosage text from this catalogue.
class NoCatalog final : public DrugCatalog
{
public:
    std::optional<QString> posologieOf(const QString &) const override { return std::nullopt; }
};
// Discards every archived prescription; the tests check the practice's notes tables instead.
class NoArchive final : public PrescriptionArchive
{
public:
    void archive(double, const QString &, const QString &) override {}
};

// Values for one practice patient, spread by addPatient over the identity, stat and ante tables.
// taille and poids use the stored series form of date and value pairs ended by carriage returns,
// and an invalid pregnancy date means none.
struct Patient
{
    double number;
    QString sexe;
    QString annee;
    QString taille;
    QString poids;
    QString clearance;
    QDate pregnancy;
    QString allergies;
};

} // namespace

class CompanionPollerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    std::unique_ptr<patients::PracticeTables> m_tables;
    std::unique_ptr<app::PracticePatient> m_current;
    std::unique_ptr<QSettings> m_settings;
    platform::ScriptedPrompter m_prompter;
    // A fixed clock makes the age and pregnancy weeks in the expected requests reproducible.
    platform::FixedClock m_clock{QDateTime(QDate(2005, 3, 1), QTime(10, 0))};
    // Records the programs the poller would start, instead of starting them.
    test::RecordingLauncher m_launcher;
    NoPatient m_patient;
    NoCatalog m_catalog;
    NoArchive m_archive;
    shell::HeaderSettings m_header;
    shell::MarginSettings m_margins;
    std::unique_ptr<PrescriptionsPage> m_page;
    // Owned by the page, its Qt parent, so it is deleted together with m_page and never by the
    // test.
    CompanionPoller *m_poller = nullptr;

    // The one application clipboard, shared by every test; init clears it.
    QClipboard &clipboard() { return *QGuiApplication::clipboard(); }

    void addPatient(const Patient &p)
    {
        data::Table &id = m_tables->identity();
        // The identity row is inserted and posted first. stat and ante are then edited and posted
        // rather than inserted, and the test relies on each having a row for the patient just
        // added.
        id.insert();
        id.setValue(QStringLiteral("Nom"), QStringLiteral("PATIENT"));
        id.setValue(QStringLiteral("Prénom"), QStringLiteral("Test"));
        // QString::arg on a double prints a whole number without decimals, so patient 1 is named
        // 'PATIENT 1'.
        id.setValue(QStringLiteral("NomPrénom"), QStringLiteral("PATIENT %1").arg(p.number));
        id.setValue(patients::FileNumber, p.number);
        id.setValue(QStringLiteral("Sexe"), p.sexe);
        id.setValue(QStringLiteral("Année"), p.annee);
        id.post();
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(QStringLiteral("Taille"), p.taille);
        stat.setValue(QStringLiteral("Poids"), p.poids);
        stat.setValue(QStringLiteral("Clearance"), p.clearance);
        // Only a valid date is written, so patients without a pregnancy leave the field untouched.
        if (p.pregnancy.isValid())
            stat.setValue(QStringLiteral("Début grossesse"), p.pregnancy);
        stat.post();
        data::Table &ante = m_tables->ante();
        ante.edit();
        ante.setValue(QStringLiteral("Allergies médicamenteuses"), p.allergies);
        ante.post();
    }

    // Makes the patient current for m_current. A failed QVERIFY here returns only from goTo, yet
    // it still marks the calling test as failed.
    void goTo(double number) { QVERIFY(m_tables->identity().locate(patients::FileNumber, number)); }

    QString stored(data::Table &t, const QString &field)
    {
        // Rereads the table, so the value compared is what was posted and not what this table
        // object last held.
        t.refresh();
        return t.text(field);
    }

private Q_SLOTS:
    void init()
    {
        // Every test gets a fresh home and database: the schema is created, the tables are opened,
        // and then the current-patient adapter is built on them.
        m_home = std::make_unique<test::TemporaryHome>();
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(
            test::freshDatabaseUrl(data::Engine::SQLite, m_home->path(), QStringLiteral("p"))));
        m_db->createSchema(patients::practiceTables());
        m_tables = std::make_unique<patients::PracticeTables>(*m_db);
        m_tables->openAll();
        m_current = std::make_unique<app::PracticePatient>(*m_tables);
        m_settings = std::make_unique<QSettings>(m_home->config() + QStringLiteral("/praxo.ini"),
                                                 QSettings::IniFormat);
        // The prompter and launcher are members kept across tests, so their records are emptied
        // here.
        m_prompter.clear();
        m_launcher.programs.clear();
        m_page = std::make_unique<PrescriptionsPage>(PrescriptionsServices{
            m_prompter, m_clock, m_patient, m_catalog, m_archive, m_header, m_margins, *m_settings});
        // The poller is built after the page that parents it. It reads the practice patient
        // through m_current and starts the program at the path given last.
        m_poller = new CompanionPoller({*m_page, *m_current, m_launcher, m_clock, m_prompter, clipboard(),
                                        QStringLiteral("/opt/praxo/drugdesk")},
                                       m_page.get());
        // Cleared after construction, so no earlier test's clipboard text can be polled.
        clipboard().clear();

        addPatient({1, QStringLiteral("Feminin"), QStringLiteral("1971"),
                    QStringLiteral("01/01/2004\r163\r01/02/2005\r165\r"), QStringLiteral("01/02/2005\r60\r"),
                    QStringLiteral("85,5"), QDate(2005, 1, 1),
                    QStringLiteral("Allergie à la pénicilline\r\nsulfamides\r\n")});
        addPatient({2,
                    QStringLiteral("Masculin"),
                    QStringLiteral("1935"),
                    QStringLiteral("d\r178\r"),
                    QStringLiteral("d\r81\r"),
                    QString(),
                    {},
                    QString()});
        // Patient 3 has no sex and a birth year later than the clock's, which yields an empty age
        // line.
        addPatient({3, QString(), QStringLiteral("2010"), QString(), QString(), QString(), {}, QString()});
    }
    void cleanup()
    {
        // The page goes first, taking the poller with it, before the adapter and tables they use.
        // The home is removed last because the database file lives in it.
        m_page.reset();
        m_current.reset();
        m_tables.reset();
        m_db.reset();
        m_home.reset();
    }

    // Expected blocks built from the database. Patient 1's age 34 and weeks 8 come from the fixed
    // clock, height and weight are the last series values, and the clearance keeps its decimal
    // comma.
    void request_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("pregnant woman with allergies, height, weight and clearance")
            << 1.0 << QStringList{QStringLiteral("->VIDALCD"), QStringLiteral("1"),
                                  QStringLiteral("34"),        QStringLiteral("165"),
                                  QStringLiteral("60"),        QStringLiteral("8"),
                                  QStringLiteral("85,5"),      QStringLiteral("Allergie à la pénicilline"),
                                  QStringLiteral("sulfamides")};
        // No allergy, clearance or pregnancy: weeks and clearance are written as 0 and the block
        // stops at seven lines.
        QTest::newRow("man without allergy, clearance or pregnancy: seven lines")
            << 2.0 << QStringList{QStringLiteral("->VIDALCD"), QStringLiteral("0"),  QStringLiteral("70"),
                                  QStringLiteral("178"),       QStringLiteral("81"), QStringLiteral("0"),
                                  QStringLiteral("0")};
        QTest::newRow("no sex, a birth year to come, no height or weight")
            << 3.0
            << QStringList{QStringLiteral("->VIDALCD"), QStringLiteral("-1"), QString(), QString(), QString(),
                           QStringLiteral("0"),         QStringLiteral("0")};
    }
    void request()
    {
        QFETCH(double, number);
        QFETCH(QStringList, lines);
        goTo(number);
        // One call writes the block, starts the companion at the configured path and starts a 100
        // ms timer named Timer2, without any prompt.
        m_poller->sendRequest();
        QCOMPARE(clipboard().text(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QVERIFY(platform::holdsSecretText(clipboard())); // kept by no clipboard manager
        QCOMPARE(m_launcher.programs, QStringList{QStringLiteral("/opt/praxo/drugdesk")});
        QVERIFY(m_poller->isWaiting());
        QCOMPARE(m_poller->timer()->objectName(), QStringLiteral("Timer2"));
        QCOMPARE(m_poller->timer()->interval(), 100);
        QVERIFY(m_prompter.asked().isEmpty());
    }

    void request_takesWhatTheDoctorTypedWithoutPosting()
    {
        goTo(2);
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(QStringLiteral("Clearance"), QStringLiteral("29"));
        m_poller->sendRequest();
        // Index 6 is the clearance line, counting the marker as 0. The value sits in the stat
        // table's unposted edit buffer and is still sent.
        QCOMPARE(clipboard().text().split(QStringLiteral("\r\n")).value(6), QStringLiteral("29"));
    }

    void vidalClick_sendsAgainWhileWaiting()
    {
        goTo(2);
        m_poller->sendRequest();
        // A second click while waiting overwrites whatever the doctor put on the clipboard with a
        // new request, and starts the program again.
        clipboard().setText(QStringLiteral("autre chose"));
        m_poller->sendRequest();
        QVERIFY(clipboard().text().startsWith(QStringLiteral("->VIDALCD\r\n0\r\n")));
        QCOMPARE(m_launcher.programs.size(), 2);
        QVERIFY(m_poller->isWaiting());
    }

    void poll_leavesUnrelatedTextAlone()
    {
        goTo(1);
        m_poller->sendRequest();
        for (const QString &text :
             {QStringLiteral("Bonjour\r\nVIDALCD->"), QStringLiteral("vidalcd->\r\n- A : "), QString()}) {
            clipboard().setText(text);
            // poll is called directly, so no event loop or timer is involved.
            m_poller->poll();
            QCOMPARE(clipboard().text(), text);
            QVERIFY(m_poller->isWaiting());
        }
        QCOMPARE(m_page->memoLines(), QStringList());
    }

    void poll_takesTheAnswerWithinAFewTicks()
    {
        goTo(1);
        // A consultation text is stored first, to show that the recorded texts are appended after
        // it rather than replacing it.
        m_tables->consult().updateStoredText(QStringLiteral("Consultation"),
                                             [](const QString &) { return QStringLiteral("01/03/2005"); });
        // Memo content that comes before the answer; its hyphenated line is recorded again along
        // with the answer's.
        m_page->appendToMemo({QStringLiteral("- DOLIPRANE 500"), QStringLiteral("1 cp le soir")});
        m_poller->sendRequest();
        QSignalSpy taken(m_poller, &CompanionPoller::answerTaken);
        clipboard().setText(
            QStringLiteral("VIDALCD->\r\n- PARADÉMO 500 mg, comprimé : \r\n\r\n1 cp le matin pendant "
                           "8 jours\r\n\r\n<non 100%>\r\n\r\n"));
        // QTRY spins the event loop, letting Timer2's 100 ms ticks fire until the answer is taken
        // or one second passes.
        QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, 1000);
        QVERIFY(!m_poller->isWaiting());
        QCOMPARE(clipboard().text(), QString());
        QCOMPARE(m_page->memoLines(),
                 (QStringList{QStringLiteral("- DOLIPRANE 500"), QStringLiteral("1 cp le soir"),
                              QStringLiteral("- PARADÉMO 500 mg, comprimé : "), QString(),
                              QStringLiteral("1 cp le matin pendant 8 jours"), QString(),
                              QStringLiteral("<non 100%>"), QString()}));
        // Computed over the whole memo once the answer is appended. Only the two hyphenated lines
        // count, each loses two characters at each end, and each goes after a lone carriage
        // return.
        const QString added = QStringLiteral("\rDOLIPRANE 5\rPARADÉMO 500 mg, comprimé ");
        QCOMPARE(stored(m_tables->consult(), QStringLiteral("Consultation")),
                 QStringLiteral("01/03/2005") + added);
        // The treatment field was empty, so it holds exactly the added texts.
        QCOMPARE(stored(m_tables->ttt(), QStringLiteral("Traitement général")), added);
        QVERIFY(m_prompter.asked().isEmpty());

        // Polling has stopped: a second answer stays on the clipboard for the doctor.
        clipboard().setText(QStringLiteral("VIDALCD->\r\n- B : \r\n"));
        // Three timer intervals pass; had polling continued, the answer would have been taken and
        // the clipboard emptied.
        QTest::qWait(300);
        QCOMPARE(clipboard().text(), QStringLiteral("VIDALCD->\r\n- B : \r\n"));
    }

    void poll_markerAlone_recordsTheHyphenatedLinesAgain()
    {
        goTo(2);
        m_page->appendToMemo({QStringLiteral("- KETODEMO : qsp 8 jours")});
        m_poller->sendRequest();
        // Marker with no lines: the memo is unchanged, but its hyphenated line is still recorded,
        // losing '- ' and the final 'rs'.
        clipboard().setText(QStringLiteral("VIDALCD->\r\n"));
        m_poller->poll();
        QVERIFY(!m_poller->isWaiting());
        QCOMPARE(clipboard().text(), QString());
        QCOMPARE(m_page->memoLines(), QStringList{QStringLiteral("- KETODEMO : qsp 8 jours")});
        QCOMPARE(stored(m_tables->ttt(), QStringLiteral("Traitement général")),
                 QStringLiteral("\rKETODEMO : qsp 8 jou"));
    }

    void stop_endsThePollAndTakesBackAnUnreadRequest()
    {
        goTo(1);
        m_poller->sendRequest();
        // stop empties the clipboard only while it still holds the poller's own request.
        m_poller->stop();
        QVERIFY(!m_poller->isWaiting());
        QCOMPARE(clipboard().text(), QString());
        // What the doctor copied since is not the program's to take away.
        m_poller->sendRequest();
        clipboard().setText(QStringLiteral("copié par le médecin"));
        m_poller->stop();
        QCOMPARE(clipboard().text(), QStringLiteral("copié par le médecin"));
        clipboard().setText(QStringLiteral("VIDALCD->\r\n- A : \r\n"));
        // No answer is taken after stop, even a well-formed one left there for 300 ms.
        QTest::qWait(300);
        QCOMPARE(m_page->memoLines(), QStringList());
    }

    void sendRequest_disablesPrintingOfATwoZonePrescription()
    {
        goTo(1);
        // A separator makes a two-zone prescription; tabChanged refreshes the buttons, so normal
        // printing starts out enabled.
        m_page->insertSeparator();
        m_page->tabChanged();
        QVERIFY(m_page->normalButton()->isEnabled());
        // Sending the request disables both print buttons.
        m_poller->sendRequest();
        QVERIFY(!m_page->normalButton()->isEnabled());
        QVERIFY(!m_page->certifButton()->isEnabled());
    }

    void link_vidalEnabledOnlyWhenTheCompanionIsThere()
    {
        // The default companion path ends in the program's name. Each call below builds a link for
        // the given path and enables the button or not from what that path is.
        QVERIFY(companionProgram().endsWith(QStringLiteral("/drugdesk")));
        const QString program = m_home->path() + QStringLiteral("/bin/drugdesk");
        delete makeCompanionLink(*m_page, *m_current, m_launcher, m_clock, m_prompter, program);
        QVERIFY(!m_page->vidalButton()->isEnabled());
        // A directory at the program path does not count as the program.
        QDir().mkpath(program);
        delete makeCompanionLink(*m_page, *m_current, m_launcher, m_clock, m_prompter, program);
        QVERIFY2(!m_page->vidalButton()->isEnabled(), "a folder of that name is no program");
        // Removed so that a file can be created at the same path.
        QDir().rmdir(program);

        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An empty file at the path is enough to enable the button. This link is kept and driven
        // by the click below.
        CompanionPoller *link =
            makeCompanionLink(*m_page, *m_current, m_launcher, m_clock, m_prompter, program);
        QVERIFY(m_page->vidalButton()->isEnabled());
        goTo(2);
        // The click sends the current patient's request (patient 2, sex 0) through this link
        // rather than through m_poller.
        m_page->vidalButton()->click();
        QCOMPARE(m_launcher.programs, QStringList{program});
        QVERIFY(link->isWaiting());
        QVERIFY(clipboard().text().startsWith(QStringLiteral("->VIDALCD\r\n0\r\n")));
    }
};

// QTEST_MAIN creates a full application, which the widgets and the system clipboard need.
QTEST_MAIN(CompanionPollerTest)
#include "tst_companionpoller.moc"
