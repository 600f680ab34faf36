// The recall list window.
#include "RecallListDialog.h"

#include "ChartPrinting.h"
#include "gui/WidgetHelpers.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace praxo::followup::ui {

namespace {

// The window title, and the title of every message box the dialog shows.
const QString Caption = QStringLiteral("Rappels dus");

// Column indices, in the same order as the header labels given in the constructor.
enum Column { Name, Age, Item, DueSince, FileNumber };

// Sorted by a key of its own (a date, a number) rather than by its text.
class KeyedItem final : public QTableWidgetItem
{
public:
    KeyedItem(const QString &text, const QVariant &key) : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, key);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        // Only the stored keys are compared, never the text. Keys that cannot be ordered against
        // each other compare as not less in either direction.
        return QVariant::compare(data(Qt::UserRole), other.data(Qt::UserRole)) == QPartialOrdering::Less;
    }
};

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

RecallListDialog::RecallListDialog(data::Database &db, const VaccinationCalendar &calendar,
                                   const platform::Clock &clock, platform::Prompter &prompter,
                                   ChartPrintTarget &printTarget, QString exportFolder, QWidget *parent)
    : QDialog(parent), m_db(db), m_calendar(calendar), m_clock(clock), m_prompter(prompter),
      m_printTarget(printTarget), m_exportFolder(std::move(exportFolder))
{
    setObjectName(QStringLiteral("rappelsDus"));
    setWindowTitle(Caption);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("resume"));
    m_summary->setWordWrap(true);
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("listeRappels"));
    m_table->setAccessibleName(QStringLiteral("Patients ayant un rappel en retard"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Âge"),
                                        QStringLiteral("À faire"), QStringLiteral("Dû depuis"),
                                        QStringLiteral("N° de dossier")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // Rows are one text line high plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(Name, 200);
    m_table->setColumnWidth(Age, 70);
    m_table->setColumnWidth(Item, 240);
    m_table->setColumnWidth(DueSince, 90);
    m_table->setSortingEnabled(true);
    // The summary label is tied to the table as its buddy.
    m_summary->setBuddy(m_table);

    auto *buttons = new QDialogButtonBox(this);
    auto *printButton = buttons->addButton(QStringLiteral("&Imprimer"), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("imprimer"));
    auto *exportButton =
        buttons->addButton(QStringLiteral("&Exporter (CSV)..."), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("exporter"));
    auto *closeButton = buttons->addButton(QStringLiteral("&Fermer"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("fermer"));
    connect(printButton, &QPushButton::clicked, this, &RecallListDialog::print);
    connect(exportButton, &QPushButton::clicked, this, &RecallListDialog::exportCsv);
    // Close has the reject role, so both it and Escape close the dialog through `reject`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(780, 520);
}

void RecallListDialog::reload()
{
    const QDate today = m_clock.today();
    // When the query fails, the assignment never happens and the table is refilled from the rows
    // already held.
    gui::runGuarded(m_prompter, Caption, [&] { m_rows = overdueRecalls(m_db, m_calendar, today); });
    // With sorting on, each `setItem` could move a row while the table is being filled, and the
    // later cells of row i would land on another row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(m_rows.size()));
    // Counts distinct file numbers, while the row count counts acts: three rows for two file
    // numbers give "2 patient(s), 3 acte(s)".
    QSet<qint64> patients;
    for (int i = 0; i < m_rows.size(); ++i) {
        const RecallRow &r = m_rows.at(i);
        patients.insert(qint64(r.fileNumber));
        // The rows arrive sorted by name, so their index serves as the name key and sorting by
        // name restores that order. UserRole + 1 keeps the index into `m_rows` for `shownRows`.
        auto *name = new KeyedItem(r.name, QVariant(i)); // the list comes sorted by name
        name->setData(Qt::UserRole + 1, i);
        m_table->setItem(i, Name, name);
        // By age, so by birth date the other way round.
        m_table->setItem(i, Age, new KeyedItem(r.age, QVariant(-r.birth.toJulianDay())));
        m_table->setItem(i, Item, new QTableWidgetItem(r.item));
        m_table->item(i, Item)->setToolTip(r.reason);
        // The key is the date itself, so the column sorts by date and not by the text of the short
        // date.
        m_table->setItem(i, DueSince, new KeyedItem(platform::shortDate(r.dueSince), QVariant(r.dueSince)));
        m_table->setItem(i, FileNumber,
                         new KeyedItem(QString::number(qint64(r.fileNumber)), QVariant(r.fileNumber)));
    }
    m_table->setSortingEnabled(true);
    // After each reload the list is shown by name, whatever column was sorted before.
    m_table->sortItems(Name);
    m_summaryText = QStringLiteral("Au %1 : %2 patient(s), %3 acte(s) en retard selon « %4 » (%5).")
                        .arg(platform::shortDate(today))
                        .arg(patients.size())
                        .arg(m_rows.size())
                        .arg(m_calendar.title(), m_calendar.edition());
    // The hint is kept out of `m_summaryText`, so the printed page carries the summary without it.
    m_summary->setText(m_summaryText + QStringLiteral(" Cliquer un titre de colonne pour trier."));
}

QList<RecallRow> RecallListDialog::shownRows() const
{
    QList<RecallRow> rows;
    for (int i = 0; i < m_table->rowCount(); ++i)
        rows << m_rows.at(m_table->item(i, Name)->data(Qt::UserRole + 1).toInt());
    return rows;
}

void RecallListDialog::exportCsv()
{
    // Offers a file named after today's date, in year-month-day form, in the export folder.
    const QString offered =
        QDir(m_exportFolder)
            .filePath(
                QStringLiteral("rappels-%1.csv").arg(m_clock.today().toString(QStringLiteral("yyyy-MM-dd"))));
    const std::optional<QString> path =
        m_prompter.inputText(Caption, QStringLiteral("Fichier CSV (UTF-8, points-virgules) :"), offered);
    // A cancelled or blank answer writes nothing and shows nothing.
    if (!path || path->trimmed().isEmpty())
        return;
    QString error;
    if (writeRecallCsv(path->trimmed(), shownRows(), &error))
        m_prompter.notify(Caption, QStringLiteral("Liste écrite dans %1.").arg(path->trimmed()),
                          platform::Icon::Information);
    else
        m_prompter.notify(Caption, error, platform::Icon::Warning);
}

void RecallListDialog::print()
{
    const QString title = QStringLiteral("Rappels dus au %1").arg(platform::shortDate(m_clock.today()));
    QString error;
    // Uses the same print target as the chart. Null with an empty error means the doctor
    // cancelled, so nothing is shown.
    QPrinter *printer = m_printTarget.beginChart(title, &error);
    if (!printer) {
        if (!error.isEmpty())
            m_prompter.notify(Caption, error, platform::Icon::Warning);
        return;
    }
    // The title and summary are HTML-escaped here, as are the name, age and item in each row; the
    // dates and file numbers are formatted by the program itself.
    QString html =
        QStringLiteral("<h3>%1</h3><p>%2</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                       "width=\"100%\"><tr><th>Nom</th><th>Âge</th><th>À faire</th><th>Dû depuis</th>"
                       "<th>N° de dossier</th></tr>")
            .arg(escaped(title), escaped(m_summaryText));
    for (const RecallRow &r : shownRows())
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(escaped(r.name), escaped(r.age), escaped(r.item), platform::shortDate(r.dueSince))
                    .arg(qint64(r.fileNumber));
    html += QStringLiteral("</table>");
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 9));
    document.setHtml(html);
    document.print(printer);
    // The target is told the page was printed as soon as `print` returns, so a PDF target adds the
    // file to its list.
    m_printTarget.chartEnded(true);
}

} // namespace praxo::followup::ui
