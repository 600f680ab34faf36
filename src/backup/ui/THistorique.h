// "Historique des modifications": the journal rows of one patient, newest first, read only.
// Key of the form names: docs/architecture.md
#pragma once

#include "data/Journal.h"

#include <QDialog>

class QTableWidget;

namespace praxo::backup::ui {

// The "Historique des modifications" window: the journalled changes of one patient, read only.
class THistorique : public QDialog
{
    Q_OBJECT

public:
    THistorique(const QString &patient, const QList<data::JournalEntry> &rows, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid;
};

} // namespace praxo::backup::ui
