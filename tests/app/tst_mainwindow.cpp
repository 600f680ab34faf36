// The assembled main window: layout, menus, tab-change steps, keys, quit question and the password window.
#include "TestEnvironment.h"
#include "app/MainProgram.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/ScriptedPrompter.h"
#include "shell/Pc1Cipher.h"
#include "shell/SettingsStore.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tmotdepasse.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace praxo;

namespace {

class RecordingLauncher : public platform::Launcher
{
public:
    QStringList programs, documents;
    void launchProgram(const QString &f, const QString &, const QString &) override { programs << f; }
    void openDocument(const QString &p) override { documents << p; }
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    platform::ScriptedPrompter m_prompter;
    platform::FixedClock m_clock{QDateTime(QDate(2005, 3, 1), QTime(10, 0))};
    RecordingLauncher m_launcher;
    std::unique_ptr<app::MainProgram> m_program;

    shell::ui::TPraxo &window() { return m_program->window(); }
    patients::PracticeTables &tables() { return m_program->tables(); }

    void addPatient(const QString &nom, double number, const QString &sexe = QString())
    {
        data::Table &t = tables().identity();
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), QStringLiteral("Test"));
        t.setValue(QStringLiteral("NomPrénom"), nom + QStringLiteral(" Test"));
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), 1970);
        t.setValue(QStringLiteral("Sexe"), sexe);
        t.post();
    }

    int count(const QString &table)
    {
        QSqlQuery q(m_program->database().connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        q.next();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        m_prompter.clear();
        m_launcher.programs.clear();
        m_launcher.documents.clear();
        m_program = std::make_unique<app::MainProgram>(
            QStringLiteral("sqlite:") + m_home->practice() + QStringLiteral("/praxo.sqlite"),
            app::Services{&m_prompter, &m_clock, &m_launcher});
        m_program->setRunPasswordOnShow(false);
    }
    void cleanup()
    {
        m_program.reset();
        m_home.reset();
    }

    void layout_captionsTabsAndToolBar()
    {
        QCOMPARE(window().windowTitle(), QStringLiteral("Praxo 2006"));
        QCOMPARE(window().pos(), QPoint(0, 0));
        QCOMPARE(window().width(), 803);
        const QStringList captions{u"&Identité"_qs, u"&Consultation"_qs, u"&Prescriptions"_qs, u"&Vaccinations"_qs,
                                   u"&Bilans et Mesures"_qs, u"&Statistiques"_qs};
        for (int i = 0; i < captions.size(); ++i) QCOMPARE(window().tabs()->tabText(i), captions[i]);
        const QList<QPair<QString, QString>> buttons{
            {u"IEButton2"_qs, u"Dossier précédent"_qs}, {u"IEButton1"_qs, u"Dossier suivant"_qs},
            {u"IEButton3"_qs, u"Chercher (F7)"_qs},     {u"IEButton4"_qs, u"Nouveau (F8)"_qs},
            {u"IEButton5"_qs, u"Supprimer (F9)"_qs},    {u"IEButton6"_qs, u"Valider (F10)"_qs},
            {u"IEButton7"_qs, u"Agenda"_qs},            {u"IEButton9"_qs, u"Quitter"_qs}};
        for (const auto &[name, hint] : buttons) {
            auto *b = window().findChild<QToolButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->toolTip(), hint);
        }
        QCOMPARE(window().clockBox()->objectName(), QStringLiteral("Edit1"));
        QCOMPARE(window().dateBox()->text(), QStringLiteral("01/03/2005"));
    }

    void menu_itemsInOrder()
    {
        QStringList seen;
        for (QAction *menu : window().menuBar()->actions()) {
            seen << menu->text();
            for (QAction *a : menu->menu()->actions()) seen << (a->isSeparator() ? u"-"_qs : a->text());
        }
        QCOMPARE(seen.mid(0, 17),
                 (QStringList{u"&Menu Principal"_qs, u"&Agenda"_qs, u"-"_qs, u"&Identité"_qs, u"&Consultation"_qs,
                              u"&Prescriptions"_qs, u"&Vaccinations"_qs, u"&Bilans et Mesures"_qs, u"&Statistiques"_qs,
                              u"-"_qs, u"Calculatrice"_qs, u"-"_qs, u"&Configurer l'imprimante"_qs, u"-"_qs,
                              u"Ouvrir une nouvelle fenêtre"_qs, u"-"_qs, u"&Quitter"_qs}));
        QVERIFY(seen.contains(u"C&hercher par N°"_qs));
        QVERIFY(seen.contains(u"Messa&gerie"_qs));
        QVERIFY(seen.contains(u"A &Propos"_qs));
    }

    void tabChangeOnTheControl_createsTheThreeNotesRecords()
    {
        addPatient(QStringLiteral("DUPONT"), 7);
        QCOMPARE(count(patients::tables::Consult), 0);
        // A command showing a tab does not run the steps.
        window().runCommand(shell::Command::ShowConsultation);
        QCOMPARE(count(patients::tables::Consult), 0);
        window().tabs()->setCurrentIndex(shell::ui::Vaccinations); // as a click on the tab does
        for (const QString &t : {patients::tables::Consult, patients::tables::Ante, patients::tables::Ttt}) {
            QCOMPARE(count(t), 1);
            QSqlQuery q(m_program->database().connection());
            q.exec(QStringLiteral("SELECT \"N°Dossier\" FROM \"%1\"").arg(t));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toDouble(), 7.0);
        }
        QCOMPARE(count(patients::tables::Stat), 0);
    }

    void tabChange_setsPregnancyEnabling_data()
    {
        QTest::addColumn<QString>("sexe");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Masculin") << u"Masculin"_qs << false;
        QTest::newRow("Feminin") << u"Feminin"_qs << true;
        QTest::newRow("none") << QString() << true;
    }
    void tabChange_setsPregnancyEnabling()
    {
        QFETCH(QString, sexe);
        QFETCH(bool, enabled);
        addPatient(QStringLiteral("X"), 1, sexe);
        std::optional<bool> seen;
        int statisticsResets = 0;
        shell::ui::TabChangeHooks hooks;
        hooks.setPregnancyEnabled = [&](bool on) { seen = on; };
        hooks.resetStatistics = [&] { ++statisticsResets; };
        window().setTabChangeHooks(hooks);
        window().tabs()->setCurrentIndex(shell::ui::Statistiques);
        QCOMPARE(seen, std::optional<bool>(enabled));
        QCOMPARE(statisticsResets, 1);
    }

    void quit_answeredNo_keepsRunningAfterSaving()
    {
        addPatient(QStringLiteral("A"), 3);
        window().show();
        m_prompter.queueNo();
        window().quit();
        QVERIFY(window().isVisible());
        QCOMPARE(m_prompter.asked().last().caption, QStringLiteral("PRAXO 2006"));
        QCOMPARE(m_prompter.asked().last().text, QStringLiteral("Quitter Praxo 2006?"));
        QCOMPARE(count(patients::tables::Consult), 1);
        // The close box asks the same question without the save steps.
        m_prompter.queueYes();
        window().close();
        QVERIFY(!window().isVisible());
    }

    void formKeys_F1OpensTheVisibleTabsHelp()
    {
        window().show();
        window().showTab(shell::ui::Consultation);
        QTest::keyClick(window().tabs(), Qt::Key_F1);
        QCOMPARE(m_launcher.documents.size(), 1);
        QVERIFY(m_launcher.documents.first().endsWith(u"/Help/Consultation.html"_qs));
    }

    void formKeys_pageDownMovesAndKeyIsPassedOn()
    {
        addPatient(QStringLiteral("A"), 1);
        addPatient(QStringLiteral("B"), 2);
        tables().identity().first();
        window().show();
        QTest::keyClick(window().tabs()->tabBar(), Qt::Key_PageDown);
        QCOMPARE(tables().identity().text(QStringLiteral("Nom")), QStringLiteral("B"));
        QTest::keyClick(window().tabs()->tabBar(), Qt::Key_PageDown); // the last file stays
        QCOMPARE(tables().identity().text(QStringLiteral("Nom")), QStringLiteral("B"));
    }

    void agenda_startsOnlyWhenPresent()
    {
        window().setProgramFolder(m_home->path());
        auto *agenda = window().findChild<QToolButton *>(u"IEButton7"_qs);
        agenda->click();
        QVERIFY(m_launcher.programs.isEmpty());
        QFile f(m_home->path() + u"/calendrier"_qs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        agenda->click();
        QCOMPARE(m_launcher.programs, QStringList{m_home->path() + u"/calendrier"_qs});
        window().runCommand(shell::Command::None); // "&Agenda" of the menu does nothing
        QCOMPARE(m_launcher.programs.size(), 1);
    }

    void startUp_removesAClearLetterLeftByAnEncryption()
    {
        m_program.reset();
        for (const char *name : {"cryptage.txt", "cryptage.txt.api"}) {
            QFile f(m_home->practice() + u"/"_qs + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MARTIN\r\nÉlodie\r\n");
        }
        m_program = std::make_unique<app::MainProgram>(
            QStringLiteral("sqlite:") + m_home->practice() + QStringLiteral("/praxo.sqlite"),
            app::Services{&m_prompter, &m_clock, &m_launcher});
        QCOMPARE(QDir(m_home->practice()).entryList({u"cryptage*"_qs}, QDir::Files), QStringList{});
    }

    void password_fourthWrongEntryEndsTheProgram()
    {
        shell::SettingsStore(shell::SettingsStore::defaultFile(), QString())
            .writeAccessPassword(shell::pc1Encipher(u"5813470962"_qs, u"secret"_qs));
        m_program = std::make_unique<app::MainProgram>(
            QStringLiteral("sqlite:") + m_home->practice() + QStringLiteral("/praxo.sqlite"),
            app::Services{&m_prompter, &m_clock, &m_launcher});
        auto &dialog = m_program->passwordDialog();
        int ended = 0;
        QString label;
        bool firstHidden = false;
        QTimer::singleShot(0, &dialog, [&] {
            label = dialog.secondLabel()->text();
            firstHidden = dialog.firstBox()->isHidden();
            for (int i = 0; i < 4; ++i) {
                dialog.secondBox()->setText(u"faux"_qs);
                dialog.okButton()->click();
            }
        });
        shell::AccessPassword password(m_program->settings().motDePassePraxo, m_program->settings().clefMotDePasse);
        QVERIFY(!dialog.run(password, [&] { ++ended; }));
        QCOMPARE(label, QStringLiteral("Mot de Passe"));
        QVERIFY(firstHidden);
        QCOMPARE(ended, 1);
        QCOMPARE(password.wrongEntries(), 4);
    }

    void password_firstStartStoresTheLetters()
    {
        auto &dialog = m_program->passwordDialog();
        QString secondAfterWrong, firstAfterWrong;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.firstBox()->setText(u"secret"_qs);
            dialog.secondBox()->setText(u"autre"_qs);
            dialog.okButton()->click();
            secondAfterWrong = dialog.secondBox()->text();
            firstAfterWrong = dialog.firstBox()->text();
            dialog.secondBox()->setText(u"secret"_qs);
            dialog.okButton()->click();
        });
        QVERIFY(m_program->runPasswordStep());
        QVERIFY(secondAfterWrong.isEmpty());
        QCOMPARE(firstAfterWrong, u"secret"_qs);
        QSettings s(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        QCOMPARE(s.value(u"Praxo 32/Mot de Passe Praxo"_qs).toString(), QStringLiteral("oedgeijhdhmj"));
    }

    void password_firstStartRefusesCharactersThatCannotBeStored()
    {
        auto &dialog = m_program->passwordDialog();
        QString firstAfter, secondAfter;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.firstBox()->setText(u"Żubrówka"_qs);
            dialog.secondBox()->setText(u"Żubrówka"_qs);
            dialog.okButton()->click();
            firstAfter = dialog.firstBox()->text();
            secondAfter = dialog.secondBox()->text();
            dialog.firstBox()->setText(u"Zubrówka"_qs);
            dialog.secondBox()->setText(u"Zubrówka"_qs);
            dialog.okButton()->click();
        });
        QVERIFY(m_program->runPasswordStep());
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY2(m_prompter.notices().first().contains(u"ne peuvent pas être enregistrés : Ż"_qs),
                 qPrintable(m_prompter.notices().first()));
        QVERIFY(firstAfter.isEmpty() && secondAfter.isEmpty());
        QSettings s(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        QCOMPARE(shell::pc1Decipher(u"5813470962"_qs, s.value(u"Praxo 32/Mot de Passe Praxo"_qs).toString()),
                 u"Zubrówka"_qs);
    }

    void password_closedWithoutAcceptingEnds()
    {
        auto &dialog = m_program->passwordDialog();
        int ended = 0;
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        shell::AccessPassword password(QString(), u"5813470962"_qs);
        QVERIFY(!dialog.run(password, [&] { ++ended; }));
        QCOMPARE(ended, 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
