// The three document-folder buttons and the file dialog listing one patient's files.
#include "messaging/ui/DocumentFolderButtons.h"

#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace praxo::messaging;
using namespace praxo::messaging::ui;
using namespace Qt::StringLiterals;

namespace {

// Records each browse request as "folder|nomPrenom" instead of opening anything, so a test can
// compare every call at once.
class RecordingBrowser final : public DocumentBrowser
{
public:
    QStringList calls;
    void browse(const QString &folder, const QString &nomPrenom) override
    {
        calls << folder + u'|' + nomPrenom;
    }
};

} // namespace

class TestDocumentFolders : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home; // nothing of the real home is touched

private Q_SLOTS:
    // Each row gives the object name of a tool button, the text expected as both its tooltip and
    // accessible name, and the folder under "/p" it opens, e.g. "courrierenvoye" opens
    // "/p/courrier envoyé".
    void buttons_openTheirFolderForTheCurrentPatient_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("folder");
        QTest::newRow("letters received") << u"courrierrecu"_s << u"Courier reçu"_s << u"/p/courrier"_s;
        QTest::newRow("letters sent")
            << u"courrierenvoye"_s << u"Courier Envoyé"_s << u"/p/courrier envoyé"_s;
        QTest::newRow("results received") << u"examensrecus"_s << u"Examens reçus"_s << u"/p/examens"_s;
    }
    void buttons_openTheirFolderForTheCurrentPatient()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QFETCH(QString, folder);
        RecordingBrowser browser;
        QString current = u"MARTIN Élodie"_s;
        // The lambda captures current by reference, so whatever the string holds at the time of a
        // click is what the buttons pass on.
        DocumentFolderButtons buttons(
            DocumentFolders::inPracticeFolder(u"/p"_s), [&current] { return current; }, browser);
        QCOMPARE(buttons.title(), u"&Courriers et Examens"_s);
        auto *b = buttons.findChild<QToolButton *>(button);
        QVERIFY(b);
        QCOMPARE(b->toolTip(), hint);
        QCOMPARE(b->accessibleName(), hint);
        b->click();
        current.clear(); // the name is read at each click
        b->click();
        // The second click, made after the name was cleared, gives the folder followed by a bare
        // '|' with nothing after it.
        QCOMPARE(browser.calls, (QStringList{folder + u"|MARTIN Élodie"_s, folder + u'|'}));
    }

    // Of the five files, only the three whose names start with "MARTIN Élodie-" in any letter case
    // should be listed. "MARTIN Élodie.txt" lacks the dash and "DURAND Paul-bilan.pdf" is another
    // patient. "martin élodie-scanner" is listed although it has no extension.
    void dialog_listsOnlyThePatientsFilesWithThePatternAsFileName()
    {
        QTemporaryDir root;
        for (const QString &name :
             {u"MARTIN Élodie-en date du 5 3 2006.txt"_s, u"martin élodie-scanner"_s, u"MARTIN Élodie.txt"_s,
              u"DURAND Paul-bilan.pdf"_s, u"MARTIN Élodie-Anne-x.txt"_s}) {
            QFile f(root.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QWidget parent;
        FileDialogBrowser browser(&parent);
        QFileDialog *dialog = browser.prepare(root.path(), u"MARTIN Élodie"_s);
        // The paths are compared in canonical form because the temporary folder's path and the
        // dialog's path may differ only through symbolic links.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
        dialog->show();
        // The test relies on the widget-based dialog, whose list and file-name field carry the
        // object names "listView" and "fileNameEdit".
        auto *view = dialog->findChild<QListView *>(u"listView"_s);
        QVERIFY(view);
        QStringList shown;
        // The dialog's model fills in asynchronously, so QTRY_VERIFY runs the lambda again,
        // rebuilding the list each time, until it holds three names or the timeout ends.
        QTRY_VERIFY([&] {
            shown.clear();
            const QAbstractItemModel *model = view->model();
            const QModelIndex rootIndex = view->rootIndex();
            for (int r = 0; r < model->rowCount(rootIndex); ++r)
                shown << model->index(r, 0, rootIndex).data().toString();
            return shown.size() == 3;
        }());
        // The names are sorted before comparing because the test does not depend on the order the
        // view shows them in.
        shown.sort();
        QCOMPARE(shown,
                 (QStringList{u"MARTIN Élodie-Anne-x.txt"_s, u"MARTIN Élodie-en date du 5 3 2006.txt"_s,
                              u"martin élodie-scanner"_s}));
        auto *fileName = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(fileName);
        // The file-name field holds the pattern itself, the patient name followed by "-*.*".
        QCOMPARE(fileName->text(), u"MARTIN Élodie-*.*"_s);
        dialog->close();
    }

    // The folder does not exist and the name is empty, yet the field still gets the pattern, here
    // reduced to "-*.*".
    void dialog_missingFolderStillCarriesThePattern()
    {
        QWidget parent;
        FileDialogBrowser browser(&parent);
        QFileDialog *dialog = browser.prepare(u"/nonexistent/courrier"_s, QString());
        dialog->show();
        QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"-*.*"_s);
        dialog->close();
    }
};

// The file dialog needs widgets, so this test runs with a full application.
QTEST_MAIN(TestDocumentFolders)
#include "tst_documentfolders.moc"
