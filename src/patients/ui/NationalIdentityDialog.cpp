// The national-identity dialog: boxes for the traits, the status chosen by hand, the document seen.
#include "NationalIdentityDialog.h"

#include "gui/WidgetHelpers.h"
#include "patients/PatientFile.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace praxo::patients::ui {

namespace {

const QString Caption = QStringLiteral("Identité nationale");

// A validator that never rejects anything: it rewrites the box's text in capitals on every edit,
// so typing "Dupont" leaves "DUPONT" in the birth-name box.
class UpperCase final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Builds the read-only date line from the identity's day, month and year strings. A missing part
// shows as dots, and a one-digit day or month gets a leading zero, so jour "3", mois "" and annee
// "1970" give "03/../1970". When all three are empty, a note pointing to the Identité tab is shown
// instead.
QString birthDateText(const NationalIdentity &id)
{
    const auto two = [](const QString &s) {
        return s.isEmpty() ? QStringLiteral("..") : s.rightJustified(2, u'0');
    };
    if (id.jour.isEmpty() && id.mois.isEmpty() && id.annee.isEmpty())
        return QStringLiteral("non saisie (onglet Identité)");
    return two(id.jour) + u'/' + two(id.mois) + u'/' +
           (id.annee.isEmpty() ? QStringLiteral("....") : id.annee);
}

} // namespace

NationalIdentityDialog::NationalIdentityDialog(PatientFile &file, platform::Prompter &prompter,
                                               QWidget *parent)
    : QDialog(parent), m_file(file), m_prompter(prompter)
{
    setObjectName(QStringLiteral("NationalIdentityDialog"));
    setWindowTitle(Caption);
    auto *form = new QFormLayout;

    m_birthName = new QLineEdit(this);
    m_birthName->setObjectName(QStringLiteral("EditNomNaissance"));
    m_birthName->setMaxLength(100);
    m_birthName->setValidator(new UpperCase(m_birthName));
    form->addRow(QStringLiteral("Nom de &naissance"), m_birthName);

    m_firstNames = new QLineEdit(this);
    m_firstNames->setObjectName(QStringLiteral("EditPrenomsNaissance"));
    m_firstNames->setMaxLength(100);
    m_firstNames->setToolTip(QStringLiteral("Tous les prénoms, dans l'ordre de la pièce d'identité"));
    form->addRow(QStringLiteral("&Prénoms de naissance"), m_firstNames);

    m_firstName = new QLineEdit(this);
    m_firstName->setObjectName(QStringLiteral("EditPremierPrenomNaissance"));
    m_firstName->setMaxLength(50);
    form->addRow(QStringLiteral("P&remier prénom de naissance"), m_firstName);

    m_birthDate = new QLabel(this);
    m_birthDate->setObjectName(QStringLiteral("DateNaissance"));
    form->addRow(QStringLiteral("Date de naissance"), m_birthDate);
    m_sex = new QLabel(this);
    m_sex->setObjectName(QStringLiteral("Sexe"));
    form->addRow(QStringLiteral("Sexe"), m_sex);

    m_birthplace = new QLineEdit(this);
    m_birthplace->setObjectName(QStringLiteral("EditLieuNaissance"));
    m_birthplace->setMaxLength(5);
    // The pattern admits only digits and the letters A and B in either case, up to five
    // characters, so the Corsican codes named in the tooltip can be typed.
    m_birthplace->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9AaBb]{0,5}")), m_birthplace));
    m_birthplace->setToolTip(
        QStringLiteral("Code INSEE de la commune de naissance (5 caractères, 2A ou 2B pour "
                       "la Corse), ou 99 et le code du pays pour une naissance à l'étranger"));
    form->addRow(QStringLiteral("&Lieu de naissance"), m_birthplace);

    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("ComboStatut"));
    m_status->setAccessibleName(QStringLiteral("Statut de l'identité"));
    // Only the statuses from statusesByHand go into the combo, each with its enum value as item
    // data. Any other status is shown as text in m_statusFixed instead (see showIdentity).
    for (IdentityStatus s : statusesByHand())
        m_status->addItem(statusText(s), int(s));
    m_statusFixed = new QLabel(this);
    m_statusFixed->setObjectName(QStringLiteral("StatutFixe"));
    m_statusFixed->setAccessibleDescription(QStringLiteral("Statut de l'identité, donné par le téléservice"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_statusFixed);
    statusRow->addStretch();
    auto *statusLabel = new QLabel(QStringLiteral("&Statut de l'identité"), this);
    // The row is a layout rather than a single widget, so the label is built by hand to give its
    // "&S" mnemonic a buddy.
    statusLabel->setBuddy(m_status);
    form->addRow(statusLabel, statusRow);

    m_document = new QComboBox(this);
    m_document->setObjectName(QStringLiteral("ComboPiece"));
    m_document->setAccessibleName(QStringLiteral("Pièce d'identité vue"));
    // The empty first item means no document was seen. Index 0 is what traitEdited and
    // statusPicked reset to, and what showIdentity falls back to for an unknown document.
    m_document->addItem(QString());
    m_document->addItems(documentKinds());
    m_document->setToolTip(QStringLiteral("La pièce d'identité vue pour valider l'identité"));
    form->addRow(QStringLiteral("Pièce d'&identité vue"), m_document);

    auto *note =
        new QLabel(QStringLiteral("« Nom » reste le nom utilisé. « Validée » demande les cinq traits "
                                  "et la pièce d'identité vue ; « Qualifiée » n'est donné que par le "
                                  "téléservice national."),
                   this);
    note->setWordWrap(true);

    m_dropNotice = new QLabel(this);
    m_dropNotice->setObjectName(QStringLiteral("AvisProvisoire"));
    m_dropNotice->setWordWrap(true);
    m_dropNotice->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    m_dropNotice->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NationalIdentityDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NationalIdentityDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_dropNotice);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    // textEdited fires only on typing, not on setText, so filling the boxes does not count as an
    // edit; m_filling guards traitEdited as well.
    for (QLineEdit *e : {m_birthName, m_firstNames, m_firstName, m_birthplace})
        connect(e, &QLineEdit::textEdited, this, &NationalIdentityDialog::traitEdited);
    // The first first name is the list's first, unless typed otherwise.
    connect(m_firstNames, &QLineEdit::textEdited, this, [this](const QString &names) {
        // The first-name box follows the list while it is empty or still holds the last proposal.
        // Once something else is typed there, the box is left alone.
        if (m_firstName->text().isEmpty() || m_firstName->text() == m_lastProposed)
            m_firstName->setText(m_lastProposed = firstOfFirstNames(names));
    });
    connect(m_status, &QComboBox::activated, this, &NationalIdentityDialog::statusPicked);
}

void NationalIdentityDialog::showIdentity(const NationalIdentity &identity)
{
    // m_filling stays true for the whole fill and is restored on every exit, so any traitEdited
    // reached meanwhile returns at once.
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_shown = identity;
    m_birthName->setText(identity.birthName);
    m_firstNames->setText(identity.birthFirstNames);
    m_firstName->setText(identity.firstBirthFirstName);
    // After a load, a non-empty first name counts as typed, not proposed, so the list no longer
    // overwrites it.
    m_lastProposed.clear();
    m_birthplace->setText(identity.birthplace);
    m_dropNotice->clear();
    m_dropNotice->hide();
    m_birthDate->setText(birthDateText(identity));
    m_sex->setText(identity.sexe.isEmpty() ? QStringLiteral("non saisi (onglet Identité)") : identity.sexe);
    // A status the doctor cannot choose is shown as fixed text and the combo is hidden. The combo
    // is still set to Provisoire, so that is what it holds if traitEdited later reveals it.
    const bool fixed = !statusesByHand().contains(identity.status);
    m_statusFixed->setText(fixed ? statusText(identity.status) : QString());
    m_statusFixed->setVisible(fixed);
    m_status->setVisible(!fixed);
    m_status->setCurrentIndex(m_status->findData(int(fixed ? IdentityStatus::Provisoire : identity.status)));
    // findText gives -1 for a document missing from the list, and qMax turns that into the empty
    // first item.
    m_document->setCurrentIndex(qMax(0, m_document->findText(identity.document)));
}

NationalIdentity NationalIdentityDialog::typed() const
{
    // Starts from the shown record, so fields with no editable box here pass through unchanged.
    NationalIdentity id = m_shown;
    id.birthName = m_birthName->text();
    id.birthFirstNames = m_firstNames->text();
    id.firstBirthFirstName = m_firstName->text();
    id.birthplace = m_birthplace->text();
    // isVisible is false while the dialog itself is hidden, so the label test keeps the answer
    // right then. A fixed label means the teleservice status is kept; an empty one, whether never
    // set or cleared by traitEdited, means the combo's choice is used.
    id.status = m_status->isVisible() || m_statusFixed->text().isEmpty()
                    ? IdentityStatus(m_status->currentData().toInt())
                    : m_shown.status;
    id.document = m_document->currentText();
    return id;
}

void NationalIdentityDialog::traitEdited()
{
    if (m_filling)
        return;
    const NationalIdentity now = typed();
    // The identity on screen was checked with other traits: it is provisional again until validated anew.
    const IdentityStatus shownStatus =
        m_status->isVisible() ? IdentityStatus(m_status->currentData().toInt()) : m_shown.status;
    // Nothing is dropped when the status is already provisional, or when the edit led back to
    // exactly the shown traits, e.g. a letter typed and then erased.
    if (shownStatus == IdentityStatus::Provisoire || now.sameTraits(m_shown))
        return;
    // Demotion: the fixed status gives way to the combo set to Provisoire, and the document seen
    // is reset to the empty item, as statusPicked does.
    m_statusFixed->clear();
    m_statusFixed->hide();
    m_status->show();
    m_status->setCurrentIndex(m_status->findData(int(IdentityStatus::Provisoire)));
    m_document->setCurrentIndex(0);
    // Said in the dialog rather than by a box, which would take the keys being typed.
    m_dropNotice->setText(droppedToProvisionalNotice(shownStatus));
    m_dropNotice->show();
}

void NationalIdentityDialog::statusPicked()
{
    // activated fires only on the user's choice, not on setCurrentIndex, so only a hand-picked
    // Provisoire empties the document seen.
    if (IdentityStatus(m_status->currentData().toInt()) == IdentityStatus::Provisoire)
        m_document->setCurrentIndex(0);
}

void NationalIdentityDialog::accept()
{
    QString refusal;
    // When runGuarded reports failure, the dialog stays open with the boxes as typed.
    // takeNationalIdentity returns a refusal text, and empty means accepted.
    if (!gui::runGuarded(m_prompter, Caption, [&] { refusal = m_file.takeNationalIdentity(typed()); }))
        return;
    // A refusal is shown as a warning and the dialog stays open for correction; only an empty
    // refusal closes it.
    if (!refusal.isEmpty()) {
        m_prompter.notify(Caption, refusal, platform::Icon::Warning);
        return;
    }
    QDialog::accept();
}

} // namespace praxo::patients::ui
