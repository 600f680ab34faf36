// The correspondents dialog; "&OK" waits for a name and an e-mail address.
#include "Tajout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace praxo::messaging::ui {

Tajout::Tajout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ajout"));
    setWindowTitle(QStringLiteral("Correspondants"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Fixed size with only the title and close buttons, so the four fields keep their layout.
    setFixedSize(250, 167);

    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    // Each row pairs a named line edit with its label as buddy, and the edit is returned for the
    // member that keeps it.
    const auto add = [form](const QString &label, const char *name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        auto *caption = new QLabel(label);
        caption->setBuddy(edit);
        form->addRow(caption, edit);
        return edit;
    };
    m_nom = add(QStringLiteral("Nom Prénom:"), "nom");
    m_adresse = add(QStringLiteral("Adresse:"), "adresse");
    m_spec = add(QStringLiteral("Spécialité:"), "spec");
    m_email = add(QStringLiteral("Email:"), "email");

    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    // OK is the default button, so Enter accepts the dialog once OK is enabled.
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Annuler"));
    cancel->setObjectName(QStringLiteral("Annuler"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the two fields that updateOk() checks are watched.
    for (QLineEdit *e : {m_nom, m_email})
        connect(e, &QLineEdit::textChanged, this, &Tajout::updateOk);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Run once here so that OK starts disabled while every field is empty.
    updateOk();
}

// clear() emits textChanged, so OK is disabled again before the reused dialog reopens, and focus
// goes back to the name.
void Tajout::clearFields()
{
    for (QLineEdit *e : {m_nom, m_adresse, m_spec, m_email})
        e->clear();
    m_nom->setFocus();
}

// Each field is trimmed, so "  x " is stored as "x".
Correspondent Tajout::correspondent() const
{
    return {m_nom->text().trimmed(), m_adresse->text().trimmed(), m_spec->text().trimmed(),
            m_email->text().trimmed()};
}

// A name or address made only of blanks counts as empty.
void Tajout::updateOk()
{
    // A correspondent without a name cannot be found in the list, nor one without an address be written to.
    m_ok->setEnabled(!m_nom->text().trimmed().isEmpty() && !m_email->text().trimmed().isEmpty());
}

} // namespace praxo::messaging::ui
