// The import runs on the window's thread (the database connection lives there); the progress callback
// lets the window repaint and hear "Annuler" every few dozen milliseconds.
#include "ParadoxImportDialog.h"

#include "data/Database.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace praxo::paradox::ui {
namespace {

// The window title, and the title of every prompt the dialog shows.
const QString caption = QStringLiteral("Importer des tables Paradox");

// The code pages French and European practices' old tables were written in.
struct CodePageChoice
{
    int number;
    const char16_t *text;
};
// The combo box lists these in this order. The constructor leaves out any entry that
// isKnownCodePage rejects.
constexpr CodePageChoice codePageChoices[] = {
    {437, u"437 - DOS, États-Unis (par défaut)"},
    {850, u"850 - DOS, Europe de l'Ouest"},
    {852, u"852 - DOS, Europe centrale"},
    {860, u"860 - DOS, portugais"},
    {863, u"863 - DOS, français canadien"},
    {865, u"865 - DOS, nordique"},
    {866, u"866 - DOS, cyrillique"},
    {1250, u"1250 - Windows, Europe centrale"},
    {1251, u"1251 - Windows, cyrillique"},
    {1252, u"1252 - Windows, Europe de l'Ouest"},
};

// Opens on the folder already typed; QFileDialog returns an empty string when the user cancels.
QString defaultChooser(QWidget *parent, const QString &current)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des tables Paradox"), current);
}

} // namespace

ParadoxImportDialog::ParadoxImportDialog(data::Database &db, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter), m_chooseFolder(defaultChooser)
{
    setObjectName(QStringLiteral("importParadox"));
    setWindowTitle(caption);
    setModal(true);

    auto *folderLabel = new QLabel(QStringLiteral("&Dossier des tables Paradox :"), this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("dossier"));
    folderLabel->setBuddy(m_folder);
    m_browse = new QPushButton(QStringLiteral("&Parcourir..."), this);
    m_browse->setObjectName(QStringLiteral("parcourir"));
    m_browse->setToolTip(QStringLiteral("Choisir le dossier où se trouvent donnees.db et les autres tables"));

    auto *codePageLabel = new QLabel(QStringLiteral("Page de &codes si la table n'en indique pas :"), this);
    m_codePage = new QComboBox(this);
    m_codePage->setObjectName(QStringLiteral("pageDeCodes"));
    for (const CodePageChoice &c : codePageChoices)
        if (isKnownCodePage(c.number))
            m_codePage->addItem(QString::fromUtf16(c.text), c.number);
    m_codePage->setCurrentIndex(m_codePage->findData(DefaultCodePage));
    m_codePage->setToolTip(QStringLiteral("Les tables de Paradox 3.x n'indiquent pas leur page de codes : "
                                          "leurs textes sont lus dans celle-ci"));
    codePageLabel->setBuddy(m_codePage);

    m_state = new QLabel(QStringLiteral("Choisissez le dossier, puis « Importer »."), this);
    m_state->setObjectName(QStringLiteral("etat"));
    auto *tablesLabel = new QLabel(QStringLiteral("&Tables :"), this);
    m_tables = new QProgressBar(this);
    m_tables->setObjectName(QStringLiteral("progressionTables"));
    m_tables->setAccessibleName(QStringLiteral("Tables importées"));
    // Shows the value over the maximum, e.g. "3 / 12".
    m_tables->setFormat(QStringLiteral("%v / %m"));
    m_tables->setValue(0);
    tablesLabel->setBuddy(m_tables);
    auto *recordsLabel = new QLabel(QStringLiteral("&Enregistrements :"), this);
    m_records = new QProgressBar(this);
    m_records->setObjectName(QStringLiteral("progressionEnregistrements"));
    m_records->setAccessibleName(QStringLiteral("Enregistrements de la table en cours"));
    m_records->setFormat(QStringLiteral("%v / %m"));
    m_records->setValue(0);
    recordsLabel->setBuddy(m_records);

    auto *reportLabel = new QLabel(QStringLiteral("&Rapport :"), this);
    m_reportView = new QPlainTextEdit(this);
    m_reportView->setObjectName(QStringLiteral("rapport"));
    m_reportView->setReadOnly(true);
    m_reportView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_reportView->setMinimumSize(560, 240);
    reportLabel->setBuddy(m_reportView);

    m_import = new QPushButton(QStringLiteral("&Importer"), this);
    m_import->setObjectName(QStringLiteral("importer"));
    // Enter starts the import.
    m_import->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Annuler l'import"), this);
    m_cancel->setObjectName(QStringLiteral("annuler"));
    // Enabled only while an import runs, through setImporting.
    m_cancel->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Fermer"), this);
    m_close->setObjectName(QStringLiteral("fermer"));

    auto *grid = new QGridLayout;
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(m_folder, 0, 1);
    grid->addWidget(m_browse, 0, 2);
    grid->addWidget(codePageLabel, 1, 0);
    grid->addWidget(m_codePage, 1, 1, 1, 2);
    grid->addWidget(tablesLabel, 2, 0);
    grid->addWidget(m_tables, 2, 1, 1, 2);
    grid->addWidget(recordsLabel, 3, 0);
    grid->addWidget(m_records, 3, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_state);
    layout->addWidget(reportLabel);
    layout->addWidget(m_reportView, 1);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &ParadoxImportDialog::chooseFolder);
    connect(m_import, &QPushButton::clicked, this, [this] { startImport(); });
    // Only sets the flag. onProgress returns false at the next callback, and the importer then
    // rolls the import back.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    connect(m_close, &QPushButton::clicked, this, &ParadoxImportDialog::reject);
}

QString ParadoxImportDialog::folder() const
{
    // Trimmed, so a folder of spaces counts as none.
    return m_folder->text().trimmed();
}

void ParadoxImportDialog::setFolder(const QString &folder)
{
    m_folder->setText(folder);
}

int ParadoxImportDialog::codePage() const
{
    return m_codePage->currentData().toInt();
}

void ParadoxImportDialog::setCodePage(int codePage)
{
    // A code page not in the list leaves the choice unchanged.
    const int i = m_codePage->findData(codePage);
    if (i >= 0)
        m_codePage->setCurrentIndex(i);
}

void ParadoxImportDialog::chooseFolder()
{
    // An empty answer, as from a cancelled dialog, keeps the folder already typed.
    const QString chosen = m_chooseFolder ? m_chooseFolder(this, folder()) : QString();
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

void ParadoxImportDialog::reject()
{
    // The close box and Escape stop a running import rather than leave it behind a closed window.
    if (m_importing) {
        // Asks the running import to stop and keeps the window open. The dialog closes only once
        // Close or Escape is used again after the import ends.
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

// While importing, only Cancel is enabled, so the folder, the code page and the Import button
// cannot change or start anything mid-run.
void ParadoxImportDialog::setImporting(bool importing)
{
    m_importing = importing;
    m_folder->setEnabled(!importing);
    m_browse->setEnabled(!importing);
    m_codePage->setEnabled(!importing);
    m_import->setEnabled(!importing);
    m_close->setEnabled(!importing);
    m_cancel->setEnabled(importing);
    if (importing)
        m_cancel->setFocus();
}

// The import runs on this thread, so processEvents here is what repaints the window and delivers
// clicks on Cancel. It runs at each new table and otherwise at most every 40 ms.
bool ParadoxImportDialog::onProgress(const ImportProgress &p)
{
    const bool newTable = p.table != m_lastTable;
    if (newTable || m_sinceRepaint.elapsed() >= 40) {
        m_lastTable = p.table;
        m_tables->setMaximum(p.tableCount);
        m_tables->setValue(p.table);
        // Kept at least 1, so an empty table shows "0 / 1" and not QProgressBar's busy display,
        // which a maximum of 0 gives.
        m_records->setMaximum(qMax(1, p.recordCount));
        m_records->setValue(qMin(p.record, qMax(1, p.recordCount)));
        // Tables are shown from 1: table 0 of 12 reads "1 sur 12".
        m_state->setText(QStringLiteral("Table %1 (%2 sur %3) : enregistrement %4 sur %5")
                             .arg(p.fileName, QString::number(p.table + 1), QString::number(p.tableCount),
                                  QString::number(p.record), QString::number(p.recordCount)));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_sinceRepaint.restart();
    }
    return !m_cancelRequested;
}

bool ParadoxImportDialog::startImport()
{
    // Refuses while an import is running.
    if (m_importing)
        return false;
    const QString dir = folder();
    if (dir.isEmpty()) {
        m_prompter.notify(caption, QStringLiteral("Choisissez d'abord le dossier des tables Paradox."),
                          platform::Icon::Warning);
        return false;
    }
    m_report = ImportReport();
    m_reportView->clear();
    bool replace = false;
    // A first importer only asks whether patient data is there. Answering No ends the attempt with
    // the database untouched, and `replace` becomes true only after Yes.
    try {
        ParadoxImporter probe(m_db);
        if (probe.holdsPatientData()) {
            const qint64 patients = probe.patientCount();
            if (!m_prompter.askYesNo(caption,
                                     QStringLiteral("La base de données contient déjà %1.\n"
                                                    "Les effacer et les remplacer par les tables Paradox ?")
                                         .arg(describePatientData(patients)),
                                     platform::Icon::Warning, platform::Answer::No)) {
                m_state->setText(QStringLiteral("Import abandonné : rien n'a été modifié."));
                return false;
            }
            replace = true;
        }
    } catch (const data::DataError &e) {
        m_prompter.notify(caption, e.message(), platform::Icon::Critical);
        return false;
    }

    ParadoxImporter importer(m_db);
    importer.setCodePage(codePage());
    importer.setProgress([this](const ImportProgress &p) { return onProgress(p); });
    // Cancel is reset, and m_lastTable is set to -1 so the first callback counts as a new table
    // and repaints at once.
    m_cancelRequested = false;
    m_lastTable = -1;
    m_sinceRepaint.start();
    m_tables->setValue(0);
    m_records->setValue(0);
    setImporting(true);
    bool done = false;
    try {
        m_report = importer.run(dir, replace);
        done = true;
    } catch (const ImportCancelled &e) {
        m_state->setText(e.message());
    } catch (const data::DataError &e) {
        m_state->setText(QStringLiteral("Import impossible : la base de données n'a pas été modifiée."));
        // A refused import carries its report, so what each table held is shown above the reason.
        const auto *refused = dynamic_cast<const ImportRefused *>(&e);
        m_reportView->setPlainText((refused ? refused->report().tablesText() : QString()) + e.message());
        m_prompter.notify(caption, e.message(), platform::Icon::Critical);
    }
    // Reached on every path, so the buttons come back whether the import was made, cancelled or
    // failed.
    setImporting(false);
    if (!done)
        return false;
    m_tables->setValue(m_tables->maximum());
    m_records->setValue(m_records->maximum());
    m_state->setText(QStringLiteral("Import terminé : %1 enregistrements repris, %2 écartés.")
                         .arg(m_report.totalWritten())
                         .arg(m_report.totalSkipped()));
    m_reportView->setPlainText(m_report.toText());
    m_close->setFocus();
    // Emitted only when the import was made.
    Q_EMIT imported();
    return true;
}

} // namespace praxo::paradox::ui
