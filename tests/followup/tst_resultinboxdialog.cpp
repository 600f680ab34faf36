// The "Résultats reçus" window offscreen: the list the doctor reads, confirming or choosing each patient,
// putting a file away, and what the window tidies on its own.
#include "LabFiles.h"
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "followup/FollowupTables.h"
#include "followup/ResultInbox.h"
#include "followup/ui/ResultInboxDialog.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;
using namespace praxo::followup::ui;
using test::labFile;
using test::LabHeader;
using test::labReport;

// A Qt Test class in which each private slot is one test, apart from init and cleanup. init runs
// before every test and builds a new database, a new inbox holding three files, and a new dialog,
// so no test sees what another one filed or moved. The helpers above the slots section are not run
// as tests.
class ResultInboxDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    // Declared after m_home, and reset before it in cleanup, so the database closes before the
    // temporary home that holds its file goes away.
    std::unique_ptr<data::Database> m_db;
    // A fixed clock, so the time written into filed text, such as the replacement note in
    // correctedReport, is always the same.
    platform::FixedClock m_clock{QDateTime(QDate(2025, 3, 20), QTime(9, 0))};
    // Records every question it is asked. queueYes answers the next question "Oui"; when no answer
    // is queued, the question gets "Non", as file_onlyAfterTheDoctorSaysYes checks.
    platform::ScriptedPrompter m_prompter;
    QString m_inbox;
    // The inbox folder setting. The services' getter reads it and the setter writes it, and init
    // starts it equal to m_inbox.
    QString m_folderSetting;
    // The patient number the search callback returns. An empty value is how a test makes the
    // search dialog answer "Annuler".
    std::optional<double> m_chosen;
    QStringList m_searched; // what the search dialog was opened on
    QRect m_searchLine;     // the line it had to leave visible
    // The file numbers handed to the filed callback, one entry for each report filed.
    QList<double> m_filed;
    // Reset first in cleanup, so the window goes before the database, prompter and clock it was
    // given.
    std::unique_ptr<ui::ResultInboxDialog> m_dialog;

    // Inserts one patient into the Donnees table: the name, the first name, both joined by a
    // space, the file number, and the birth date split into day, month and year. init adds two
    // DUPONT Marie patients with different birth dates, and two DURAND Anne patients with the same
    // birth date, so only the DURAND reports are ambiguous.
    void addPatient(double number, const QString &nom, const QString &prenom, const QDate &birth)
    {
        data::Table id(*m_db, patients::practiceTable(patients::tables::Donnees));
        id.open();
        id.insert();
        id.setValue(u"Nom"_qs, nom);
        id.setValue(u"Prénom"_qs, prenom);
        id.setValue(u"NomPrénom"_qs, nom + u' ' + prenom);
        id.setValue(patients::FileNumber, number);
        id.setValue(u"Jour"_qs, birth.day());
        id.setValue(u"Mois"_qs, birth.month());
        id.setValue(u"Année"_qs, birth.year());
        id.post();
    }

    // Writes the text as UTF-8 under the given name in the inbox. The QFile closes when it goes
    // out of scope, before the next reload reads the file. A failed QVERIFY here returns from this
    // helper only.
    void drop(const QString &name, const QString &text)
    {
        QFile f(QDir(m_inbox).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // The Bilans text of the patient's Ante row. A missing row also gives an empty string, so an
    // empty result means nothing was filed for that patient, whichever way it happened.
    QString bilans(double number)
    {
        data::Table t(*m_db, patients::practiceTable(patients::tables::Ante));
        t.open();
        return t.locate(patients::FileNumber, number) ? t.text(fields::Bilans) : QString();
    }

    // Returns an empty string for a cell with no item, so rows that leave cells unset can still be
    // compared.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = m_dialog->list()->item(row, column);
        return item ? item->text() : QString();
    }

    // Matches by prefix on column 2, which shows the written name followed by the birth date.
    // Returns the first matching row, or -1 when no row matches; the tests use -1 to show that a
    // report has left the list.
    int rowOf(const QString &written) const
    {
        for (int r = 0; r < m_dialog->list()->rowCount(); ++r)
            if (cell(r, 2).startsWith(written))
                return r;
        return -1;
    }

    // Fails the test on a -1 from rowOf. Selecting the row makes it current, which updates the
    // preview and which buttons are enabled.
    void select(int row)
    {
        QVERIFY(row >= 0);
        m_dialog->list()->selectRow(row);
    }

    // The file names in the inbox's archive subfolder, sorted by name. The list is empty if the
    // folder does not exist.
    QStringList archived() const
    {
        return QDir(QDir(m_inbox).filePath(ResultInbox::archiveFolderName()))
            .entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    // The order matters: the inbox folder must not exist before the dialog's first reload, which
    // creates it. Only after that are the three files dropped, and a second reload lists them.
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(
            test::freshDatabaseUrl(data::Engine::SQLite, m_home->path(), u"tst_resultinboxdialog"_qs)));
        m_db->createSchema(patients::practiceTables());
        addPatient(1, u"DUPONT"_qs, u"Marie"_qs, QDate(1950, 3, 12));
        addPatient(2, u"DUPONT"_qs, u"Marie"_qs, QDate(1982, 7, 4));
        addPatient(6, u"DURAND"_qs, u"Anne"_qs, QDate(1970, 2, 2));
        addPatient(7, u"DURAND"_qs, u"Anne"_qs, QDate(1970, 2, 2));
        // An accented folder name inside the practice folder. The path is only built here; the
        // dialog creates the folder.
        m_inbox = m_home->practice() + u"/résultats reçus"_qs;
        m_folderSetting = m_inbox;
        m_prompter.clear();
        m_chosen.reset();
        m_searched.clear();
        m_filed.clear();

        // The "twice" header matches both DURAND Anne patients, files 6 and 7, so its report needs
        // a choice. The "stranger" header matches no patient at all.
        LabHeader twice;
        twice.nom = u"DURAND"_qs;
        twice.prenom = u"Anne"_qs;
        twice.birth = u"02/02/1970"_qs;
        twice.request = u"0043"_qs;
        LabHeader stranger;
        stranger.nom = u"BERNARD"_qs;
        stranger.prenom = u"Jean"_qs;
        stranger.birth = u"01/01/1990"_qs;
        stranger.request = u"0044"_qs;
        // The window makes the program's default folder when it is missing.
        QVERIFY(!QDir(m_inbox).exists());
        // The services are given in order: database, prompter, clock, practice folder, folder
        // getter, folder setter, folder picker, search callback and filed callback. The folder
        // picker is null here; changeFolder_readsTheNewOne supplies one. The search callback
        // records the name and the line rectangle it was opened on, then returns m_chosen.
        ui::ResultInboxServices services{*m_db,
                                         m_prompter,
                                         m_clock,
                                         m_home->practice(),
                                         [this] { return m_folderSetting; },
                                         [this](const QString &f) {
                                             m_folderSetting = f;
                                             return true;
                                         },
                                         nullptr,
                                         [this](const QString &name, const QRect &line) {
                                             m_searched << name;
                                             m_searchLine = line;
                                             return m_chosen;
                                         },
                                         [this](double n) { m_filed << n; }};
        m_dialog = std::make_unique<ui::ResultInboxDialog>(services);
        // This first reload runs on an inbox folder that does not exist yet, which is what the
        // next check relies on.
        m_dialog->reload();
        QVERIFY(QDir(m_inbox).exists());
        // a.hpr holds one report with the default header, which matches DUPONT Marie, file 1, with
        // glucose and haemoglobin results. b.hpr holds two reports. c.hpr is empty and gives a
        // refused row. That makes four rows in all.
        drop(u"a.hpr"_qs,
             labFile({labReport(LabHeader(), {u"Biologie médicale"_qs}, test::glucoseAndHaemoglobin())}));
        drop(u"b.hpr"_qs, labFile({labReport(twice, {u"Ionogramme normal."_qs}, {}),
                                   labReport(stranger, {u"Numération normale."_qs}, {})}));
        drop(u"c.hpr"_qs, QString());
        m_dialog->reload();
    }

    void cleanup()
    {
        // Tears down in the reverse order of construction: dialog, database, then the temporary
        // home.
        m_dialog.reset();
        m_db.reset();
        m_home.reset();
    }

    void structuredReport_itsFormatAndBirthNameShown()
    {
        // HL7 segments are separated by \r. The PID name field repeats with ~: the first
        // repetition is the name shown in the list, and the second shows up in the preview as the
        // birth name.
        drop(u"e.hl7"_qs, u"MSH|^~\\&|SIL|LABO DU PORT^LAB13|PRAXO|DR|20250314||ORU^R01|1|P|2.5\r"
                          u"PID|1||P9||LEROY^Lucie^^^^^D~MARTIN^Lucie^^^^^L||19700101|F\r"
                          u"OBR|1|77||NFS|||20250314\r"
                          u"OBX|1|NM|718-7^Hémoglobine^LN||12.5|g/dl|12-16||||F\r"_qs);
        // reload picks up the file dropped after init, so the list has a fifth row.
        m_dialog->reload();
        const int row = rowOf(u"LEROY Lucie"_qs);
        QCOMPARE(cell(row, 1), u"LABO DU PORT"_qs);
        QCOMPARE(cell(row, 6), u"HL7"_qs);
        QCOMPARE(cell(row, 7), u"e.hl7"_qs);
        select(row);
        const QString preview = m_dialog->preview()->toPlainText();
        QVERIFY2(preview.contains(u"e.hl7 (HL7, UTF-8)\n"_qs), qPrintable(preview));
        QVERIFY2(preview.contains(u"Nom de naissance : MARTIN\n"_qs), qPrintable(preview));
        // The result read as 12.5 with a dot is shown with a decimal comma, and its range as "12 -
        // 16".
        QVERIFY2(preview.contains(u"Hémoglobine : 12,5 g/dl (12 - 16)"_qs), qPrintable(preview));
    }

    void list_showsEveryReportWithItsProposedPatientAndFlags()
    {
        QTableWidget *list = m_dialog->list();
        // Four rows: a.hpr's report, b.hpr's two reports, and one refused row for the empty c.hpr.
        QCOMPARE(list->rowCount(), 4);
        const int dupont = rowOf(u"DUPONT Marie"_qs);
        QCOMPARE(cell(dupont, 0), u"12/03/2025"_qs);
        QCOMPARE(cell(dupont, 1), u"LABORATOIRE DES LILAS"_qs);
        QCOMPARE(cell(dupont, 2), u"DUPONT Marie, né(e) le 12/03/1950"_qs);
        QCOMPARE(cell(dupont, 3), u"DUPONT Marie, né(e) le 12/03/1950, dossier n° 1"_qs);
        QCOMPARE(cell(dupont, 4),
                 u"Glycémie à jeun 1,32 g/l H (0,70 - 1,10) ; Hémoglobine 11,2 g/dl L (12,0 - 16,0)"_qs);
        // Bold, because both results carry an out-of-range flag (H and L).
        QVERIFY(list->item(dupont, 4)->font().bold());
        QCOMPARE(cell(dupont, 5), u"À confirmer"_qs);
        QCOMPARE(cell(dupont, 6), u"HPRIM texte"_qs);
        QCOMPARE(cell(dupont, 7), u"a.hpr"_qs);
        const int durand = rowOf(u"DURAND Anne"_qs);
        QCOMPARE(cell(durand, 3), u"2 patients possibles : à choisir"_qs);
        QCOMPARE(cell(durand, 5), u"En attente : 2 patients du cabinet correspondent : choisissez le bon"_qs);
        QCOMPARE(cell(rowOf(u"BERNARD Jean"_qs), 3), u"aucun : à choisir"_qs);
        QCOMPARE(cell(3, 5), u"Refusé : fichier vide : aucun compte rendu"_qs);
        QCOMPARE(cell(3, 1), u"Refusé : fichier vide : aucun compte rendu"_qs); // seen without scrolling
        // The counts: one report to confirm (DUPONT), two whose patient must be chosen (DURAND,
        // ambiguous, and BERNARD, with no match), and one refused (c.hpr).
        QCOMPARE(m_dialog->status()->text(),
                 u"1 compte(s) rendu(s) à confirmer, 2 dont le patient est à choisir, 1 refusé(s)."_qs);

        // The first line is selected, and shows what filing it would add.
        QCOMPARE(list->currentRow(), 0);
        const QString preview = m_dialog->preview()->toPlainText();
        // The series values use a dot and converted units: haemoglobin 11,2 g/dl becomes 112 g/l,
        // which is 11.2 × 10.
        QVERIFY2(preview.contains(u"Séries : Glycémies 1.32 g/l ; Hb 112 g/l"_qs), qPrintable(preview));
        QVERIFY2(preview.contains(
                     u"----- Texte ajouté aux bilans -----\n\n12/03/2025\n\nCompte rendu de LABORATOIRE "
                     u"DES LILAS, demande n° 250312-0042\n"_qs),
                 qPrintable(preview));
        // Filing is enabled only for a row with a proposed patient. An ambiguous row needs
        // "choose" instead, and the refused row can only be put away.
        QVERIFY(m_dialog->fileButton()->isEnabled());
        select(durand);
        QVERIFY(!m_dialog->fileButton()->isEnabled());
        QVERIFY(m_dialog->chooseButton()->isEnabled());
        // The preview of an ambiguous row lists each candidate with its file number.
        QVERIFY(m_dialog->preview()->toPlainText().contains(
            u"  DURAND Anne, né(e) le 02/02/1970, dossier n° 7"_qs));
        select(3);
        QVERIFY(!m_dialog->chooseButton()->isEnabled());
        QVERIFY(m_dialog->putAwayButton()->isEnabled());
    }

    void file_onlyAfterTheDoctorSaysYes()
    {
        select(rowOf(u"DUPONT Marie"_qs));
        m_dialog->fileButton()->click(); // no answer queued: "Non"
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked()[0].text,
                 u"Classer le compte rendu du 12/03/2025 (LABORATOIRE DES LILAS) de DUPONT Marie, né(e) le "
                 u"12/03/1950\n"
                 u"dans le dossier de DUPONT Marie, né(e) le 12/03/1950, dossier n° 1 ?"_qs);
        QCOMPARE(m_prompter.asked()[0].byDefault, platform::Answer::No); // Enter files nothing
        QCOMPARE(bilans(1), QString());

        // With "Oui" queued, the text goes into patient 1's bilans and the callback gets 1. a.hpr
        // had only this report, so the file is archived and the list drops to three rows.
        m_prompter.queueYes();
        m_dialog->fileButton()->click();
        QVERIFY(bilans(1).contains(u"Hémoglobine : 11,2 g/dl (12,0 - 16,0) L"_qs));
        QCOMPARE(m_filed, QList<double>{1});
        QCOMPARE(archived(), QStringList{u"a.hpr"_qs});
        QCOMPARE(m_dialog->list()->rowCount(), 3);
        QCOMPARE(rowOf(u"DUPONT Marie"_qs), -1);
    }

    void choose_throughTheSearchDialog()
    {
        // Choosing goes through the search callback, which returns file 7, and the prompter's
        // "Oui" then files the report there, not in file 6.
        select(rowOf(u"DURAND Anne"_qs));
        m_chosen = 7;
        m_prompter.queueYes();
        m_dialog->chooseButton()->click();
        QVERIFY2(m_prompter.texts().value(0).endsWith(
                     u"dans le dossier de DURAND Anne, né(e) le 02/02/1970, dossier n° 7 ?"_qs),
                 qPrintable(m_prompter.texts().value(0)));
        QVERIFY(bilans(7).contains(u"Ionogramme normal."_qs));
        QCOMPARE(bilans(6), QString());
        QCOMPARE(m_filed, QList<double>{7});
        // The file still holds a report for nobody: it stays, and the report filed shows as filed.
        QCOMPARE(archived(), QStringList());
        // The search dialog is opened on the name as written in the report.
        QCOMPARE(m_searched, QStringList{u"DURAND Anne"_qs});
        QCOMPARE(cell(rowOf(u"DURAND Anne"_qs), 5),
                 u"Classé dans le dossier de DURAND Anne, né(e) le 02/02/1970, dossier n° 7"_qs);

        // A patient of another identity is said so, and "Non" files nothing but keeps the choice.
        m_prompter.clear();
        // Patient 2 is a different identity from BERNARD Jean, so the question carries a warning.
        // With no answer queued, nothing is filed, yet the choice is kept: column 3 marks it
        // "(choisi)" and the file button is enabled.
        select(rowOf(u"BERNARD Jean"_qs));
        m_chosen = 2;
        m_dialog->chooseButton()->click();
        QVERIFY(m_prompter.texts().value(0).contains(
            u"Attention : le nom, le prénom ou la date de naissance du compte rendu ne sont pas ceux de ce dossier."_qs));
        QCOMPARE(bilans(2), QString());
        QCOMPARE(cell(rowOf(u"BERNARD Jean"_qs), 3),
                 u"DUPONT Marie, né(e) le 04/07/1982, dossier n° 2 (choisi)"_qs);
        // The state says who was chosen, and the line stays the one selected.
        QCOMPARE(cell(rowOf(u"BERNARD Jean"_qs), 5),
                 u"À classer dans le dossier choisi : DUPONT Marie, né(e) le 04/07/1982, dossier n° 2"_qs);
        QCOMPARE(m_dialog->list()->currentRow(), rowOf(u"BERNARD Jean"_qs));
        QVERIFY(m_dialog->fileButton()->isEnabled());

        // "Annuler" in the search dialog changes nothing.
        m_prompter.clear();
        // An empty m_chosen means the search was cancelled, so no question is asked at all.
        m_chosen.reset();
        m_dialog->chooseButton()->click();
        QVERIFY(m_prompter.asked().isEmpty());
    }

    // The window is shown so that the geometry is real. The search callback must receive the row's
    // rectangle in global coordinates: the same top and height, and at least the viewport width
    // less two pixels.
    void choose_keepsTheReportsLineInSight()
    {
        m_dialog->resize(900, 500);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        const int row = rowOf(u"BERNARD Jean"_qs);
        select(row);
        m_dialog->chooseButton()->click();
        QCOMPARE(m_searched, QStringList{u"BERNARD Jean"_qs});
        QTableWidget *list = m_dialog->list();
        const QRect line = list->visualItemRect(list->item(row, 0));
        QCOMPARE(m_searchLine.top(), list->viewport()->mapToGlobal(line.topLeft()).y());
        QCOMPARE(m_searchLine.height(), line.height());
        QVERIFY(m_searchLine.width() >= list->viewport()->width() - 2);
    }

    // placeClearOf(line, dialog size 600×500, screen 1280×1024). The expected points centre the
    // dialog on the line: 100+(800−600)/2 = 200. Below the line, y = 230. Near the bottom, 930+500
    // passes 1024, so the dialog goes above at 900−500 = 400. For the narrow line, x would be −250
    // and is held at 0. With 300 pixels above and 224 below, the larger side wins and y (−200) is
    // held at 0.
    void placeClearOf_data()
    {
        QTest::addColumn<QRect>("line");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("room below") << QRect(100, 200, 800, 30) << QPoint(200, 230);
        QTest::newRow("near the bottom: above") << QRect(100, 900, 800, 30) << QPoint(200, 400);
        QTest::newRow("narrow line near the left edge") << QRect(0, 100, 100, 30) << QPoint(0, 130);
        QTest::newRow("no room either way: the larger side") << QRect(100, 300, 800, 500) << QPoint(200, 0);
    }
    void placeClearOf()
    {
        QFETCH(QRect, line);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::placeClearOf(line, QSize(600, 500), QRect(0, 0, 1280, 1024)), expected);
    }

    // Files DUPONT's report first, then drops d.hpr, which has the same header and a corrected
    // haemoglobin. The reload proposes file 1 again and marks the row pending, because another
    // report is already filed. Filing it says it replaces the old one in the series, and adds a
    // note stamped with the clock's time.
    void correctedReport_proposesItsPatientAndSaysItReplaces()
    {
        m_prompter.queueYes();
        select(rowOf(u"DUPONT Marie"_qs));
        m_dialog->fileButton()->click();
        drop(u"d.hpr"_qs, labFile({labReport(LabHeader(), {u"Biologie médicale, corrigé"_qs},
                                             {u"RES|Hémoglobine|HB|N|11,4|g/dl|12,0|16,0|L|F|"_qs})}));
        m_dialog->reload();
        const int row = rowOf(u"DUPONT Marie"_qs);
        QCOMPARE(cell(row, 3), u"DUPONT Marie, né(e) le 12/03/1950, dossier n° 1"_qs);
        QVERIFY(cell(row, 5).startsWith(u"En attente : un autre compte rendu"_qs));
        QVERIFY2(m_dialog->status()->text().startsWith(
                     u"1 compte(s) rendu(s) à confirmer, 2 dont le patient est à choisir"_qs),
                 qPrintable(m_dialog->status()->text()));
        select(row);
        QVERIFY(m_dialog->fileButton()->isEnabled());
        m_prompter.clear();
        m_prompter.queueYes();
        m_dialog->fileButton()->click();
        QVERIFY(m_prompter.texts().value(0).contains(u"celui-ci le remplace dans les séries"_qs));
        QVERIFY(
            bilans(1).contains(u"(Remplacé par le compte rendu corrigé classé le 20/03/2025 à 09:00.)"_qs));
    }

    // At 1000×600, every column is at least 60 pixels wide and the columns together fit in the
    // viewport, so nothing needs horizontal scrolling.
    void layout_everyColumnInSightAndLongTextsWrapped()
    {
        m_dialog->resize(1000, 600);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        QTableWidget *list = m_dialog->list();
        const QHeaderView *header = list->horizontalHeader();
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            QVERIFY2(header->sectionSize(c) >= 60, qPrintable(QString::number(c)));
            total += header->sectionSize(c);
        }
        QVERIFY2(total <= list->viewport()->width(),
                 qPrintable(u"%1 > %2"_qs.arg(total).arg(list->viewport()->width())));
        QVERIFY(list->wordWrap());
        // The out-of-range results do not fit on one line: the row is made taller to show them.
        const int dupont = rowOf(u"DUPONT Marie"_qs);
        const QFontMetrics metrics(list->item(dupont, 4)->font());
        QVERIFY(metrics.horizontalAdvance(cell(dupont, 4)) > header->sectionSize(4));
        // The results text is wider than its column, so the row must be at least two lines tall,
        // which shows the text wrapped rather than cut off.
        QVERIFY(list->rowHeight(dupont) >= 2 * metrics.lineSpacing());
        // Every series value with its unit.
        select(dupont);
        QVERIFY2(m_dialog->preview()->toPlainText().contains(u"Séries : Glycémies 1.32 g/l ; Hb 112 g/l"_qs),
                 qPrintable(m_dialog->preview()->toPlainText()));
        QCOMPARE(m_dialog->preview()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }

    // The refused row is the last one, row 3. "Oui" moves c.hpr into the archive, and the question
    // says the file is not deleted.
    void putAway_movesWithoutDeleting()
    {
        select(3);
        QCOMPARE(cell(3, 7), u"c.hpr"_qs);
        m_prompter.queueYes();
        m_dialog->putAwayButton()->click();
        QVERIFY(m_prompter.texts().value(0).contains(u"Le fichier n'est pas effacé"_qs));
        QCOMPARE(archived(), QStringList{u"c.hpr"_qs});
        QCOMPARE(m_dialog->list()->rowCount(), 3);
    }

    void reload_putsAwayFilesFiledBefore()
    {
        {
            // A run that filed a.hpr's report and stopped before moving the file.
            ResultInbox inbox(*m_db, m_clock, ResultSeriesMap::builtIn());
            QString error;
            QVERIFY(inbox.scan(m_inbox, &error));
            QCOMPARE(inbox.files()[0].name, u"a.hpr"_qs);
            inbox.file(inbox.files()[0], 0, 1);
        }
        // The reload finds that a.hpr's report is already filed, moves the file to the archive,
        // and reports it at the start of the status, so the DUPONT row never appears.
        m_dialog->reload();
        QVERIFY2(
            m_dialog->status()->text().startsWith(
                u"1 fichier(s) dont les comptes rendus étaient déjà classés rangé(s) dans « archivés »."_qs),
            qPrintable(m_dialog->status()->text()));
        QCOMPARE(archived(), QStringList{u"a.hpr"_qs});
        QCOMPARE(rowOf(u"DUPONT Marie"_qs), -1);
    }

    void changeFolder_readsTheNewOne()
    {
        const QString other = m_home->path() + u"/autre"_qs;
        QDir().mkpath(other);
        QFile f(other + u"/x.hpr"_qs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(labFile({labReport(LabHeader(), {}, {})}).toUtf8());
        f.close();
        // A separate dialog whose folder picker returns "other" and whose filed callback is null.
        ui::ResultInboxServices services{*m_db,
                                         m_prompter,
                                         m_clock,
                                         m_home->practice(),
                                         [this] { return m_folderSetting; },
                                         [this](const QString &folder) {
                                             m_folderSetting = folder;
                                             return true;
                                         },
                                         [other](QWidget *, const QString &) { return other; },
                                         [this](const QString &, const QRect &) { return m_chosen; },
                                         nullptr};
        ui::ResultInboxDialog dialog(services);
        dialog.reload();
        // The inbox's four rows, before the folder changes.
        QCOMPARE(dialog.list()->rowCount(), 4);
        dialog.folderButton()->click();
        QCOMPARE(m_folderSetting, other);
        QCOMPARE(dialog.folderBox()->text(), QDir::toNativeSeparators(other));
        // After the click, the setting holds the new folder, the box shows it with native
        // separators, and the list holds x.hpr's single report.
        QCOMPARE(dialog.list()->rowCount(), 1);
    }

    // Every label except the status line has a buddy for keyboard access. Every button's text has
    // an & mnemonic, and the list has an accessible name.
    void controls_namedForKeyboardAndScreenReaders()
    {
        for (QLabel *label : m_dialog->findChildren<QLabel *>()) {
            if (label == m_dialog->status())
                continue;
            QVERIFY2(label->buddy(), qPrintable(label->text()));
        }
        QCOMPARE(m_dialog->list()->accessibleName(), u"Comptes rendus en attente"_qs);
        for (QPushButton *b : m_dialog->findChildren<QPushButton *>())
            QVERIFY2(b->text().contains(u'&'), qPrintable(b->text()));
    }
};

// QTEST_MAIN creates the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ResultInboxDialogTest)
#include "tst_resultinboxdialog.moc"
