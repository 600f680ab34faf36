// The identity tab's history: the "&Antécédents" pages with their pickers and the "Traitements Médicaux"
// group.
#pragma once

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QTabWidget;

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::notes::ui {

class WordPicker;

class HistoryPanel : public QWidget
{
    Q_OBJECT

public:
    HistoryPanel(patients::PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
                 QWidget *parent = nullptr);

    // Where the focus goes after a word was picked: the main window's tab control.
    void setTabControl(QWidget *tabControl);

    QGroupBox *historyGroup() const { return m_historyGroup; }
    QTabWidget *historyPages() const { return m_pages; }
    QGroupBox *treatmentGroup() const { return m_treatmentGroup; }
    QPlainTextEdit *med() const { return m_med; }
    QPlainTextEdit *chir() const { return m_chir; }
    QPlainTextEdit *allergie() const { return m_allergie; }
    QPlainTextEdit *gen() const { return m_gen; }
    WordPicker *illnessPicker() const { return m_illness; }
    WordPicker *surgicalPicker() const { return m_surgical; }
    WordPicker *treatmentPicker() const { return m_treatment; }

private:
    QGroupBox *m_historyGroup;
    QTabWidget *m_pages;
    QGroupBox *m_treatmentGroup;
    QPlainTextEdit *m_med;
    QPlainTextEdit *m_chir;
    QPlainTextEdit *m_allergie;
    QPlainTextEdit *m_gen;
    WordPicker *m_illness;
    WordPicker *m_surgical;
    WordPicker *m_treatment;
};

// A notes memo box as the main window shows them: wrapped lines, vertical scroll bar, bound to its field.
QPlainTextEdit *makeNotesMemo(const QString &objectName, const QString &accessibleName, QWidget *parent);

} // namespace praxo::notes::ui
