// The HPRIM button.
#include "HprimButton.h"

namespace praxo::messaging::ui {

HprimButton::HprimButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("hprim"));
    setText(QStringLiteral("HPRIM"));
    setToolTip(QStringLiteral("Envoyer un message HPRIM"));
    setAccessibleName(QStringLiteral("Envoyer un message HPRIM"));
    // The button starts disabled and stays so until followPrescription() receives a memo text that
    // is not empty.
    setEnabled(false);
}

} // namespace praxo::messaging::ui
