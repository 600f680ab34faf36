// A word picker: a letter list, a search box and a read-only grid on a word table's shared cursor.
#pragma once

#include "notes/WordLists.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace praxo::data {
class Table;
}
namespace praxo::platform {
class Prompter;
}

namespace praxo::notes {
class CursorGridModel;
}

namespace praxo::notes::ui {

class CursorGridView;

class WordPicker : public QWidget
{
    Q_OBJECT

public:
    // `words` is the main window's cursor on the picker's word table, shared by every picker of that table.
    WordPicker(Picker picker, data::Table &words, platform::Prompter &prompter, QWidget *parent = nullptr);
    ~WordPicker() override;

    Picker picker() const { return m_picker; }
    QListWidget *letters() const { return m_letters; }
    QLineEdit *searchBox() const { return m_search; }
    CursorGridView *grid() const { return m_grid; }
    CursorGridModel *gridModel() const { return m_model; }
    // The label "Recherche" above the search box (consultation and prescription tabs).
    QLabel *searchLabel() const { return m_searchLabel; }
    void setSearchLabelShown(bool shown);

    // What a double-click does with the word (the history, treatment and consultation pickers) or with the
    // drug (the drug choice). When it ends without failure the search box is emptied and the focus goes to
    // `setFocusTarget`'s widget (the main window's tab control).
    void setWordHandler(std::function<void(const QString &word)> handler)
    {
        m_wordHandler = std::move(handler);
    }
    void setDrugHandler(std::function<void(const DrugChoice &drug)> handler)
    {
        m_drugHandler = std::move(handler);
    }
    void setFocusTarget(QWidget *target) { m_focusTarget = target; }

    // The commands, as the letter list, the search box and the grid run them.
    void letterChosen();
    void searchChanged(const QString &text);
    void pick();

Q_SIGNALS:
    void wordChosen(const QString &word);
    void drugChosen(const QString &marque, const QString &classe);

private:
    Picker m_picker;
    data::Table &m_words;
    platform::Prompter &m_prompter;
    QString m_field;
    QListWidget *m_letters;
    QLabel *m_searchLabel;
    QLineEdit *m_search;
    CursorGridView *m_grid;
    CursorGridModel *m_model;
    QPointer<QWidget> m_focusTarget;
    std::function<void(const QString &)> m_wordHandler;
    std::function<void(const DrugChoice &)> m_drugHandler;
    bool m_clearingLetters = false;
};

} // namespace praxo::notes::ui
