// The print notice: a borderless window saying "Impression en cours" while a print command runs.
// Key of the form names: docs/architecture.md
#pragma once

#include "prescriptions/PrintCommands.h"

#include <QWidget>

namespace praxo::prescriptions::ui {

// The borderless "Impression en cours" notice, shown while a print command runs.
class TImprime final : public QWidget, public PrintNotice
{
    Q_OBJECT

public:
    explicit TImprime(QWidget *parent = nullptr);
    void showNotice() override;
    void closeNotice() override;
};

} // namespace praxo::prescriptions::ui
