// The "&Courriers et Examens" buttons: a patient's files in the three document folders.
#pragma once

#include "messaging/DocumentFolders.h"

#include <QGroupBox>

#include <functional>

class QFileDialog;
class QToolButton;

namespace praxo::messaging::ui {

// Shows a folder's files whose names start with the patient's `NomPrénom` and "-".
class DocumentBrowser
{
public:
    virtual ~DocumentBrowser() = default;
    virtual void browse(const QString &folder, const QString &nomPrenom) = 0;
};

// The file-open dialog, modal, opened in the folder with "NomPrénom-*.*" as its file name and listing
// only that patient's files. Nothing is done with the file the doctor picks.
class FileDialogBrowser final : public DocumentBrowser
{
public:
    explicit FileDialogBrowser(QWidget *parent) : m_parent(parent) {}
    void browse(const QString &folder, const QString &nomPrenom) override;
    // The dialog browse() shows, ready to be shown.
    QFileDialog *prepare(const QString &folder, const QString &nomPrenom);

private:
    QWidget *m_parent;
};

class DocumentFolderButtons : public QGroupBox
{
    Q_OBJECT

public:
    // `nomPrenom` gives the identity panel's current `NomPrénom` at each click.
    DocumentFolderButtons(DocumentFolders folders, std::function<QString()> nomPrenom,
                          DocumentBrowser &browser, QWidget *parent = nullptr);

    void courrierrecuClick();
    void courrierenvoyeClick();
    void examensrecusClick();

private:
    DocumentFolders m_folders;
    std::function<QString()> m_nomPrenom;
    DocumentBrowser &m_browser;
};

} // namespace praxo::messaging::ui
