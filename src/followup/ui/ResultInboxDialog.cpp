// The window over the results inbox: one line per report (or per part that cannot be read), the text the
// selected report would add, and the doctor's commands.
#include "ResultInboxDialog.h"
#include "gui/WidgetHelpers.h"

#include "data/DataError.h"
#include "followup/ResultInbox.h"
#include "followup/ResultSettings.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace praxo::followup::ui {

namespace {

const QString Caption = QStringLiteral("Résultats reçus");

// The order of these columns is the order of Headers and of each row's cells. Laboratory through
// Flags (1 to 4) must stay next to each other, because a refusal line spans them with Flags -
// Laboratory + 1, which is 4 columns. ColumnCount sizes the table and both arrays.
enum Column { Sampled, Laboratory, Written, Proposed, Flags, State, Format, File, ColumnCount };

const char16_t *const Headers[ColumnCount] = {u"Prélèvement",     u"Laboratoire",  u"Patient du compte rendu",
                                              u"Patient proposé", u"Hors limites", u"État",
                                              u"Format",          u"Fichier"};

// Matches the chooseFolder service's signature. It returns an empty string when the doctor
// cancels, and changeFolder treats an empty string as no change.
QString defaultChooser(QWidget *parent, const QString &current)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des résultats"), current);
}

// `patient`: the one the doctor chose, or the one proposed; the state names him once he is known.
QString stateText(const InboxReport &r, const std::optional<KnownPatient> &patient, bool chosen)
{
    // When `chosen` is true, the caller got `patient` from patientFor, which returns the m_chosen
    // entry first, so `patient` is set whenever it is dereferenced here.
    switch (r.state) {
    case InboxReport::State::Ready:
    case InboxReport::State::Pending:
        if (chosen)
            return QStringLiteral("À classer dans le dossier choisi : ") + patient->describe();
        return r.state == InboxReport::State::Ready ? QStringLiteral("À confirmer")
                                                    : QStringLiteral("En attente : ") + r.reason;
    case InboxReport::State::AlreadyFiled:
        return QStringLiteral("Déjà classé : ") + r.reason;
    // A filed report names the patient only if the known patient's number equals filedInto;
    // otherwise it shows the bare record number (0 when filedInto is empty). For example,
    // filedInto 1234 and patient number 1234 give "Classé dans le dossier de " followed by
    // describe().
    case InboxReport::State::Filed:
        if (patient && patient->number == r.filedInto)
            return QStringLiteral("Classé dans le dossier de ") + patient->describe();
        return QStringLiteral("Classé dans le dossier n° %1").arg(qint64(r.filedInto.value_or(0)));
    }
    // Reached only for a state value outside the enumerators handled above.
    return {};
}

// Ready and Pending are the states the doctor can still act on. This also serves as the predicate
// for std::count_if in putAwaySelected.
bool isOpen(const InboxReport &r)
{
    return r.state == InboxReport::State::Ready || r.state == InboxReport::State::Pending;
}

} // namespace

// The horizontal position centres the window on keepVisible, clamped into available. The qMax
// keeps the clamp's upper bound at or above its lower bound when the window is wider than the
// available area. For example, keepVisible left 100 and width 400 with a window width of 200 give
// x = 100 + 100 = 200.
QPoint placeClearOf(const QRect &keepVisible, const QSize &size, const QRect &available)
{
    const int x = std::clamp(keepVisible.left() + (keepVisible.width() - size.width()) / 2, available.left(),
                             qMax(available.left(), available.right() + 1 - size.width()));
    // QRect::bottom() is the last pixel row, hence the +1 and -1. With available bottom 1079 and
    // keepVisible bottom 599, below = 1080 - 600 = 480 rows.
    const int below = available.bottom() + 1 - keepVisible.bottom() - 1;
    const int above = keepVisible.top() - available.top();
    // Goes below when the window fits there, or when below has at least as much room as above. In
    // that case y starts just under the line but is pulled up to stay on screen. For example,
    // height 500, below 480 and above 300 give y = min(600, max(0, 580)) = 580, which covers the
    // line's last 20 rows.
    if (below >= size.height() || below >= above)
        return {
            x, qMin(keepVisible.bottom() + 1, qMax(available.top(), available.bottom() + 1 - size.height()))};
    // Above the line, but never higher than the top of the available area.
    return {x, qMax(available.top(), keepVisible.top() - size.height())};
}

// simplified() trims and collapses whitespace, so "DUPONT " + ' ' + "Jean" becomes "DUPONT Jean",
// and an empty first name leaves no trailing space. This is the search text handed to
// choosePatient.
QString searchName(const LabReport &report)
{
    return (report.nom + u' ' + report.prenom).simplified();
}

// Builds the widgets only. m_inbox stays null and the list empty until reload() is called.
ResultInboxDialog::ResultInboxDialog(ResultInboxServices services, QWidget *parent)
    : QDialog(parent), m_services(std::move(services))
{
    // The folder chooser is optional in the services. This fallback lets changeFolder call it
    // without a check.
    if (!m_services.chooseFolder)
        m_services.chooseFolder = defaultChooser;
    setObjectName(QStringLiteral("resultatsRecus"));
    setWindowTitle(Caption);
    setModal(true);

    // The '&' in each label sets its mnemonic, and setBuddy sends that key's focus to the buddy
    // field. The folder field is read-only and changes only through changeFolder.
    auto *folderLabel = new QLabel(QStringLiteral("&Dossier des résultats :"), this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("dossierDesResultats"));
    m_folder->setReadOnly(true);
    folderLabel->setBuddy(m_folder);
    m_folderButton = new QPushButton(QStringLiteral("&Changer de dossier..."), this);
    m_folderButton->setObjectName(QStringLiteral("changerDeDossier"));
    m_folderButton->setToolTip(
        QStringLiteral("Choisir le dossier où la messagerie sécurisée dépose les résultats"));
    m_refresh = new QPushButton(QStringLiteral("&Actualiser"), this);
    m_refresh->setObjectName(QStringLiteral("actualiser"));
    m_refresh->setToolTip(QStringLiteral("Relire le dossier des résultats"));

    auto *listLabel = new QLabel(QStringLiteral("Comptes rendus en &attente :"), this);
    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setObjectName(QStringLiteral("comptesRendus"));
    m_list->setAccessibleName(QStringLiteral("Comptes rendus en attente"));
    QStringList headers;
    for (const char16_t *h : Headers)
        headers << QString::fromUtf16(h);
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With Tab navigation off, Tab leaves the table for the next widget instead of moving between
    // cells.
    m_list->setTabKeyNavigation(false);
    m_list->verticalHeader()->hide();
    // Every column shows within the window; long texts wrap on more lines rather than hide.
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    // Resize events on the viewport reach eventFilter, which shares the new width among the
    // columns.
    m_list->viewport()->installEventFilter(this);
    // Wrapped text needs new row heights whenever a column width changes, including each
    // setColumnWidth made by fitColumns.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, m_list,
            [this] { m_list->resizeRowsToContents(); });
    listLabel->setBuddy(m_list);

    auto *previewLabel = new QLabel(QStringLiteral("&Texte ajouté aux bilans du patient :"), this);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("apercu"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    previewLabel->setBuddy(m_preview);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("etat"));
    m_status->setWordWrap(true);

    m_choose = new QPushButton(QStringLiteral("C&hoisir le patient..."), this);
    m_choose->setObjectName(QStringLiteral("choisirLePatient"));
    m_choose->setToolTip(
        QStringLiteral("Chercher le patient de ce compte rendu, puis le classer dans son dossier"));
    m_file = new QPushButton(QStringLiteral("C&lasser"), this);
    m_file->setObjectName(QStringLiteral("classer"));
    m_file->setToolTip(QStringLiteral("Classer ce compte rendu dans le dossier du patient proposé"));
    // The default button: Enter in the dialog files the selected report.
    m_file->setDefault(true);
    m_putAway = new QPushButton(QStringLiteral("&Ranger sans classer..."), this);
    m_putAway->setObjectName(QStringLiteral("rangerSansClasser"));
    m_putAway->setToolTip(
        QStringLiteral("Déplacer le fichier dans « archivés » sans le classer (il n'est pas "
                       "effacé)"));
    m_close = new QPushButton(QStringLiteral("&Fermer"), this);
    m_close->setObjectName(QStringLiteral("fermer"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderButton);
    folderRow->addWidget(m_refresh);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(listLabel);
    topLayout->addWidget(m_list);
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(previewLabel);
    bottomLayout->addWidget(m_preview);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    // Neither the list nor the preview can be dragged down to nothing.
    split->setChildrenCollapsible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_choose);
    buttons->addWidget(m_file);
    buttons->addWidget(m_putAway);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(1100, 640);

    // Every selection change refreshes the preview and the buttons. A double-click files the line
    // just as "Classer" does; the lambda drops the row and column arguments.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &ResultInboxDialog::showSelected);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { fileSelected(); });
    connect(m_refresh, &QPushButton::clicked, this, &ResultInboxDialog::reload);
    connect(m_folderButton, &QPushButton::clicked, this, &ResultInboxDialog::changeFolder);
    connect(m_choose, &QPushButton::clicked, this, &ResultInboxDialog::chooseAndFileSelected);
    connect(m_file, &QPushButton::clicked, this, &ResultInboxDialog::fileSelected);
    connect(m_putAway, &QPushButton::clicked, this, &ResultInboxDialog::putAwaySelected);
    connect(m_close, &QPushButton::clicked, this, &ResultInboxDialog::accept);
}

ResultInboxDialog::~ResultInboxDialog() = default;

// m_chosen is keyed by (file, report) indices into the inbox's file list. A new scan rebuilds that
// list, so earlier choices are dropped before anything else.
void ResultInboxDialog::reload()
{
    m_chosen.clear();
    m_rows.clear();
    m_notice.clear();
    // The folder is asked from the services on every reload, so a setting changed by changeFolder
    // takes effect here.
    const QString folder = m_services.folder();
    m_folder->setText(QDir::toNativeSeparators(folder));
    // The program's own default folder is made for the messaging client; another one the practice names (a
    // share that is not mounted, say) is not created behind its back.
    if (folder == defaultResultsFolder() && !QDir(folder).exists())
        QDir().mkpath(folder);
    QString error;
    // An unreadable series table still yields a map and an inbox, so the reports can be listed.
    // Only the notice tells the doctor that none can be filed.
    ResultSeriesMap map = ResultSeriesMap::forPractice(m_services.practiceFolder, &error);
    m_inbox = std::make_unique<ResultInbox>(m_services.db, m_services.clock, std::move(map));
    if (!error.isEmpty())
        m_notice = QStringLiteral(
                       "Table des séries du cabinet illisible, aucun compte rendu ne peut être classé : ") +
                   error;
    // A scan failure reported through the return value replaces any earlier notice with the scan's
    // error text. The archiving below runs only when runGuarded returns true.
    const bool scanned = gui::runGuarded(m_services.prompter, QStringLiteral("PRAXO 2006"), [&] {
        if (!m_inbox->scan(folder, &error))
            m_notice = error;
    });
    if (scanned) {
        int putAway = 0;
        QStringList notMoved;
        // Files whose done() is already true when scanned are moved to the archive folder at once.
        // Each one that cannot be moved is listed with its reason.
        for (InboxFile &f : m_inbox->files()) {
            if (!f.done())
                continue;
            QString why;
            if (m_inbox->archive(f, &why))
                ++putAway;
            else
                notMoved << QStringLiteral("%1 (%2)").arg(f.name, why);
        }
        // A newline separates notices only when one already exists.
        if (putAway > 0)
            m_notice +=
                (m_notice.isEmpty() ? QString() : QStringLiteral("\n")) +
                QStringLiteral("%1 fichier(s) dont les comptes rendus étaient déjà classés rangé(s) dans "
                               "« %2 ».")
                    .arg(putAway)
                    .arg(ResultInbox::archiveFolderName());
        if (!notMoved.isEmpty())
            m_notice += (m_notice.isEmpty() ? QString() : QStringLiteral("\n")) +
                        QStringLiteral("Déjà classés mais non rangés : ") +
                        notMoved.join(QStringLiteral(", "));
    }
    // (-1, -1) marks no line as just dealt with, so the selection goes to the first open report.
    // Focus returns to the list for keyboard use.
    fillList(-1, -1);
    m_list->setFocus();
}

// Rebuilds the table and m_rows together, so that table row i is always described by m_rows[i].
// Spans are cleared first so a refusal line's span does not carry over to new rows.
void ResultInboxDialog::fillList(int selectFile, int selectReport)
{
    m_rows.clear();
    m_list->clearSpans();
    m_list->setRowCount(0);
    int toSelect = -1;
    int ready = 0, waiting = 0, refused = 0;
    // The empty static list lets this run before reload() has created an inbox.
    static const QList<InboxFile> none;
    const QList<InboxFile> &files = m_inbox ? m_inbox->files() : none;
    // cells.value(c) gives an empty string for a missing cell. Flags and State show their own text
    // as a tooltip, since it can be long; the other cells show the file's path.
    auto addRow = [&](const Row &row, const QStringList &cells, const QString &tip, bool dim) {
        const int n = m_list->rowCount();
        m_list->insertRow(n);
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells.value(c));
            item->setToolTip(c == Flags || c == State ? cells.value(c) : tip);
            // Closed reports and refusal lines are greyed. A non-empty Flags cell then overrides
            // that colour.
            if (dim)
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            if (c == Flags && !cells.value(c).isEmpty()) {
                // Results out of range are what the doctor looks at first.
                item->setForeground(QColor(0xB0, 0, 0));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_list->setItem(n, c, item);
        }
        // A file or part that cannot be read has no date, laboratory or patient: its reason takes their
        // place, where the doctor sees it without scrolling.
        if (row.report < 0) {
            // The State cell keeps the same text. The reason is copied into Laboratory, which then
            // spans the four columns up to Flags.
            m_list->item(n, Laboratory)->setText(cells.value(State));
            m_list->setSpan(n, Laboratory, 1, Flags - Laboratory + 1);
        }
        m_rows << row;
    };
    for (int fi = 0; fi < files.size(); ++fi) {
        const InboxFile &f = files[fi];
        // Archived files stay in the inbox's list, so fi remains an index into it; they just get
        // no line.
        if (f.archived)
            continue;
        // A refused file gives one line. Each refused part gives another, naming the first line of
        // the part.
        if (!f.refusal.isEmpty()) {
            ++refused;
            addRow({fi, -1, f.refusal},
                   {{}, {}, {}, {}, {}, QStringLiteral("Refusé : ") + f.refusal, f.format, f.name}, f.path,
                   true);
        }
        for (const ReportRefusal &r : f.refusals) {
            ++refused;
            const QString why =
                QStringLiteral("Refusé (ligne %1) : %2").arg(QString::number(r.firstLine), r.reason);
            addRow({fi, -1, why}, {{}, {}, {}, {}, {}, why, f.format, f.name}, f.path, true);
        }
        for (int ri = 0; ri < f.reports.size(); ++ri) {
            const InboxReport &r = f.reports[ri];
            QString proposed;
            // The Proposed cell is chosen in this order: the doctor's choice; an open report's
            // single match with how it matched; the number of candidates when there are several (3
            // gives "3 patients possibles : à choisir"); none for an open report; the record
            // number for a filed one; otherwise "déjà classé".
            const bool chosen = m_chosen.contains({fi, ri});
            const std::optional<KnownPatient> patient = patientFor(fi, ri);
            if (chosen)
                proposed = patient->describe() + QStringLiteral(" (choisi)");
            else if (patient && isOpen(r))
                proposed =
                    patient->describe() +
                    (r.match.matchedBy.isEmpty() ? QString() : QStringLiteral(" — ") + r.match.matchedBy);
            else if (r.match.candidates.size() > 1)
                proposed = QStringLiteral("%1 patients possibles : à choisir").arg(r.match.candidates.size());
            else if (isOpen(r))
                proposed = QStringLiteral("aucun : à choisir");
            else if (r.state == InboxReport::State::Filed)
                proposed =
                    QStringLiteral("classé dans le dossier n° %1").arg(qint64(r.filedInto.value_or(0)));
            else
                proposed = QStringLiteral("déjà classé");
            // A report with its patient proposed or chosen waits only for the doctor's "Oui".
            if (isOpen(r) && patient)
                ++ready;
            else if (isOpen(r))
                ++waiting;
            // The line just dealt with stays selected while it still waits; once filed, the next one is.
            if (fi == selectFile && ri == selectReport && isOpen(r))
                toSelect = m_list->rowCount();
            addRow({fi, ri, {}},
                   {platform::shortDate(r.report.sampleDate), r.report.laboratoryName(),
                    r.report.patientAsWritten(), proposed, r.plan.outOfRange.join(QStringLiteral(" ; ")),
                    stateText(r, patient, chosen), labFormatName(r.report.format), f.name},
                   f.path, !isOpen(r));
        }
    }
    // Done after every line exists, so the row heights fit the wrapped text in the final widths.
    fitColumns();
    QString summary;
    // "Aucun compte rendu en attente." appears only when there is no line at all; refusal lines
    // count as lines. Any notice is shown above the counts.
    if (m_rows.isEmpty())
        summary = QStringLiteral("Aucun compte rendu en attente.");
    else
        summary = QStringLiteral(
                      "%1 compte(s) rendu(s) à confirmer, %2 dont le patient est à choisir, %3 refusé(s).")
                      .arg(ready)
                      .arg(waiting)
                      .arg(refused);
    m_status->setText(m_notice.isEmpty() ? summary : m_notice + u'\n' + summary);
    // The first line still waiting for the doctor, after the one just dealt with.
    if (toSelect < 0)
        for (int i = 0; i < m_rows.size() && toSelect < 0; ++i)
            if (m_rows[i].report >= 0 && isOpen(files[m_rows[i].file].reports[m_rows[i].report]) &&
                (m_rows[i].file > selectFile ||
                 (m_rows[i].file == selectFile && m_rows[i].report > selectReport)))
                toSelect = i;
    // Wraps around: if nothing open follows the line just dealt with, the first open report
    // anywhere is taken, and failing that the first line. For example, after filing (2, 1) the
    // next choice is (2, 2) or (3, 0), then any earlier open report.
    for (int i = 0; i < m_rows.size() && toSelect < 0; ++i)
        if (m_rows[i].report >= 0 && isOpen(files[m_rows[i].file].reports[m_rows[i].report]))
            toSelect = i;
    if (toSelect < 0 && !m_rows.isEmpty())
        toSelect = 0;
    if (toSelect >= 0) {
        m_list->selectRow(toSelect);
        m_list->scrollToItem(m_list->item(toSelect, 0), QAbstractItemView::EnsureVisible);
    }
    // Called directly as well, because an empty list selects no row and so emits no selection
    // signal to clear the preview and buttons.
    showSelected();
}

void ResultInboxDialog::fitColumns()
{
    // The date and the format at their width, the rest of the width shared by what each column usually holds.
    static constexpr int Weights[ColumnCount] = {0, 3, 4, 4, 4, 4, 0, 2};
    // The weights sum to 21. For a viewport of 1000 with Sampled 80 and Format 70, room is 850:
    // Laboratory gets 850 × 3 / 21 = 121, the four 4-weight columns get 161 each, and File gets
    // 80. No column goes below 60, and the stretched last section takes the rounding remainder.
    m_list->resizeColumnToContents(Sampled);
    m_list->resizeColumnToContents(Format);
    const int room =
        qMax(0, m_list->viewport()->width() - m_list->columnWidth(Sampled) - m_list->columnWidth(Format));
    int shares = 0;
    for (int w : Weights)
        shares += w;
    // Columns with weight 0 (Format here) keep their content width.
    for (int c = Laboratory; c < ColumnCount; ++c)
        if (Weights[c] > 0)
            m_list->setColumnWidth(c, qMax(60, room * Weights[c] / shares));
    m_list->resizeRowsToContents();
}

bool ResultInboxDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Passes every event on to the base class, so a resize is never consumed here.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

// Single selection means the first range's top row is the selected line. The bounds check against
// m_rows turns a stale selection into -1.
int ResultInboxDialog::selectedRowIndex() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    const int i = ranges.isEmpty() ? -1 : ranges.first().topRow();
    return i >= 0 && i < m_rows.size() ? i : -1;
}

// Points into m_rows and is valid only until the next fillList clears it. For that reason, callers
// copy the Row before any call that refills the list.
const ResultInboxDialog::Row *ResultInboxDialog::selectedRow() const
{
    const int i = selectedRowIndex();
    return i < 0 ? nullptr : &m_rows[i];
}

std::optional<KnownPatient> ResultInboxDialog::patientFor(int file, int report) const
{
    // The doctor's choice takes precedence over the match.
    if (const auto chosen = m_chosen.constFind({file, report}); chosen != m_chosen.cend())
        return *chosen;
    // One patient matches: proposed even when the report waits for another reason (a corrected report, a
    // file cut short), which the filing question then names.
    const InboxReport &r = m_inbox->files()[file].reports[report];
    // Otherwise, a match whose unambiguous() holds proposes its first candidate; any other match
    // proposes nobody.
    if (r.match.unambiguous())
        return r.match.candidates.first();
    return std::nullopt;
}

// The preview is built line by line: the file, then either the refusal text, or the report's
// identity, state, candidates, remarks, series with units, what is not carried over, and finally
// the memo lines after a separator.
void ResultInboxDialog::showSelected()
{
    const Row *row = selectedRow();
    if (!row) {
        m_preview->clear();
        updateButtons();
        return;
    }
    const InboxFile &f = m_inbox->files()[row->file];
    QStringList text;
    QStringList readAs{f.format, f.encoding};
    // Empty format or encoding values are dropped, so with both empty the parentheses are left
    // out, and with one empty only the other is shown.
    readAs.removeAll(QString());
    text << QStringLiteral("Fichier : %1%2")
                .arg(f.path, readAs.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (%1)").arg(readAs.join(QStringLiteral(", "))));
    if (row->report < 0) {
        text << row->refusal;
        m_preview->setPlainText(text.join(u'\n'));
        updateButtons();
        return;
    }
    const InboxReport &r = f.reports[row->report];
    text << QStringLiteral("Patient du compte rendu : ") + r.report.patientAsWritten();
    if (!r.report.birthName.isEmpty())
        text << QStringLiteral("Nom de naissance : ") + r.report.birthName;
    if (!r.report.socialSecurity.isEmpty())
        text << QStringLiteral("N° de sécurité sociale : ") + r.report.socialSecurity;
    text << QStringLiteral("État : ") +
                stateText(r, patientFor(row->file, row->report), m_chosen.contains({row->file, row->report}));
    if (r.match.candidates.size() > 1) {
        text << QStringLiteral("Patients possibles :");
        for (const KnownPatient &p : r.match.candidates)
            text << QStringLiteral("  ") + p.describe();
    }
    for (const QString &remark : r.report.remarks)
        text << QStringLiteral("Remarque : ") + remark;
    QStringList series;
    // Adds the unit from the series map's rule for the field; a field without a rule shows only
    // its name and value.
    auto withUnit = [this](const QString &field, const QString &value) {
        const SeriesRule *rule = m_inbox->seriesMap().ruleForField(field);
        return rule ? QStringLiteral("%1 %2 %3").arg(field, value, rule->unit)
                    : QStringLiteral("%1 %2").arg(field, value);
    };
    for (const auto &[field, value] : r.plan.seriesEntries)
        series << withUnit(field, value);
    if (r.plan.clearance)
        series << withUnit(QStringLiteral("Clearance"), *r.plan.clearance);
    text << QStringLiteral("Séries : ") +
                (series.isEmpty() ? QStringLiteral("aucune") : series.join(QStringLiteral(" ; ")));
    for (const QString &remark : r.plan.remarks)
        text << QStringLiteral("Non reporté : ") + remark;
    text << QString() << QStringLiteral("----- Texte ajouté aux bilans -----");
    text << r.plan.memoLines;
    m_preview->setPlainText(text.join(u'\n'));
    updateButtons();
}

// "Choisir" needs an open report, and "Classer" also needs a proposed or chosen patient. "Ranger"
// acts on the whole file, so any line, refusal lines included, enables it.
void ResultInboxDialog::updateButtons()
{
    const Row *row = selectedRow();
    const bool report = row && row->report >= 0;
    const bool open = report && isOpen(m_inbox->files()[row->file].reports[row->report]);
    m_choose->setEnabled(open);
    m_file->setEnabled(open && patientFor(row->file, row->report).has_value());
    m_putAway->setEnabled(row != nullptr);
}

// Takes Row by value because chooseAndFileSelected refills the list, which clears m_rows, before
// calling this. The indices are copied to locals to reselect the same place afterwards.
void ResultInboxDialog::fileRow(Row row, const KnownPatient &patient)
{
    InboxFile &f = m_inbox->files()[row.file];
    InboxReport &r = f.reports[row.report];
    // The question defaults to No, so a stray Enter does not file the report.
    if (!m_services.prompter.askYesNo(Caption, filingQuestion(r, patient), platform::Icon::Question,
                                      platform::Answer::No))
        return;
    const int file = row.file, report = row.report;
    // If the question is answered No, nothing is filed and the list is not refilled.
    ResultFiler::Outcome outcome = ResultFiler::Outcome::Filed;
    try {
        // The question named a report filed before under the same request: "Oui" files this one too.
        outcome = m_inbox->file(f, report, patient.number, true);
    } catch (const data::DataError &e) {
        // On a data error the file stays in the inbox and the list is refilled around the same
        // line.
        m_services.prompter.notify(
            Caption,
            QStringLiteral("Le compte rendu n'est pas classé : %1\nLe fichier reste dans le "
                           "dossier des résultats.")
                .arg(e.message()),
            platform::Icon::Critical);
        fillList(file, report);
        return;
    }
    // A report found already filed triggers no `filed` callback; every other outcome reports the
    // patient's number to the callback when one is set.
    if (outcome == ResultFiler::Outcome::AlreadyFiled)
        m_services.prompter.notify(Caption, QStringLiteral("Ce compte rendu était déjà classé : ") + r.reason,
                                   platform::Icon::Information);
    else if (m_services.filed)
        m_services.filed(patient.number);
    // The file is archived only once done() holds, that is, when none of its reports still waits.
    if (f.done()) {
        QString why;
        if (!m_inbox->archive(f, &why))
            m_services.prompter.notify(
                Caption,
                QStringLiteral("Le compte rendu est classé, mais le fichier « %1 » n'a pas pu "
                               "être rangé dans « %2 » : %3. Il reste dans le dossier des "
                               "résultats et ne sera pas classé deux fois.")
                    .arg(f.name, ResultInbox::archiveFolderName(), why),
                platform::Icon::Warning);
    }
    fillList(file, report);
    // The "Classer" button just pressed may be disabled now: the keyboard goes back to the list.
    m_list->setFocus();
}

// Serves both double-click and "Classer". Refusal lines and closed reports are ignored, and an
// open report without a patient goes to the search.
void ResultInboxDialog::fileSelected()
{
    const Row *row = selectedRow();
    if (!row || row->report < 0 || !isOpen(m_inbox->files()[row->file].reports[row->report]))
        return;
    const std::optional<KnownPatient> patient = patientFor(row->file, row->report);
    if (!patient) {
        chooseAndFileSelected();
        return;
    }
    fileRow(Row(*row), *patient);
}

void ResultInboxDialog::chooseAndFileSelected()
{
    const Row *selected = selectedRow();
    if (!selected || selected->report < 0 || !m_services.choosePatient)
        return;
    // Copied because fillList, called inside the lambda below, clears m_rows and invalidates
    // `selected`.
    const Row row = *selected;
    if (!isOpen(m_inbox->files()[row.file].reports[row.report]))
        return;
    // The report's line stays in sight while the doctor searches: the search dialog goes clear of it.
    m_list->scrollToItem(m_list->item(selectedRowIndex(), 0), QAbstractItemView::EnsureVisible);
    // The union of every cell's rectangle (starting from a null QRect) covers the whole line. It
    // is then moved from viewport coordinates to global screen coordinates for the search dialog.
    QRect line;
    for (int c = 0; c < ColumnCount; ++c)
        line |= m_list->visualItemRect(m_list->item(selectedRowIndex(), c));
    line = QRect(m_list->viewport()->mapToGlobal(line.topLeft()), line.size());
    const InboxReport &r = m_inbox->files()[row.file].reports[row.report];
    const std::optional<double> number = m_services.choosePatient(searchName(r.report), line);
    // An empty answer means the search was cancelled; nothing changes.
    if (!number)
        return;
    gui::runGuarded(m_services.prompter, QStringLiteral("PRAXO 2006"), [&] {
        // The number is looked up again, and the throw stops the choice from being recorded when
        // the record no longer exists.
        const std::optional<KnownPatient> patient = m_inbox->matcher().patient(*number);
        if (!patient)
            throw data::DataError(QStringLiteral("Le dossier n° %1 n'existe plus.").arg(qint64(*number)));
        // The list is refilled first so the line shows "(choisi)" while the question is asked. The
        // choice stays in m_chosen even if the doctor answers No, until the next reload.
        m_chosen.insert({row.file, row.report}, *patient);
        fillList(row.file, row.report);
        fileRow(row, *patient);
    });
}

// Moves the whole file, whatever line of it is selected. The question counts its still-open
// reports: 2 open reports add "2 compte(s) rendu(s) de ce fichier ne sera(ont) pas classé(s)."
void ResultInboxDialog::putAwaySelected()
{
    const Row *selected = selectedRow();
    if (!selected)
        return;
    InboxFile &f = m_inbox->files()[selected->file];
    // The file index is kept apart for the final refill.
    const int file = selected->file;
    const qsizetype open = std::count_if(f.reports.cbegin(), f.reports.cend(), isOpen);
    QString question = QStringLiteral("Ranger le fichier « %1 » dans « %2 » sans le classer ?")
                           .arg(f.name, ResultInbox::archiveFolderName());
    if (open > 0)
        question +=
            QStringLiteral("\n%1 compte(s) rendu(s) de ce fichier ne sera(ont) pas classé(s).").arg(open);
    question += QStringLiteral("\nLe fichier n'est pas effacé : il reste lisible dans « %1 ».")
                    .arg(ResultInbox::archiveFolderName());
    if (!m_services.prompter.askYesNo(Caption, question, platform::Icon::Question, platform::Answer::No))
        return;
    QString why;
    if (!m_inbox->archive(f, &why))
        m_services.prompter.notify(
            Caption, QStringLiteral("Le fichier « %1 » n'a pas pu être rangé : %2.").arg(f.name, why),
            platform::Icon::Warning);
    // The archived file gets no line any more, so the selection moves to the next file's first
    // open report.
    fillList(file, -1);
}

void ResultInboxDialog::changeFolder()
{
    // The chooser starts from the current folder; an empty answer means cancel.
    const QString chosen = m_services.chooseFolder(this, m_services.folder());
    if (chosen.isEmpty())
        return;
    // If the setting cannot be saved, the list is left as it was.
    if (!m_services.setFolder(chosen)) {
        m_services.prompter.notify(
            Caption, QStringLiteral("Le réglage « Dossier des résultats » n'a pas pu être enregistré."),
            platform::Icon::Warning);
        return;
    }
    // Reads the new folder, dropping any patients chosen so far.
    reload();
}

} // namespace praxo::followup::ui
