// The HPRIM button of the Prescriptions tab: enabled while the prescription memo holds text.
#pragma once

#include <QToolButton>

namespace praxo::messaging::ui {

// The composer connects its memo's text to followPrescription(); the main window connects clicked() to
// selecting the whole memo and handing it over (TfrmMessageEditor::hprimClick).
class HprimButton : public QToolButton
{
    Q_OBJECT

public:
    explicit HprimButton(QWidget *parent = nullptr);

    void followPrescription(const QString &memoText) { setEnabled(!memoText.isEmpty()); }
};

} // namespace praxo::messaging::ui
