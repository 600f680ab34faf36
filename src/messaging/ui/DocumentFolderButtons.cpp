// The three document-folder buttons and the file dialog that lists one patient's files.
#include "DocumentFolderButtons.h"

#include "gui/WidgetHelpers.h"
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QToolButton>

namespace praxo::messaging::ui {
namespace {

// Lets folders through and, among files, only the patient's: the dialog's own name filters would
// split a name at its blanks.
class PatientFilesFilter final : public QSortFilterProxyModel
{
public:
    PatientFilesFilter(QString nomPrenom, QObject *parent)
        : QSortFilterProxyModel(parent), m_nomPrenom(std::move(nomPrenom))
    {
    }

protected:
    // Folders always pass, so the doctor can move between them. A source model that is not a
    // QFileSystemModel lets every row pass. A file passes only when its name matches the patient's
    // pattern.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (!files || files->isDir(index))
            return true;
        return matchesDocumentPattern(files->fileName(index), m_nomPrenom);
    }

private:
    // Fixed at construction, since prepare() makes a new filter for each dialog.
    QString m_nomPrenom;
};

// Made without a parent, because the group box's layout adopts each button.
QToolButton *pictureButton(const char *name, const QString &hint, QStyle::StandardPixmap picture)
{
    return gui::pictureButton(nullptr, QLatin1String(name), hint, picture, {.iconSize = 24});
}

} // namespace

// The dialog belongs to `m_parent` and deletes itself once closed, and the filter belongs to the
// dialog and goes with it.
QFileDialog *FileDialogBrowser::prepare(const QString &folder, const QString &nomPrenom)
{
    auto *dialog = new QFileDialog(m_parent);
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog); // the filter below needs Qt's own dialog
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setProxyModel(new PatientFilesFilter(nomPrenom, dialog));
    dialog->setDirectory(folder);
    // Puts the pattern built from `nomPrenom` into the file-name field.
    dialog->selectFile(documentPattern(nomPrenom));
    return dialog;
}

void FileDialogBrowser::browse(const QString &folder, const QString &nomPrenom)
{
    // exec() blocks until the dialog closes, and neither its answer nor the chosen file is used.
    prepare(folder, nomPrenom)->exec();
}

// The name function is kept rather than its value, so each click asks for the name current at that
// moment. `browser` is held by reference and must outlive the group box.
DocumentFolderButtons::DocumentFolderButtons(DocumentFolders folders, std::function<QString()> nomPrenom,
                                             DocumentBrowser &browser, QWidget *parent)
    : QGroupBox(QStringLiteral("&Courriers et Examens"), parent), m_folders(std::move(folders)),
      m_nomPrenom(std::move(nomPrenom)), m_browser(browser)
{
    auto *recu = pictureButton("courrierrecu", QStringLiteral("Courier reçu"), QStyle::SP_FileDialogStart);
    auto *envoye = pictureButton("courrierenvoye", QStringLiteral("Courier Envoyé"), QStyle::SP_ArrowForward);
    auto *examens =
        pictureButton("examensrecus", QStringLiteral("Examens reçus"), QStyle::SP_FileDialogContentsView);
    connect(recu, &QToolButton::clicked, this, &DocumentFolderButtons::courrierrecuClick);
    connect(envoye, &QToolButton::clicked, this, &DocumentFolderButtons::courrierenvoyeClick);
    connect(examens, &QToolButton::clicked, this, &DocumentFolderButtons::examensrecusClick);
    auto *layout = new QHBoxLayout(this);
    // The buttons appear in the order received, sent, examinations, and the stretch keeps them to
    // the left.
    for (QToolButton *b : {recu, envoye, examens})
        layout->addWidget(b);
    layout->addStretch();
}

// The three slots differ only in the folder they pass.
void DocumentFolderButtons::courrierrecuClick()
{
    m_browser.browse(m_folders.courrier, m_nomPrenom());
}
void DocumentFolderButtons::courrierenvoyeClick()
{
    m_browser.browse(m_folders.courrierEnvoye, m_nomPrenom());
}
void DocumentFolderButtons::examensrecusClick()
{
    m_browser.browse(m_folders.examens, m_nomPrenom());
}

} // namespace praxo::messaging::ui
