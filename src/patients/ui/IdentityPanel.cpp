// The identity fields with their input rules and bindings to the identity record and the scheme record.
#include "IdentityPanel.h"

#include "DBRadioGroup.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "gui/FieldBinding.h"
#include "gui/TEnterEdit.h"
#include "gui/WidgetHelpers.h"
#include "patients/CurrentPatient.h"
#include "patients/PatientFile.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Prompter.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace praxo::patients::ui {

namespace {

const QString AddressHint =
    QStringLiteral("Adresse: Tab pour sortir du champ, Tab,Entrée ou Flêches pour les autres");
const QString SchemeHint =
    QStringLiteral("Régime Général - Affection longue durée - Couverture Médicale Universelle - "
                   "Tutelle - Anciens Combattants");
// The field of the per-patient "am" table that holds the chosen scheme's item text; both the
// display and the pick handler read it here.
const QString SchemeField = QStringLiteral("Type d'AM");

// "Nom": every letter in upper case, as it is typed.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Upper-cases the whole text on every keystroke and always accepts it; the cursor is clamped
    // in case upper-casing changed the text's length.
    State validate(QString &input, int &pos) const override
    {
        input = input.toUpper();
        pos = qMin(pos, int(input.size()));
        return Acceptable;
    }
};

// "Prénom": the first letter in upper case, the others as typed.
class FirstUpperValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Only the first character changes and the length stays the same, so the cursor needs no
    // adjusting.
    State validate(QString &input, int &) const override
    {
        if (!input.isEmpty())
            input[0] = input[0].toUpper();
        return Acceptable;
    }
};

// A box with an input mask (telephone, social-security number): the separators alone are no value, so a
// box left blank stores nothing rather than "----".
class MaskedBinding final : public QObject
{
public:
    // The binding is parented to the box, so it lives exactly as long as the box does; `m_writing`
    // stops the table's own echo of a typed value from reloading the box in the middle of typing.
    MaskedBinding(data::Table &table, const QString &field, QLineEdit *edit)
        : QObject(edit), m_table(table), m_field(field), m_edit(edit)
    {
        // A move to another record always reloads the box, except while this binding is itself
        // writing.
        connect(&table, &data::Table::currentChanged, this, [this] {
            if (!m_writing)
                reload();
        });
        connect(&table, &data::Table::valueChanged, this, [this](const QString &f) {
            if (f == m_field && !m_writing)
                reload();
        });
        // `textEdited` fires only on user input, not on `setText` or `clear`, so a reload never
        // writes back into the table.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // The rollback clears `m_writing` even when `setValue` throws.
            const QScopedValueRollback<bool> writing(m_writing, true);
            m_table.setValue(m_field, stored());
        });
        reload();
    }

private:
    // The text is stored as soon as it holds any digit. A blank telephone mask reads "----", has
    // no digit, and is stored as empty, while a partly typed "06-12---" is stored as it stands.
    QString stored() const
    {
        const QString text = m_edit->text();
        for (QChar c : text)
            if (c.isDigit())
                return text;
        return {};
    }
    // A value equal to what the box would store leaves the box alone, so its cursor does not jump;
    // an empty value clears the box back to its bare mask.
    void reload()
    {
        const QString value = m_table.text(m_field);
        if (value == stored())
            return;
        if (value.isEmpty())
            m_edit->clear();
        else
            m_edit->setText(value);
    }

    data::Table &m_table;
    QString m_field;
    QLineEdit *m_edit;
    bool m_writing = false;
};

gui::TEDBEdit *identityEdit(const char *name, QWidget *parent)
{
    auto *e = new gui::TEDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The buddy lets the caption's "&" letter move the focus to its field.
QLabel *labelFor(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

// Accepts any run of digits, the empty text included, so a date part can be erased.
QValidator *digitsOnly(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace

// `bind` needs the widgets that `build` creates, and `updateEnabled` then sets their first enabled
// state from whether a patient is open.
IdentityPanel::IdentityPanel(PracticeTables &tables, platform::Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter)
{
    setObjectName(QStringLiteral("IdentityPanel"));
    build();
    bind();
    updateEnabled();
}

void IdentityPanel::build()
{
    auto *identity = new QWidget(this);
    auto *grid = new QGridLayout(identity);
    grid->setContentsMargins(0, 0, 0, 0);

    m_number = new QLineEdit(identity);
    m_number->setObjectName(QStringLiteral("EditNDossier"));
    // The file number is only shown: it stays disabled and out of `m_editors`, so `updateEnabled`
    // never turns it on.
    m_number->setReadOnly(true);
    m_number->setEnabled(false);
    m_number->setMaximumWidth(110);
    grid->addWidget(labelFor(QStringLiteral("&Dossier"), m_number, identity), 0, 0);
    // The file-number row has room to spare: the national identity opens from there, the rows below keep
    // their places.
    auto *numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->addWidget(m_number);
    numberRow->addStretch();
    m_national = new QPushButton(QStringLiteral("Identité nationale..."), identity);
    m_national->setObjectName(QStringLiteral("BoutonIdentiteNationale"));
    m_national->setToolTip(
        QStringLiteral("Nom et prénoms de naissance, lieu de naissance, statut de l'identité"));
    numberRow->addWidget(m_national);
    grid->addLayout(numberRow, 0, 1);

    m_nom = identityEdit("EditNom", identity);
    m_nom->setMaxLength(23);
    m_nom->setValidator(new UpperCaseValidator(m_nom));
    grid->addWidget(labelFor(QStringLiteral("&Nom"), m_nom, identity), 1, 0);
    grid->addWidget(m_nom, 1, 1);

    m_prenom = identityEdit("EditPrnom", identity);
    m_prenom->setMaxLength(20);
    m_prenom->setValidator(new FirstUpperValidator(m_prenom));
    // The panel watches this box's focus-out events in `eventFilter` so it can emit `prenomLeft`.
    m_prenom->installEventFilter(this);
    grid->addWidget(labelFor(QStringLiteral("&Prénom"), m_prenom, identity), 2, 0);
    grid->addWidget(m_prenom, 2, 1);

    auto *birth = new QWidget(identity);
    auto *bl = new QHBoxLayout(birth);
    bl->setContentsMargins(0, 0, 0, 0);
    m_jour = identityEdit("Editjour", birth);
    m_jour->setMaxLength(2);
    m_jour->setAccessibleName(QStringLiteral("Jour de naissance"));
    m_mois = identityEdit("EditMois", birth);
    m_mois->setMaxLength(2);
    m_mois->setAccessibleName(QStringLiteral("Mois de naissance"));
    m_annee = identityEdit("EditAnne", birth);
    m_annee->setMaxLength(4);
    m_annee->setAccessibleName(QStringLiteral("Année de naissance"));
    for (QLineEdit *e : {m_jour, m_mois, m_annee}) {
        e->setValidator(digitsOnly(e));
        // The year box is wider because it takes four digits against two.
        e->setFixedWidth(e == m_annee ? 56 : 36);
        bl->addWidget(e);
    }
    m_age = new QLineEdit(birth);
    m_age->setObjectName(QStringLiteral("EditAge"));
    m_age->setReadOnly(true);
    m_age->setFocusPolicy(Qt::ClickFocus); // shown beside the date, never a stop of the Tab key
    m_age->setToolTip(QStringLiteral("Age"));
    m_age->setAccessibleName(QStringLiteral("Age"));
    m_age->setFixedWidth(40);
    bl->addWidget(m_age);
    bl->addStretch();
    grid->addWidget(labelFor(QStringLiteral("&Date de Naissance"), m_jour, identity), 3, 0);
    grid->addWidget(birth, 3, 1);

    // Two items in two columns make a single row.
    m_sex = new DBRadioGroup(QStringLiteral("DBRadioGroupSexe"), QStringLiteral("&Sexe"),
                             {QStringLiteral("Masculin"), QStringLiteral("Feminin")}, 2, identity);
    grid->addWidget(m_sex, 4, 0, 1, 2);

    m_address = new QPlainTextEdit(identity);
    m_address->setObjectName(QStringLiteral("MemoAdresse"));
    m_address->setToolTip(AddressHint);
    // Tab leaves the box instead of inserting a tab character.
    m_address->setTabChangesFocus(true);
    m_address->setMaximumHeight(64);
    grid->addWidget(labelFor(QStringLiteral("&Adresse"), m_address, identity), 5, 0, Qt::AlignTop);
    grid->addWidget(m_address, 5, 1);

    m_phone = identityEdit("EditTlphone", identity);
    // Ten digits in pairs, with "_" shown in the empty places; `MaskedBinding` stores nothing as
    // long as no digit has been typed.
    m_phone->setInputMask(QStringLiteral("99-99-99-99-99;_"));
    grid->addWidget(labelFor(QStringLiteral("&Téléphone"), m_phone, identity), 6, 0);
    grid->addWidget(m_phone, 6, 1);

    m_profession = identityEdit("EditProfession", identity);
    m_profession->setMaxLength(50);
    grid->addWidget(labelFor(QStringLiteral("&Profession"), m_profession, identity), 7, 0);
    grid->addWidget(m_profession, 7, 1);

    // In the mask, ">" upper-cases what follows, so a typed "2a" is shown and stored as "2A".
    m_ss = identityEdit("nss", identity);
    // Corsica's departments "2A" and "2B" sit in the sixth and seventh places; the key is checked on posting.
    m_ss->setInputMask(QStringLiteral(">99999nn999999-000;_"));
    grid->addWidget(labelFor(QStringLiteral("&N°SS"), m_ss, identity), 8, 0);
    grid->addWidget(m_ss, 8, 1);

    m_specialists = new QPlainTextEdit(identity);
    m_specialists->setObjectName(QStringLiteral("memoMedecin"));
    m_specialists->setTabChangesFocus(true);
    m_specialists->setMaximumHeight(64);
    grid->addWidget(labelFor(QStringLiteral("&Spécialistes"), m_specialists, identity), 9, 0, Qt::AlignTop);
    grid->addWidget(m_specialists, 9, 1);

    // Five items in three columns give two rows: "R G" and "ALD" in the first column, "CMU" and
    // "Tutelle" in the second, and "A C" alone in the third.
    m_scheme = new DBRadioGroup(QStringLiteral("DBRadioGroupAM"), QStringLiteral("&Ass.Maladie"),
                                {QStringLiteral("R G"), QStringLiteral("ALD"), QStringLiteral("CMU"),
                                 QStringLiteral("Tutelle"), QStringLiteral("A C")},
                                3, identity);
    m_scheme->setToolTip(SchemeHint);
    grid->addWidget(m_scheme, 10, 0, 1, 2);
    // The stretch below the last row keeps the fields packed at the top.
    grid->setRowStretch(11, 1);

    // A hidden box bound to "NomPrénom"; `nomPrenom` reads the sort name from it.
    m_sortName = new QLineEdit(identity);
    m_sortName->setObjectName(QStringLiteral("EditNomPrnom"));
    m_sortName->setReadOnly(true);
    m_sortName->hide();

    // These are empty containers with zero-margin vertical layouts, placed to the right of the
    // identity column, where the history takes the spare height.
    m_history = new QWidget(this);
    m_history->setObjectName(QStringLiteral("HistoryArea"));
    new QVBoxLayout(m_history);
    m_history->layout()->setContentsMargins(0, 0, 0, 0);
    m_documents = new QWidget(this);
    m_documents->setObjectName(QStringLiteral("DocumentsArea"));
    new QVBoxLayout(m_documents);
    m_documents->layout()->setContentsMargins(0, 0, 0, 0);

    auto *right = new QVBoxLayout;
    right->addWidget(m_history, 1);
    right->addWidget(m_documents);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The identity column keeps a fixed width, and the right side takes the rest of the panel.
    identity->setFixedWidth(360);
    outer->addWidget(identity);
    outer->addLayout(right, 1);

    // The focus order of the identity fields; Enter and the arrows of the edit boxes follow it too.
    QList<QWidget *> order{m_nom, m_prenom, m_jour, m_mois, m_annee};
    // The sex group is built above with exactly two items, so both indices exist.
    order << m_sex->buttons()[0] << m_sex->buttons()[1];
    order << m_address << m_phone << m_profession << m_ss << m_specialists;
    for (QWidget *b : m_scheme->buttons())
        order << b;
    order << m_national;
    // Each widget is chained to the next, pair by pair.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The widgets that are enabled only while a patient is open; the file number and the age are
    // not among them.
    m_editors = {m_nom,   m_prenom,     m_jour, m_mois,        m_annee,  m_sex,     m_address,
                 m_phone, m_profession, m_ss,   m_specialists, m_scheme, m_national};
    connect(m_national, &QPushButton::clicked, this, &IdentityPanel::nationalIdentityAsked);
}

void IdentityPanel::bind()
{
    data::Table &ident = m_tables.identity();
    // The telephone and "SS" boxes use `MaskedBinding`, so a blank mask stores nothing; every
    // other box uses the generic binding.
    new gui::FieldBinding(ident, FileNumber, m_number);
    new gui::FieldBinding(ident, QStringLiteral("NomPrénom"), m_sortName);
    new gui::FieldBinding(ident, QStringLiteral("Nom"), m_nom);
    new gui::FieldBinding(ident, QStringLiteral("Prénom"), m_prenom);
    new gui::FieldBinding(ident, QStringLiteral("Jour"), m_jour);
    new gui::FieldBinding(ident, QStringLiteral("Mois"), m_mois);
    new gui::FieldBinding(ident, QStringLiteral("Année"), m_annee);
    new gui::FieldBinding(ident, QStringLiteral("Adresse"), m_address);
    new MaskedBinding(ident, QStringLiteral("Téléphone"), m_phone);
    new gui::FieldBinding(ident, QStringLiteral("Profession"), m_profession);
    new MaskedBinding(ident, QStringLiteral("SS"), m_ss);
    new gui::FieldBinding(ident, QStringLiteral("Medecins spécialistes"), m_specialists);

    connect(m_annee, &QLineEdit::textChanged, this, &IdentityPanel::yearChanged);
    // The editors follow both the table's state and every move to another record.
    connect(&ident, &data::Table::stateChanged, this, &IdentityPanel::updateEnabled);
    connect(&ident, &data::Table::currentChanged, this, &IdentityPanel::updateEnabled);
    // A new record is open once it has its file number, given just after it is started.
    connect(&ident, &data::Table::valueChanged, this, [this](const QString &field) {
        if (field == FileNumber)
            updateEnabled();
    });
    // A command that posts while the doctor is still in "&Prénom" (F10, F8, Page Down) leaves the box: the
    // sort name is composed before the record is stored, not after, when it would stay unposted.
    connect(&ident, &data::Table::aboutToPost, this, [this] {
        if (m_prenom->hasFocus())
            Q_EMIT prenomLeft();
    });

    const QString sexField = QStringLiteral("Sexe");
    // Shows whatever the identity record holds; an empty or unknown "Sexe" leaves both buttons
    // unchecked.
    auto showSex = [this, &ident, sexField] { m_sex->showValue(ident.text(sexField)); };
    connect(&ident, &data::Table::currentChanged, this, showSex);
    connect(&ident, &data::Table::valueChanged, this, [showSex, sexField](const QString &f) {
        if (f == sexField)
            showSex();
    });
    // The value is written only for an open patient. `showSex` runs afterwards in every case, so
    // when nothing was written, the buttons fall back to the field's stored value.
    connect(m_sex, &DBRadioGroup::picked, this, [this, &ident, sexField, showSex](const QString &v) {
        guarded([&] {
            if (m_tables.currentPatient().isOpen())
                ident.setValue(sexField, v);
        });
        showSex();
    });

    // The scheme lives in its own per-patient table; its record is made when a scheme is first picked and
    // stored at once, so the choice is not left pending in a table no save step posts.
    data::Table &am = m_tables.am();
    auto showScheme = [this, &am] { m_scheme->showValue(am.text(SchemeField)); };
    connect(&am, &data::Table::currentChanged, this, showScheme);
    connect(&am, &data::Table::valueChanged, this, [showScheme](const QString &f) {
        if (f == SchemeField)
            showScheme();
    });
    connect(m_scheme, &DBRadioGroup::picked, this, [this, &am, showScheme](const QString &v) {
        guarded([&] {
            if (!m_tables.currentPatient().isOpen())
                return;
            // On failure, the pending edit is cancelled so the scheme record is not left half
            // edited, and the error is rethrown for `guarded` to handle; `showScheme` then shows
            // the stored choice again.
            try {
                am.setValue(SchemeField, v);
                am.post();
            } catch (...) {
                am.cancel();
                throw;
            }
        });
        showScheme();
    });
    // These calls show the sex and scheme of the record that is current when the panel is built.
    showSex();
    showScheme();
}

void IdentityPanel::updateEnabled()
{
    // Without a patient, typing would start a record with no file number, which could never be stored.
    const bool patient = m_tables.currentPatient().isOpen();
    // Every editor is switched together, the national-identity button included.
    for (QWidget *w : m_editors)
        w->setEnabled(patient);
}

void IdentityPanel::guarded(const std::function<void()> &handler)
{
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), handler);
}

bool IdentityPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_prenom && event->type() == QEvent::FocusOut) {
        // Another window taking the focus (a message box, another program) is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Any other reason, Tab, a click or a programmatic move, counts as leaving the box and
        // emits `prenomLeft`.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Q_EMIT prenomLeft();
    }
    // The event is never consumed, so the box still handles its own focus-out.
    return QWidget::eventFilter(watched, event);
}

void IdentityPanel::focusName()
{
    // Moving the focus here from "Prénom" has the reason `Qt::OtherFocusReason`, which the event
    // filter counts as leaving that box.
    m_nom->setFocus(Qt::OtherFocusReason);
}

void IdentityPanel::focusAddress()
{
    m_address->setFocus(Qt::OtherFocusReason);
}

void IdentityPanel::copyAddress()
{
    // The whole address is selected first so that the copy takes all of it; the text stays
    // selected afterwards.
    m_address->selectAll();
    m_address->copy();
}

void IdentityPanel::pasteAddress(bool addressOnScreen, const std::function<void()> &showPanel)
{
    CurrentPatient &patient = m_tables.currentPatient();
    // The question is asked only for an open patient and only when `pasteAddressNeedsQuestion`
    // asks for it; the panel is shown first so the doctor sees the address the question is about,
    // and the default answer is No.
    if (patient.isOpen() && pasteAddressNeedsQuestion(addressOnScreen, m_address->toPlainText())) {
        showPanel();
        const PatientIdentity who = patient.identity();
        if (!m_prompter.askYesNo(QStringLiteral("Coller"),
                                 pasteAddressQuestion(who.nom + QLatin1Char(' ') + who.prenom,
                                                      QGuiApplication::clipboard()->text(),
                                                      m_address->toPlainText()),
                                 platform::Icon::Question, platform::Answer::No))
            return;
    }
    // The focus moves to the address box in any case, but the paste happens only for an open
    // patient.
    m_address->setFocus(Qt::OtherFocusReason);
    if (patient.isOpen())
        m_address->paste();
}

QString IdentityPanel::sex() const
{
    // Returns the checked item's text, which is empty when neither item is checked.
    return m_sex->value();
}

void IdentityPanel::showAge(const QString &age)
{
    m_age->setText(age);
}

QString IdentityPanel::age() const
{
    return m_age->text();
}

QString IdentityPanel::nomPrenom() const
{
    // Returns the hidden bound box's text, which is the record's "NomPrénom".
    return m_sortName->text();
}

QString IdentityPanel::fileNumber() const
{
    return m_number->text();
}

} // namespace praxo::patients::ui
