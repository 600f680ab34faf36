// The margins dialog "Marges (mm)": three margins and the two scales of the page layout, on track bars.
// Key of the form names: docs/architecture.md
#pragma once

#include "shell/Settings.h"

#include <QDialog>
#include <array>

class QSettings;
class QLabel;
class QSlider;

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions::ui {

// The "Marges (mm)" window: the doctor sets the margins and scales of the printed page.
class TMarges final : public QDialog
{
    Q_OBJECT

public:
    enum Bar { MargeGauche, MargeDroite, MargeBas, Espacement, Intervalle, BarCount };

    explicit TMarges(platform::Prompter &prompter, QWidget *parent = nullptr);

    // Shows the dialog modally. "&OK" takes the track bars' positions; the close box keeps the values the
    // dialog was opened with. Either way the result becomes current and is written to the settings.
    void editMargins(shell::MarginSettings &current, QSettings &settings);

    // Result values and track bars set to the values; a bar shows a value outside its range at its end.
    void loadValues(const shell::MarginSettings &values);
    shell::MarginSettings result() const { return m_result; }
    QSlider *bar(Bar which) const { return m_bars[which]; }
    // What the label beside a bar reads: the margin in millimetres on the sheet, the scales in per cent.
    static QString valueText(Bar which, int value);
    QLabel *valueLabel(Bar which) const { return m_values[which]; }

private:
    void takeBarPositions();

    platform::Prompter &m_prompter;
    std::array<QSlider *, BarCount> m_bars{};
    std::array<QLabel *, BarCount> m_values{};
    shell::MarginSettings m_result;
};

} // namespace praxo::prescriptions::ui
