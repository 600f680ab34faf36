// The header editor "EnTête Ordonnance": the eight header lines, the A.G.A question, the prescriber's numbers
// and e-mail, and a paper-like preview.
// Key of the form names: docs/architecture.md
#pragma once

#include "shell/Settings.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions::ui {

class FontPicker;

// The "EnTête Ordonnance" window: the doctor edits the header printed on every prescription.
class Tordonnance final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int lineCount = 8;

    Tordonnance(platform::Prompter &prompter, FontPicker &fonts, QWidget *parent = nullptr);

    // Shows the editor modally on the current values; whether it is closed by OK or by its close box,
    // the edited values then become current and are written to the settings. True when closed by OK.
    bool editHeader(shell::HeaderSettings &current, QSettings &settings);

    void loadValues(const shell::HeaderSettings &values);
    // The edited values; an "Aga" that neither item shows is kept as it was.
    shell::HeaderSettings values(const shell::HeaderSettings &before) const;
    // Copies the edit lines into the preview; done each time the window becomes active.
    void refreshPreview();

    QLineEdit *lineEdit(int line) const { return m_edits[std::size_t(line)]; }
    QLabel *previewLabel(int line) const { return m_preview[std::size_t(line)]; }
    QPushButton *fontButton(int line) const { return m_fontButtons[std::size_t(line)]; }
    QLineEdit *rppsEdit() const { return m_rpps; }
    QLineEdit *assuranceMaladieEdit() const { return m_assuranceMaladie; }
    QLineEdit *emailEdit() const { return m_email; }

protected:
    bool event(QEvent *e) override;

private:
    void chooseFont(int line);
    // The number's check when the doctor leaves its box: a warning, once for each text, never a refusal.
    void checkNumber(QLineEdit *edit, QString (*warning)(QStringView), QString &lastWarned);

    platform::Prompter &m_prompter;
    FontPicker &m_fonts;
    std::array<QLineEdit *, lineCount> m_edits{};
    std::array<QLabel *, lineCount> m_preview{};
    std::array<QPushButton *, lineCount> m_fontButtons{};
    QButtonGroup *m_aga = nullptr;
    QLineEdit *m_rpps = nullptr;
    QLineEdit *m_assuranceMaladie = nullptr;
    QLineEdit *m_email = nullptr;
    QString m_rppsWarned;
    QString m_assuranceMaladieWarned;
};

} // namespace praxo::prescriptions::ui
