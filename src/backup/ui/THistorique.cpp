// The history window: one line per journal row, in the doctor's words.
#include "THistorique.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace praxo::backup::ui {
namespace {

QString lengthText(qint64 n)
{
    return n < 0 ? QString() : QString::number(n);
}

} // namespace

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
    title->setBuddy(m_grid);
    layout->addWidget(title);

    m_grid->setObjectName(QStringLiteral("GrilleHistorique"));
    m_grid->setAccessibleName(QStringLiteral("Historique des modifications"));
    const QStringList headers{QStringLiteral("Date"),           QStringLiteral("Poste"),
                              QStringLiteral("Utilisateur"),    QStringLiteral("Action"),
                              QStringLiteral("Table"),          QStringLiteral("Champ"),
                              QStringLiteral("Longueur avant"), QStringLiteral("Longueur après"),
                              QStringLiteral("Empreinte"),      QStringLiteral("Détail")};
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(int(rows.size()));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const data::JournalEntry &e = rows[r];
        const QStringList cells{e.when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                e.workstation,
                                e.user,
                                e.action,
                                e.table,
                                e.field,
                                lengthText(e.lengthBefore),
                                lengthText(e.lengthAfter),
                                e.hash.left(12),
                                e.detail};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 8 && !e.hash.isEmpty())
                item->setToolTip(e.hash);
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    layout->addWidget(m_grid);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fermer"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(1000, 480);
}

} // namespace praxo::backup::ui
