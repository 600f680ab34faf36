// The import window offscreen: folder, import, report, the question before replacing, cancel.
#include "ParadoxFixture.h"
#include "TestEnvironment.h"
#include "data/Database.h"
#include "paradox/ui/ParadoxImportDialog.h"
#include "patients/PracticeSchema.h"
#include "platform/ScriptedPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using namespace praxo;
using paradox::ui::ParadoxImportDialog;

class ParadoxImportDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    platform::ScriptedPrompter m_prompter;
    QString m_folder;

    // Looks a widget up by object name and stops the whole run with qFatal when it is absent, so a
    // renamed control in the dialog shows up at once instead of as a null dereference later.
    template <class T> T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no %s", name);
        return c;
    }

    // Returns -1 when the query yields no row, which also covers a missing identity table, since
    // the failed exec leaves nothing for next() to return.
    qint64 patients()
    {
        QSqlQuery q = m_db->query();
        q.exec(
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(patients::tables::Donnees)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

private Q_SLOTS:
    // Runs before each test function, so each one starts from a new SQLite database and an
    // old-tables folder whose texts are written in code page 850.
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        const QString url =
            test::freshDatabaseUrl(data::Engine::SQLite, m_home->path(), QStringLiteral("dialog"));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(url));
        // The folder name contains a space, so the import has to handle such paths.
        m_folder = m_home->path() + QStringLiteral("/anciennes tables");
        QDir().mkpath(m_folder);
        test::SamplePractice::write(m_folder, 850);
        // The prompter is a member that lives across test functions, so its queued answers,
        // questions and notices from the previous test are dropped here.
        m_prompter.clear();
    }

    // The database is closed before the temporary home is removed, because its file lives inside
    // that home.
    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    void import_showsProgressAndReport()
    {
        ParadoxImportDialog dialog(*m_db, m_prompter);
        // The injected chooser returns the prepared folder whatever parent and start path it is
        // given, so the browse button can be clicked offscreen without a native dialog.
        dialog.setFolderChooser([this](QWidget *, const QString &) { return m_folder; });
        dialog.show();
        child<QPushButton>(dialog, "parcourir")->click();
        QCOMPARE(child<QLineEdit>(dialog, "dossier")->text(), m_folder);
        QSignalSpy imported(&dialog, &ParadoxImportDialog::imported);
        child<QPushButton>(dialog, "importer")->click();
        QCOMPARE(imported.count(), 1);
        QCOMPARE(patients(), 4);
        const QString report = child<QPlainTextEdit>(dialog, "rapport")->toPlainText();
        QVERIFY2(report.contains(u"Donnees.DB : 4 lus, 4 repris, 0 écartés"_qs), qPrintable(report));
        QVERIFY(report.contains(u"le prochain dossier portera le numéro 41"_qs));
        auto *tables = child<QProgressBar>(dialog, "progressionTables");
        // A maximum and a value of 12 mean the table progress bar ran to its end.
        QCOMPARE(tables->maximum(), 12);
        QCOMPARE(tables->value(), 12);
        QVERIFY(child<QPushButton>(dialog, "fermer")->isEnabled());
        QVERIFY(!child<QPushButton>(dialog, "annuler")->isEnabled());
        // No question is asked before importing into a database that holds no patients yet.
        QVERIFY(m_prompter.asked().isEmpty());
    }

    void practiceWithPatients_isReplacedOnlyOnYes()
    {
        ParadoxImportDialog dialog(*m_db, m_prompter);
        dialog.setFolder(m_folder);
        // The first import into the empty database succeeds without any question.
        QVERIFY(dialog.startImport());
        // Every imported row is marked, so a later replacement shows as the marked count falling
        // from 4 to 0.
        m_db->exec(QStringLiteral("UPDATE %1 SET %2 = 'Retraité'")
                       .arg(data::Database::quote(patients::tables::Donnees),
                            data::Database::quote(u"Profession"_qs)));

        // With No queued, startImport returns false after a single yes/no question that names the
        // 4 existing files, and the 4 marked rows remain.
        m_prompter.queueNo();
        QVERIFY(!dialog.startImport());
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked()[0].kind, u"yesno"_qs);
        QVERIFY(m_prompter.asked()[0].text.contains(u"contient déjà 4 dossiers de patients"_qs));
        QSqlQuery q = m_db->query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM donnees WHERE \"Profession\" = 'Retraité'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        // Releases the result set before the next import writes to the same table.
        q.finish();

        // With Yes queued, the import replaces the rows, the report counts the 4 replaced files,
        // and no marked row is left.
        m_prompter.queueYes();
        QVERIFY(dialog.startImport());
        QVERIFY(dialog.report().toText().contains(
            u"Données déjà présentes, remplacées : 4 dossiers de patients."_qs));
        q.exec(QStringLiteral("SELECT COUNT(*) FROM donnees WHERE \"Profession\" = 'Retraité'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // Two rows: one presses the cancel button, the other rejects the dialog as the window's close
    // box would.
    void cancelOrClose_duringImport_changesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Annuler l'import") << false;
        QTest::newRow("close box") << true;
    }
    void cancelOrClose_duringImport_changesNothing()
    {
        QFETCH(bool, closeBox);
        ParadoxImportDialog dialog(*m_db, m_prompter);
        dialog.setFolder(m_folder);
        dialog.show();
        QSignalSpy imported(&dialog, &ParadoxImportDialog::imported);
        bool wasImporting = false;
        // A zero-delay timer fires only once the event loop runs, which happens inside
        // startImport, so the lambda acts in the middle of an import; wasImporting proves it did
        // not fire before or after.
        QTimer::singleShot(0, &dialog, [&] {
            wasImporting = dialog.isImporting();
            if (closeBox)
                dialog.reject();
            else
                child<QPushButton>(dialog, "annuler")->click();
        });
        QVERIFY(!dialog.startImport());
        QVERIFY(wasImporting);
        // Rejecting during an import cancels it but leaves the dialog open.
        QVERIFY(dialog.isVisible());
        QCOMPARE(imported.count(), 0);
        // No transaction is left open, and the identity table is either missing or empty, so the
        // cancelled import wrote nothing.
        QVERIFY(!m_db->inTransaction());
        QVERIFY(!m_db->hasTable(patients::tables::Donnees) || patients() == 0);
        QVERIFY(m_prompter.asked().isEmpty());
        QVERIFY(child<QPushButton>(dialog, "importer")->isEnabled());
    }

    void codePageChoice_readsTheTablesWithoutOne()
    {
        // An old identity table, without code page in its header, written in 850.
        QFile::remove(m_folder + u"/Donnees.DB"_qs);
        test::writePracticeTable(
            m_folder, u"Donnees.DB"_qs, patients::tables::Donnees, 850,
            {{u"LEFÈVRE Jérôme"_qs, u"LEFÈVRE"_qs, u"Jérôme"_qs, 1.0, {}, {}, {}, {}, {}, 1960.0}});
        test::makeVersion4(m_folder + u"/Donnees.DB"_qs);
        ParadoxImportDialog dialog(*m_db, m_prompter);
        auto *choice = child<QComboBox>(dialog, "pageDeCodes");
        // 437 is the dialog's starting choice.
        QCOMPARE(dialog.codePage(), 437);
        bool labelled = false;
        // Some label must have the combo box as its buddy and carry the "&codes" mnemonic, so the
        // choice can be reached from the keyboard.
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            labelled = labelled || (l->buddy() == choice && l->text().contains(u"&codes"_qs));
        QVERIFY(labelled);
        // Selects the entry by its item data, not by its position in the list.
        choice->setCurrentIndex(choice->findData(850));
        QCOMPARE(dialog.codePage(), 850);
        dialog.setFolder(m_folder);
        QVERIFY(dialog.startImport());
        // The report states the file version and that code page 850 was chosen for the import
        // because the table names none.
        QVERIFY2(
            dialog.report().toText().contains(u"Donnees.DB : 1 lus, 1 repris, 0 écartés\n    fichier Paradox "
                                              u"3.5 (version 4), page de codes 850, "
                                              "choisie pour l'import (la table n'en indique aucune)\n"_qs),
            qPrintable(dialog.report().toText()));
        QSqlQuery q = m_db->query();
        q.exec(QStringLiteral("SELECT %1 FROM %2")
                   .arg(data::Database::quote(u"Nom"_qs), data::Database::quote(patients::tables::Donnees)));
        QVERIFY(q.next());
        // The accented surname comes back intact only if the bytes were decoded as 850.
        QCOMPARE(q.value(0).toString(), u"LEFÈVRE"_qs);
    }

    void folderProblems_areTold()
    {
        ParadoxImportDialog dialog(*m_db, m_prompter);
        // With no folder set, the import refuses and posts one notice; notices accumulate because
        // this test never clears the prompter, so the second notice is at index 1.
        QVERIFY(!dialog.startImport());
        QCOMPARE(m_prompter.notices().size(), 1);
        dialog.setFolder(m_home->path() + QStringLiteral("/vide"));
        QVERIFY(!dialog.startImport());
        QCOMPARE(m_prompter.notices().size(), 2);
        QVERIFY(m_prompter.notices()[1].contains(u"n'existe pas"_qs));
        // Neither failed attempt creates the identity table.
        QVERIFY(!m_db->hasTable(patients::tables::Donnees));
    }
};

QTEST_MAIN(ParadoxImportDialogTest)
#include "tst_paradoximportdialog.moc"
