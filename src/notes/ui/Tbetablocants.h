// The list editor: a record navigator and an editable grid on one word list, chosen at every opening.
// Key of the form names: docs/architecture.md
#pragma once

#include "notes/WordLists.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QToolButton;

namespace praxo::data {
class Database;
class Table;
} // namespace praxo::data
namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Prompter;
}

namespace praxo::notes {
class CursorGridModel;
}

namespace praxo::notes::ui {

class CursorGridView;

// The word-list editor window, captioned by its list ("Bêtablocants"...): the list's words, edited.
class Tbetablocants : public QDialog
{
    Q_OBJECT

public:
    enum class NavButton { Insert, Delete, Edit, Post, Cancel };

    // Created once at start-up: caption "Bêtablocants", 658 × 342, centred, table "Praxo.DB" (not yet open).
    Tbetablocants(data::Database &db, platform::Prompter &prompter, QWidget *parent = nullptr);
    ~Tbetablocants() override;

    // Closes the table (a change never posted is dropped), then opens `fileName` in its first field's order.
    void openTable(const QString &fileName);
    QString tableFile() const { return m_tableFile; }
    data::Table *table() const { return m_table.get(); }

    CursorGridView *grid() const { return m_grid; }
    CursorGridModel *gridModel() const { return m_model; }
    QWidget *navigator() const { return m_navigator; }
    QToolButton *navButton(NavButton button) const;
    QPushButton *okButton() const { return m_ok; }

    // The navigator's commands and OK.
    void run(NavButton button);
    void confirm();

private:
    void updateNavigator();

    data::Database &m_db;
    platform::Prompter &m_prompter;
    QString m_tableFile;
    std::unique_ptr<data::Table> m_table;
    CursorGridModel *m_model = nullptr;
    CursorGridView *m_grid;
    QWidget *m_navigator;
    QList<QToolButton *> m_navButtons;
    QPushButton *m_ok;
};

// The four menu commands ("M&édicaments" "Ajout", "&Listes consult." "&Antécédents", "&Motif",
// "&Examen Clinique"): left edge and width, table, caption, the editor modally, then the list positioned on
// "a" in the main window (the drug list keeps its place).
void runListEditor(Tbetablocants &editor, patients::PracticeTables &tables, WordListEdit command);
// Everything but showing the editor, for callers that show it themselves.
void prepareListEditor(Tbetablocants &editor, WordListEdit command);

} // namespace praxo::notes::ui
