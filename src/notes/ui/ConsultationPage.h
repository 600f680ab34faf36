// The "&Consultation" tab: the consultation memo, its pickers, quick entries, measures, archives and text
// search.
#pragma once

#include "notes/Consultation.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::notes::ui {

class FindLineDialog;
class Tacuitearch;
class WordPicker;

class ConsultationPage : public QWidget
{
    Q_OBJECT

public:
    ConsultationPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                     const platform::Clock &clock, Tacuitearch &archiveViewer, QWidget *parent = nullptr);
    ~ConsultationPage() override;

    // Where the focus goes after a word was picked: the main window's tab control.
    void setTabControl(QWidget *tabControl);

    QPlainTextEdit *consul() const { return m_consul; }
    WordPicker *reasonPicker() const { return m_reason; }
    WordPicker *examinationPicker() const { return m_examination; }
    QListWidget *arevoir() const { return m_arevoir; }
    QGroupBox *mesures() const { return m_mesures; }
    QRadioButton *measureItem(Measure measure) const;
    QLineEdit *poids() const { return m_poids; }
    QLineEdit *taille() const { return m_taille; }
    QGroupBox *tension() const { return m_tension; }
    QRadioButton *pressureItem() const { return m_pressureItem; }
    QLineEdit *max() const { return m_max; }
    QLineEdit *min() const { return m_min; }
    QToolButton *button(const QString &objectName) const;
    FindLineDialog *findDialog() const { return m_find; }

    // The commands, as the controls run them.
    void memoClicked();
    void normalExamination();
    void sameExamination();
    void openArchives();
    void addToArchives();
    void appointmentChosen();
    void measureChosen(Measure measure);
    void pressureChosen();
    // "Recherche Texte": the caret to the start of the memo, the find dialog shown.
    void startTextSearch();
    // The find dialog's find-next: the next line of the memo holding `text`, selected whole and scrolled to
    // the top; nothing when there is none.
    void findNext(const QString &text);

    // The memo's lines as the box shows them (a wrapped line counts as several).
    QStringList shownLines() const;
    int caretLine() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Entry> void runEntry(Entry &&entry);
    void afterEntry();

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    ConsultationNotes m_notes;
    Tacuitearch &m_viewer;
    QPlainTextEdit *m_consul;
    WordPicker *m_reason;
    WordPicker *m_examination;
    QListWidget *m_arevoir;
    QGroupBox *m_mesures;
    QButtonGroup *m_measureItems;
    QLineEdit *m_poids;
    QLineEdit *m_taille;
    QGroupBox *m_tension;
    QButtonGroup *m_pressureItems;
    QRadioButton *m_pressureItem;
    QLineEdit *m_max;
    QLineEdit *m_min;
    QList<QToolButton *> m_buttons;
    QPointer<FindLineDialog> m_find;
};

// The find dialog of "Recherche Texte": only its text and its find-next command are used.
class FindLineDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindLineDialog(QWidget *parent = nullptr);
    QLineEdit *textBox() const { return m_text; }
    QPushButton *findNextButton() const { return m_next; }

Q_SIGNALS:
    void findNext(const QString &text);

private:
    QLineEdit *m_text;
    QPushButton *m_next;
};

} // namespace praxo::notes::ui
