// The Identité tab: the current patient's identity fields, the health-insurance scheme, and the room left for
// the history pages and the letter and result folder buttons.
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace praxo::platform {
class Prompter;
}

namespace praxo::patients {
class PracticeTables;
}

namespace praxo::patients::ui {

class DBRadioGroup;

class IdentityPanel : public QWidget
{
    Q_OBJECT

public:
    IdentityPanel(PracticeTables &tables, platform::Prompter &prompter, QWidget *parent = nullptr);

    void focusName();
    void focusAddress();
    // "&Copier": the whole address to the clipboard; "C&oller": the clipboard's text at the address's caret,
    // after a question when the address is off screen or not empty (`showPanel` brings it forward first).
    void copyAddress();
    void pasteAddress(bool addressOnScreen, const std::function<void()> &showPanel);

    // "Masculin", "Feminin" or empty, as the "&Sexe" group shows it.
    QString sex() const;
    void showAge(const QString &age);
    QString age() const;
    // What the hidden sort-name box and the file-number box show (other tabs hand these on).
    QString nomPrenom() const;
    QString fileNumber() const;

    // Empty places, each with a vertical layout: the "&Antécédents" pages with "Traitements Médicaux", and
    // the
    // "&Courriers et Examens" buttons.
    QWidget *historyArea() const { return m_history; }
    QWidget *documentsArea() const { return m_documents; }

Q_SIGNALS:
    // The focus left "&Prénom" for another control of the window (the sort name is composed then).
    void prenomLeft();
    // Every change of the "Année" box, typed or shown for another patient.
    void yearChanged(const QString &text);
    // "Identité nationale..." was clicked (only with a patient open).
    void nationalIdentityAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void bind();
    void updateEnabled();
    void guarded(const std::function<void()> &handler);

    PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_prenom = nullptr;
    QLineEdit *m_jour = nullptr;
    QLineEdit *m_mois = nullptr;
    QLineEdit *m_annee = nullptr;
    QLineEdit *m_age = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_profession = nullptr;
    QLineEdit *m_ss = nullptr;
    QLineEdit *m_sortName = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QPlainTextEdit *m_specialists = nullptr;
    DBRadioGroup *m_sex = nullptr;
    DBRadioGroup *m_scheme = nullptr;
    QPushButton *m_national = nullptr;
    QWidget *m_history = nullptr;
    QWidget *m_documents = nullptr;
    QList<QWidget *> m_editors; // usable only while there is a current patient
};

} // namespace praxo::patients::ui
