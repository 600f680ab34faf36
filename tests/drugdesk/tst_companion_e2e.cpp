// praxo32 and drugdesk as the doctor runs them, two processes on one X display: the request goes out on the
// real clipboard, drugdesk reads it, checks and writes products, and its answer comes back into the
// prescription and the patient's notes. The programs are driven with xdotool and the clipboard read and
// written with xclip.
#include "DrugdeskFixture.h"

#include "RecordingLauncher.h"
#include "TestEnvironment.h"
#include "app/MainProgram.h"
#include "data/Database.h"
#include "data/Table.h"
#include "drugdesk/ui/Tdrugdesk.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/ui/CompanionPoller.h"
#include "shell/Pc1Cipher.h"
#include "shell/ui/TPraxo.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <QStandardPaths>
#include <csignal>
#include <functional>

using namespace praxo;
using drugdesktest::importSample;

namespace {

const QString Password = QStringLiteral("ordonnance");

// Window positions of the controls the test clicks, taken from the same forms built in this process on the
// same display, so that they do not depend on a layout written down here.
struct Spots
{
    QPoint prescriptionsTab;
    QPoint vidal;
    QPoint search;
    QPoint firstResult;
    QPoint quantity8Days;
    QPoint add;
    QPoint transfer;
};

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr,
            const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(20000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args).trimmed();
}

// What another program reading the clipboard gets (empty when it holds nothing).
QString clipboardText()
{
    int rc = 0;
    const QString text =
        run(QStringLiteral("xclip"),
            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}, &rc);
    return rc == 0 ? text : QString();
}

// xclip stays in the background offering the text until another program takes the clipboard.
void setClipboard(const QString &text)
{
    run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, nullptr,
        text.toUtf8());
}

QStringList windowsNamed(const QString &pattern)
{
    return xdotool(
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QSize windowSize(const QString &id)
{
    QSize size;
    for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id})
                                   .split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

void click(const QString &window, QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(300);
}

// Gives the keyboard to a window, as a click on its title would.
void focus(const QString &window)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void typeText(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

void key(const QString &name)
{
    xdotool({QStringLiteral("key"), name});
}

// Gone, or ended and waiting to be reaped by a parent that does not.
bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

QPoint centreIn(const QWidget *widget, const QWidget *window)
{
    return widget->mapTo(window, widget->rect().center());
}

} // namespace

class CompanionEndToEndTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    QString m_database;
    Spots m_spots;
    QProcess m_praxo;
    QList<qint64> m_companions;
    bool m_linked = false;

    QString practiceDatabaseUrl() const { return QStringLiteral("sqlite:") + m_database; }

    void writePatient()
    {
        data::Database db(data::DatabaseUrl::parse(practiceDatabaseUrl()));
        db.createSchema(patients::practiceTables());
        patients::PracticeTables tables(db);
        tables.openAll();
        data::Table &id = tables.identity();
        id.insert();
        id.setValue(QStringLiteral("Nom"), QStringLiteral("MARTIN"));
        id.setValue(QStringLiteral("Prénom"), QStringLiteral("Élise"));
        id.setValue(QStringLiteral("NomPrénom"), QStringLiteral("MARTIN Élise"));
        id.setValue(patients::FileNumber, 1);
        id.setValue(QStringLiteral("Année"), 1980);
        id.setValue(QStringLiteral("Sexe"), QStringLiteral("Feminin"));
        id.post();
        data::Table &ante = tables.ante();
        ante.edit();
        ante.setValue(QStringLiteral("Allergies médicamenteuses"),
                      QStringLiteral("Allergie à la pénicilline\r\nsulfamides\r\n"));
        ante.post();
        data::Table &stat = tables.stat();
        stat.edit();
        stat.setValue(QStringLiteral("Taille"), QStringLiteral("01/09/2023\r167\r01/02/2024\r168\r"));
        stat.setValue(QStringLiteral("Poids"), QStringLiteral("01/02/2024\r59\r"));
        stat.post();
    }

    QString stored(const QString &table, const QString &field)
    {
        const QString connection = QStringLiteral("e2e-read");
        QString text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_database);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(field, table));
                if (q.next())
                    text = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return text;
    }

    // The main window as praxo32 builds it, shown here on a copy of the practice to find where its controls
    // are.
    void measurePraxo()
    {
        const QString copy = m_home->path() + QStringLiteral("/measure.sqlite");
        QVERIFY(QFile::copy(m_database, copy));
        platform::ScriptedPrompter prompter;
        platform::SystemClock clock;
        test::RecordingLauncher launcher;
        app::MainProgram program(QStringLiteral("sqlite:") + copy, {&prompter, &clock, &launcher});
        program.setRunPasswordOnShow(false);
        shell::ui::TPraxo &window = program.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *vidal = window.findChild<QAbstractButton *>(QStringLiteral("vidal"));
        m_linked = vidal && window.findChild<prescriptions::ui::CompanionPoller *>();
        if (!m_linked)
            return;
        QTabBar *bar = window.tabs()->tabBar();
        m_spots.prescriptionsTab =
            bar->mapTo(&window, bar->tabRect(int(shell::ui::Tab::Prescriptions)).center());
        window.tabs()->setCurrentIndex(int(shell::ui::Tab::Prescriptions));
        QTest::qWait(50);
        m_spots.vidal = centreIn(vidal, &window);
        window.hide();
    }

    // The companion's window, built here without being shown on screen or reading the clipboard.
    void measureDrugdesk()
    {
        drugdesktest::SpyLibrary library;
        platform::ScriptedPrompter prompter;
        test::RecordingLauncher launcher;
        QClipboard *unused = QGuiApplication::clipboard();
        drugdesk::ui::Tdrugdesk window({library, prompter, launcher, *unused,
                                        m_home->config() + QStringLiteral("/measure.ini"), m_home->path()});
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        QTest::qWait(50);
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *results = window.findChild<QListWidget *>(QStringLiteral("ListBox1"));
        search->setText(QStringLiteral("parad"));
        QVERIFY(results->count() > 0);
        m_spots.search = centreIn(search, &window);
        m_spots.firstResult =
            results->viewport()->mapTo(&window, results->visualItemRect(results->item(0)).center());
        for (QRadioButton *r :
             window.findChild<QGroupBox *>(QStringLiteral("quantite"))->findChildren<QRadioButton *>())
            if (r->text() == QLatin1String("qsp 8 jours"))
                m_spots.quantity8Days = centreIn(r, &window);
        m_spots.add = centreIn(window.findChild<QWidget *>(QStringLiteral("ajout")), &window);
        m_spots.transfer = centreIn(window.findChild<QWidget *>(QStringLiteral("transfert")), &window);
        window.hide();
    }

    // The first visible window whose name matches and that `accept` takes; empty after 30 s without one.
    static QString waitForWindow(const QString &pattern,
                                 const std::function<bool(const QString &)> &accept = {})
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            for (const QString &id : windowsNamed(pattern))
                if (!accept || accept(id))
                    return id;
            QTest::qWait(200);
        }
        return {};
    }

    QString mainWindow()
    {
        return waitForWindow(QStringLiteral("^Praxo 2006"),
                             [](const QString &id) { return windowSize(id).width() >= 600; });
    }

    // The companion window praxo32 has just started, and its process (ended by the test if it stays).
    QString companionWindow(const QStringList &known)
    {
        const QString id = waitForWindow(QStringLiteral("^Drugdesk$"), [&](const QString &w) {
            return !known.contains(w) && windowSize(w).width() >= 600;
        });
        const qint64 pid = xdotool({QStringLiteral("getwindowpid"), id}).toLongLong();
        if (pid > 0)
            m_companions << pid;
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "xclip"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("xdotool and xclip are needed");
        // praxo32 starts the companion that stands beside it.
        QCOMPARE(QFileInfo(QStringLiteral(DRUGDESK_PROGRAM)).absolutePath(),
                 QFileInfo(QStringLiteral(PRAXO32_PROGRAM)).absolutePath());
        m_home = std::make_unique<test::TemporaryHome>();
        QVERIFY(importSample());
        m_database = m_home->practice() + QStringLiteral("/praxo.sqlite");
        writePatient();
        {
            QSettings s(m_home->config() + QStringLiteral("/Praxo/praxo32.ini"), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Praxo 32"));
            s.setValue(QStringLiteral("Mot de Passe Praxo"),
                       shell::pc1Encipher(QStringLiteral("5813470962"), Password));
        }
        {
            QSettings s(m_home->config() + QStringLiteral("/Praxo/drugdesk.ini"), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Drugdesk"));
            s.setValue(QStringLiteral("VIDALCD->"), QStringLiteral("oui"));
            s.setValue(QStringLiteral("Fiche Patient"), QStringLiteral("oui"));
        }
        measurePraxo();
        if (!m_linked)
            QSKIP("praxo32 does not start the companion yet: its link is not made by the main program");
        measureDrugdesk();
    }

    void cleanupTestCase()
    {
        for (qint64 pid : std::as_const(m_companions))
            ::kill(pid_t(pid), SIGTERM);
        if (m_praxo.state() != QProcess::NotRunning) {
            m_praxo.terminate();
            if (!m_praxo.waitForFinished(10000))
                m_praxo.kill();
        }
    }

    void requestOut_answerBack()
    {
        // praxo32 starts, asks for its access password and shows the patient.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRAXO_SPLASH_MS"), QStringLiteral("0"));
        m_praxo.setProcessEnvironment(env);
        m_praxo.setProcessChannelMode(QProcess::ForwardedChannels);
        m_praxo.start(QStringLiteral(PRAXO32_PROGRAM), {QStringLiteral("--database"), practiceDatabaseUrl()});
        QVERIFY(m_praxo.waitForStarted());
        const QString passwordWindow = waitForWindow(
            QStringLiteral("^Praxo 2006"), [](const QString &id) { return windowSize(id).width() < 400; });
        QVERIFY2(!passwordWindow.isEmpty(), "no access-password window");
        focus(passwordWindow);
        typeText(Password);
        key(QStringLiteral("Tab"));
        key(QStringLiteral("space"));
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("^Praxo 2006")).contains(passwordWindow),
                                 10000);
        const QString praxo = mainWindow();
        QVERIFY2(!praxo.isEmpty(), "no main window");

        // Prescriptions tab, `vidal`: the request goes on the clipboard and drugdesk starts.
        click(praxo, m_spots.prescriptionsTab);
        click(praxo, m_spots.vidal);
        const QString drugdesk = companionWindow({});
        QVERIFY2(!drugdesk.isEmpty(), "drugdesk did not start");
        const int age = QDate::currentDate().year() - 1980;
        QCOMPARE(clipboardText().split(QStringLiteral("\r\n")),
                 (QStringList{QStringLiteral("->VIDALCD"), QStringLiteral("1"), QString::number(age),
                              QStringLiteral("168"), QStringLiteral("59"), QStringLiteral("0"),
                              QStringLiteral("0"), QStringLiteral("Allergie à la pénicilline"),
                              QStringLiteral("sulfamides"), QString()}));
        // Patient data: marked so that clipboard managers do not keep it.
        QCOMPARE(run(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                      QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("-o")}),
                 QStringLiteral("secret"));

        // drugdesk takes the request when its window becomes active, and empties the clipboard.
        focus(drugdesk);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 10000);

        // Amoxicillin for a patient allergic to penicillin: the first add says how little the sample tables
        // cover, then the product is refused with its message: two boxes, one after the other.
        click(drugdesk, m_spots.search);
        typeText(QStringLiteral("amoxid"));
        QTest::qWait(500);
        click(drugdesk, m_spots.firstResult);
        click(drugdesk, m_spots.add);
        for (const char *box :
             {"no notice on the sample tables", "no alert for a patient allergic to penicillin"}) {
            const QString alert = waitForWindow(QStringLiteral("^Drugdesk$"),
                                                [&](const QString &id) { return id != drugdesk; });
            QVERIFY2(!alert.isEmpty(), box);
            focus(alert);
            key(QStringLiteral("Return"));
            QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("^Drugdesk$")).contains(alert), 10000);
        }

        // Paracetamol is accepted, then the prescription is transferred.
        focus(drugdesk);
        click(drugdesk, m_spots.search);
        key(QStringLiteral("ctrl+a"));
        typeText(QStringLiteral("parad"));
        QTest::qWait(500);
        click(drugdesk, m_spots.firstResult);
        click(drugdesk, m_spots.quantity8Days);
        click(drugdesk, m_spots.add);
        QVERIFY2(windowsNamed(QStringLiteral("^Drugdesk$")) == QStringList{drugdesk}, "no alert expected");
        click(drugdesk, m_spots.transfer);

        // praxo32 takes the answer, empties the clipboard, and records the product in the notes.
        const QString recorded = QStringLiteral("\rPARACÉTAMOL 1000 mg, comprimé (PARADÉMO) : qsp 8 jou");
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("CONSULT"), QStringLiteral("Consultation")), recorded,
                                  10000);
        QCOMPARE(stored(QStringLiteral("TTT"), QStringLiteral("Traitement général")), recorded);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);
        // With the clipboard taken over, drugdesk has nothing left to offer and ends.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(m_companions.first()), 10000);

        // A second request while the companion is left alone; unrelated clipboard text is not taken. (The new
        // window may well get the id the first one had.)
        QVERIFY(windowsNamed(QStringLiteral("^Drugdesk$")).isEmpty());
        click(praxo, m_spots.vidal);
        QVERIFY2(!companionWindow({}).isEmpty(), "drugdesk did not start again");
        QVERIFY(clipboardText().startsWith(QStringLiteral("->VIDALCD\r\n1\r\n")));
        setClipboard(QStringLiteral("Bonjour\nVIDALCD->\n"));
        QTest::qWait(1000);
        QCOMPARE(clipboardText(), QStringLiteral("Bonjour\nVIDALCD->\n"));
        QCOMPARE(stored(QStringLiteral("CONSULT"), QStringLiteral("Consultation")), recorded);

        // An answer written by hand with the marker is taken within a few ticks; every hyphenated line of the
        // prescription is recorded again.
        setClipboard(QStringLiteral("VIDALCD->\n- ESSAI MANUEL : \n"));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("CONSULT"), QStringLiteral("Consultation")),
                                  recorded + recorded + QStringLiteral("\rESSAI MANUEL "), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);
    }
};

QTEST_MAIN(CompanionEndToEndTest)
#include "tst_companion_e2e.moc"
