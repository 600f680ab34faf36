// The history window: one line per journal row, in the doctor's words.
#include "THistorique.h"

#include "backup/ChangeHistory.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace praxo::backup::ui {
namespace {

// Position of "Après" in the headers below (Date is 0, Avant 6, Après 7); it must move with that
// list, or the fingerprint would be shown under another column.
constexpr int AfterColumn = 7;
constexpr int WidestColumn = 360; // pixels: a long value is read in its tooltip

} // namespace

// The grid is filled once, in the order of rows as given: the window sorts nothing, so the
// newest-first order the title announces comes from the caller.
THistorique::THistorique(const QString &patient, const QList<data::JournalEntry> &rows, QWidget *parent)
    : QDialog(parent), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("THistorique"));
    setWindowTitle(QStringLiteral("Historique des modifications"));
    auto *layout = new QVBoxLayout(this);
    auto *title =
        new QLabel(rows.isEmpty() ? QStringLiteral("%1 : aucune modification enregistrée.").arg(patient)
                                  : QStringLiteral("%1 : %2 modifications, la plus récente en premier.")
                                        .arg(patient, QString::number(rows.size())),
                   this);
    // The buddy ties the title to the grid; with no "&" in the title text it adds no shortcut key.
    title->setBuddy(m_grid);
    layout->addWidget(title);

    m_grid->setObjectName(QStringLiteral("GrilleHistorique"));
    m_grid->setAccessibleName(QStringLiteral("Historique des modifications"));
    const QStringList headers{
        QStringLiteral("Date"),   QStringLiteral("Poste"), QStringLiteral("Utilisateur"),
        QStringLiteral("Action"), QStringLiteral("Table"), QStringLiteral("Champ"),
        QStringLiteral("Avant"),  QStringLiteral("Après"), QStringLiteral("Détail")};
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(int(rows.size()));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells stay on one line; a value cut by the column width can still be read whole in its
    // tooltip.
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        // historyLine gives the texts of one journal row; they are laid out below in the same
        // order as the headers.
        const HistoryLine l = historyLine(rows[r]);
        const QStringList cells{l.when,  l.workstation, l.user,  l.action, l.table,
                                l.field, l.before,      l.after, l.detail};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // The fingerprint stays at hand for whoever checks a text against its journal.
            if (c == AfterColumn && !l.hash.isEmpty())
                item->setToolTip(cells[c] + QStringLiteral("\nEmpreinte SHA-256 : ") + l.hash);
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    // Columns are sized to their content first, then capped: a column needing 900 pixels ends at
    // 360, one needing 120 keeps 120.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnWidth(c, std::min(m_grid->columnWidth(c), WidestColumn));
    layout->addWidget(m_grid);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fermer"));
    // The Close button emits rejected, so closing the window gives the Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(1000, 480);
}

} // namespace praxo::backup::ui
