// The window that brings an existing practice's Paradox tables in: folder, progress by table and record,
// cancel, and the report at the end.
#pragma once

#include "paradox/ParadoxImporter.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace praxo::platform {
class Prompter;
}

namespace praxo::paradox::ui {

class ParadoxImportDialog : public QDialog
{
    Q_OBJECT

public:
    ParadoxImportDialog(data::Database &db, platform::Prompter &prompter, QWidget *parent = nullptr);

    // How "Parcourir..." asks for a folder (a folder dialog unless a test says otherwise); empty: unchanged.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &current)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    QString folder() const;
    void setFolder(const QString &folder);
    // The code page of the tables whose header names none; DefaultCodePage at first.
    int codePage() const;
    void setCodePage(int codePage);

    // What "Importer" does; true when the tables were imported.
    bool startImport();
    bool isImporting() const { return m_importing; }
    const ImportReport &report() const { return m_report; }

Q_SIGNALS:
    // The practice database now holds the imported patients: open cursors must be refreshed.
    void imported();

public Q_SLOTS:
    void reject() override;

private:
    void chooseFolder();
    bool onProgress(const ImportProgress &progress);
    void setImporting(bool importing);

    data::Database &m_db;
    platform::Prompter &m_prompter;
    FolderChooser m_chooseFolder;
    QLineEdit *m_folder;
    QPushButton *m_browse;
    QComboBox *m_codePage;
    QLabel *m_state;
    QProgressBar *m_tables;
    QProgressBar *m_records;
    QPlainTextEdit *m_reportView;
    QPushButton *m_import;
    QPushButton *m_cancel;
    QPushButton *m_close;
    ImportReport m_report;
    QElapsedTimer m_sinceRepaint;
    int m_lastTable = -1;
    bool m_importing = false;
    bool m_cancelRequested = false;
};

} // namespace praxo::paradox::ui
