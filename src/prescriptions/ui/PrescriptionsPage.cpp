// The prescriptions tab: widgets bound to the composer, the print commands and the templates.
#include "PrescriptionsPage.h"

#include "Choosers.h"
#include "PrintOutput.h"
#include "PrintPreview.h"
#include "PrinterSetupDialog.h"
#include "TImprime.h"
#include "gui/WidgetHelpers.h"
#include "platform/Prompter.h"
#include "prescriptions/SampleHeader.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace praxo::prescriptions::ui {
namespace {

// Every picture button of this tab goes through here, so all of them are auto-raised unless
// changed afterwards.
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &hint,
                           QStyle::StandardPixmap icon)
{
    return gui::pictureButton(parent, name, hint, icon, {.autoRaise = true});
}

// Where each choice group sits: its band of groups, its column in the band (groups of one column are
// stacked), and in how many columns its items go.
struct ChoicePlace
{
    ChoiceGroup group;
    // Two bands and three columns per band, matching choiceBands and choiceColumns below.
    int band, column;
    // The number of item columns inside the group's box, not a layout column.
    int columns;
};

// Nepas and Radioposo share band 1, column 2, so both boxes are stacked in the same column layout.
constexpr ChoicePlace choicePlaces[] = {
    {ChoiceGroup::Quantite, 0, 0, 2},  {ChoiceGroup::Nbre, 0, 1, 3},    {ChoiceGroup::Horaire, 0, 2, 2},
    {ChoiceGroup::Periode, 1, 0, 3},   {ChoiceGroup::Arenouv, 1, 1, 2}, {ChoiceGroup::Nepas, 1, 2, 1},
    {ChoiceGroup::Radioposo, 1, 2, 1},
};
// These two bounds size the layout arrays in buildUi, which are indexed by each place's band and
// column.
constexpr int choiceBands = 2;
constexpr int choiceColumns = 3;

// A group missing from the table falls back to the first entry's place: band 0, column 0, two item
// columns.
const ChoicePlace &choicePlace(ChoiceGroup group)
{
    for (const ChoicePlace &place : choicePlaces)
        if (place.group == group)
            return place;
    return choicePlaces[0];
}

} // namespace

// Each optional service left null by the caller is replaced by a default. A dialog chooser or a
// PrintOutput is owned through a unique_ptr; a TImprime is made a child widget. The pointers used
// below therefore stay valid as long as the page does.
PrescriptionsPage::PrescriptionsPage(const PrescriptionsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("Prescri"));
    // The composer must exist before buildUi, which connects the Ok button and the choice groups
    // to it.
    m_composer = std::make_unique<Composer>(services.prompter, services.patient, services.catalog);

    FileChooser *chooser = services.fileChooser;
    if (!chooser) {
        m_ownChooser = std::make_unique<DialogFileChooser>(this);
        chooser = m_ownChooser.get();
    }
    PageOutput *output = services.output;
    if (!output) {
        m_ownOutput = std::make_unique<PrintOutput>(services.settings);
        output = m_ownOutput.get();
    }
    m_notice = services.notice;
    if (!m_notice)
        m_notice = new TImprime(this);

    // m_output is the resolved output, the caller's or the owned one; previewPrint asks it for the
    // sheet size.
    m_output = output;
    // Built from the resolved output and notice, never from the possibly null service fields.
    m_print = std::make_unique<PrintCommands>(*m_composer, services.patient, services.archive, *output,
                                              *m_notice, m_measure, services.prompter, services.clock,
                                              services.header, services.margins);
    // The header check is installed only when an editHeader is supplied; otherwise no check is set
    // on the print commands.
    if (services.editHeader) {
        m_headerGuard = std::make_unique<SampleHeaderGuard>(services.prompter, services.header,
                                                            services.settings, services.editHeader);
        m_print->setHeaderCheck([this] { return m_headerGuard->readyToPrint(); });
    }
    m_templates = std::make_unique<Templates>(services.prompter, *chooser);

    // buildUi creates m_memo, m_drug, m_normal, m_certif and m_hprim, which the connections below
    // need, so it has to run first.
    buildUi();

    connect(m_composer.get(), &Composer::memoChanged, this, &PrescriptionsPage::syncMemo);
    // While syncMemo or syncChoices write into the widgets, m_syncing is true, so the memo's own
    // textChanged is not sent back to the composer.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_composer->setMemoText(m_memo->toPlainText());
    });
    // The equality test breaks the loop: setText would emit textChanged, which calls setDrugText
    // on the composer again.
    connect(m_composer.get(), &Composer::drugTextChanged, this, [this](const QString &text) {
        if (m_drug->text() != text)
            m_drug->setText(text);
    });
    connect(m_drug, &QLineEdit::textChanged, m_composer.get(), &Composer::setDrugText);
    connect(m_composer.get(), &Composer::choicesChanged, this, &PrescriptionsPage::syncChoices);
    // Only Normal and Certif. follow this signal; the 100% button has no connection that disables
    // it.
    connect(m_composer.get(), &Composer::printButtonsEnabledChanged, this, [this](bool enabled) {
        m_normal->setEnabled(enabled);
        m_certif->setEnabled(enabled);
    });
    connect(m_composer.get(), &Composer::hprimEnabledChanged, m_hprim, &QWidget::setEnabled);
    // Forwarded signal to signal, so outside code connects only to the page.
    connect(m_composer.get(), &Composer::focusToTabsRequested, this,
            &PrescriptionsPage::focusToTabsRequested);
}

PrescriptionsPage::~PrescriptionsPage() = default;

void PrescriptionsPage::buildUi()
{
    // The whole tab lives in the main window's fixed client area: every item of the seven choice groups is
    // laid out in columns, as radio groups with columns are, so that each one can be read and clicked.

    // The drug picker (letters, "Recherche", `Vaso`) goes into this group.
    auto *pickerBox = new QGroupBox(QStringLiteral("&Choix Médicament"), this);
    pickerBox->setObjectName(QStringLiteral("choixMedicament"));
    // Left empty here with a margin-free vertical layout; whatever is placed in it takes the box's
    // stretchable space above the entry row.
    m_pickerArea = new QWidget(pickerBox);
    m_pickerArea->setObjectName(QStringLiteral("zoneChoixMedicament"));
    m_pickerArea->setLayout(new QVBoxLayout);
    m_pickerArea->layout()->setContentsMargins(0, 0, 0, 0);
    // The drug being prescribed, under the list it is picked from, with the two commands of its entry.
    auto *choiceLabel = new QLabel(QStringLiteral("Choix"), pickerBox);
    m_drug = new QLineEdit(pickerBox);
    m_drug->setObjectName(QStringLiteral("Edit6"));
    m_drug->setAccessibleName(QStringLiteral("Choix"));
    choiceLabel->setBuddy(m_drug);
    auto *ok = new QPushButton(QStringLiteral("Ok"), pickerBox);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setToolTip(QStringLiteral("Validation Médicament"));
    ok->setAccessibleName(QStringLiteral("Validation Médicament"));
    // Ok goes straight to the composer, while the cancel button goes through the page's
    // cancelEntry slot.
    connect(ok, &QPushButton::clicked, m_composer.get(), &Composer::validate);
    auto *cancel = pictureButton(pickerBox, QStringLiteral("annulation"), QStringLiteral("Annulation Saisie"),
                                 QStyle::SP_DialogCancelButton);
    connect(cancel, &QToolButton::clicked, this, &PrescriptionsPage::cancelEntry);
    auto *entryRow = new QHBoxLayout;
    entryRow->setSpacing(4);
    // Stretch 1 gives the free width to the line edit; the two buttons keep their natural size.
    entryRow->addWidget(m_drug, 1);
    entryRow->addWidget(ok);
    entryRow->addWidget(cancel);
    auto *pickerLayout = new QVBoxLayout(pickerBox);
    pickerLayout->setContentsMargins(6, 2, 6, 4);
    pickerLayout->setSpacing(2);
    pickerLayout->addWidget(m_pickerArea, 1);
    pickerLayout->addWidget(choiceLabel);
    pickerLayout->addLayout(entryRow);

    // The prescription memo, with the commands that act on the whole prescription beside it.
    auto *memoBox = new QGroupBox(QStringLiteral("Prescription"), this);
    memoBox->setObjectName(QStringLiteral("groupePrescription"));
    m_memo = new QPlainTextEdit(memoBox);
    m_memo->setObjectName(QStringLiteral("ordonnanc"));
    m_memo->setAccessibleName(QStringLiteral("Prescription"));
    // Long prescription lines are not wrapped and scroll sideways, so each line of the memo shows
    // as one row.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab types a tab character into the memo instead of moving the focus on.
    m_memo->setTabChangesFocus(false);

    auto *separator =
        pictureButton(memoBox, QStringLiteral("separateur"), QStringLiteral("séparateur 100%/non 100%"),
                      QStyle::SP_ToolBarVerticalExtensionButton);
    connect(separator, &QToolButton::clicked, this, &PrescriptionsPage::insertSeparator);
    auto *last = pictureButton(memoBox, QStringLiteral("IEButton23"), QStringLiteral("Dernière ordonnance"),
                               QStyle::SP_FileDialogDetailedView);
    connect(last, &QToolButton::clicked, this, &PrescriptionsPage::lastPrescriptionRequested);
    m_vidal = pictureButton(memoBox, QStringLiteral("vidal"),
                            QStringLiteral("Drugdesk : base des médicaments"), QStyle::SP_FileDialogInfoView);
    // Starts disabled; makeCompanionLink enables it only when the companion program file exists.
    // hprim below changes only through hprimEnabledChanged.
    m_vidal->setEnabled(false);
    connect(m_vidal, &QToolButton::clicked, this, &PrescriptionsPage::vidalClicked);
    m_hprim = pictureButton(memoBox, QStringLiteral("hprim"), QStringLiteral("Envoyer un message HPRIM"),
                            QStyle::SP_ArrowForward);
    m_hprim->setEnabled(false);
    connect(m_hprim, &QToolButton::clicked, this, &PrescriptionsPage::hprimClicked);
    QToolButton *nonSubstitutable = makeNonSubstitutionButton(memoBox);
    auto *memoCommands = new QVBoxLayout;
    memoCommands->setSpacing(2);
    // Top-to-bottom order of the commands beside the memo; the stretch after them keeps them at
    // the top.
    for (QWidget *w : std::initializer_list<QWidget *>{separator, nonSubstitutable, last, m_vidal, m_hprim})
        memoCommands->addWidget(w);
    memoCommands->addStretch();
    auto *memoLayout = new QHBoxLayout(memoBox);
    memoLayout->setContentsMargins(6, 4, 4, 6);
    memoLayout->setSpacing(2);
    memoLayout->addWidget(m_memo, 1);
    memoLayout->addLayout(memoCommands);

    // The seven choice groups; the number of columns of each keeps its items on at most three rows.
    auto *choices = new QVBoxLayout;
    choices->setSpacing(4);
    // Column layouts start null and are created by the first group placed in them, so an unused
    // column adds nothing to its band.
    std::array<std::array<QVBoxLayout *, choiceColumns>, choiceBands> columns{};
    std::array<QHBoxLayout *, choiceBands> bands{};
    for (int b = 0; b < choiceBands; ++b) {
        bands[std::size_t(b)] = new QHBoxLayout;
        bands[std::size_t(b)]->setSpacing(4);
        choices->addLayout(bands[std::size_t(b)]);
    }
    // Groups are placed in the order choiceGroups() gives, which is also their top-to-bottom order
    // inside a shared column.
    for (const ChoiceGroupDef &def : choiceGroups()) {
        const ChoicePlace &place = choicePlace(def.group);
        // A reference to the array slot, so the layout created below is stored there for the next
        // group of the same column.
        QVBoxLayout *&column = columns[std::size_t(place.band)][std::size_t(place.column)];
        if (!column) {
            column = new QVBoxLayout;
            column->setSpacing(4);
            bands[std::size_t(place.band)]->addLayout(column, 1);
        }
        auto *box = new QGroupBox(def.caption.toString(), this);
        box->setObjectName(def.objectName.toString());
        // A group without a caption gets its first item as accessible name, so screen readers
        // still have something to announce.
        if (def.caption.isEmpty())
            box->setAccessibleName(def.items.front().toString());
        // Button ids are the item indices, the same numbers setChoice receives and syncChoices
        // looks up with button(id).
        auto *group = new QButtonGroup(box);
        auto *boxLayout = new QGridLayout(box);
        boxLayout->setContentsMargins(6, 2, 6, 4);
        boxLayout->setHorizontalSpacing(6);
        boxLayout->setVerticalSpacing(0);
        // Ceiling division. For example, 5 items in 2 columns give 3 rows, and item 3 lands at row
        // 3 % 3 = 0, column 3 / 3 = 1.
        const int rows = (int(def.items.size()) + place.columns - 1) / place.columns;
        for (std::size_t i = 0; i < def.items.size(); ++i) {
            auto *radio = new QRadioButton(def.items[i].toString(), box);
            group->addButton(radio, int(i));
            // Down the first column, then the next, as the items read in order.
            boxLayout->addWidget(radio, int(i) % rows, int(i) / rows);
        }
        // The empty stretch row after the last item keeps the radios packed at the top when the
        // box grows.
        boxLayout->setRowStretch(rows, 1);
        const ChoiceGroup which = def.group;
        // idToggled fires for the button losing its check as well as the one gaining it; only the
        // checked one is passed on, and never during syncChoices.
        connect(group, &QButtonGroup::idToggled, this, [this, which](int id, bool checked) {
            if (checked && !m_syncing)
                m_composer->setChoice(which, id);
        });
        // Indexed by the group's enum value; syncChoices reads the group back by the same index.
        m_groups[std::size_t(which)] = group;
        column->addWidget(box, 1);
    }

    // "&Modèles".
    auto *templatesBox = new QGroupBox(QStringLiteral("&Modèles"), this);
    templatesBox->setObjectName(QStringLiteral("modeles"));
    auto *templatesLayout = new QHBoxLayout(templatesBox);
    templatesLayout->setContentsMargins(6, 2, 6, 4);
    // Indexed by int(def.command), so the TemplateCommand values have to run 0 to 3 in this order.
    const QString names[] = {QStringLiteral("bilans"), QStringLiteral("chargerCertificat"),
                             QStringLiteral("enregistrerBilan"), QStringLiteral("enregistrerCertificat")};
    for (const TemplateCommandDef &def : templateCommands()) {
        auto *button = pictureButton(templatesBox, names[int(def.command)], def.hint.toString(),
                                     def.saves ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogOpenButton);
        // Commands with a caption show their text beside the icon; the others show only the icon,
        // with the hint as tooltip.
        if (!def.caption.isEmpty()) {
            button->setText(def.caption.toString());
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        const TemplateCommand command = def.command;
        connect(button, &QToolButton::clicked, this, [this, command] { runTemplate(command); });
        templatesLayout->addWidget(button);
    }

    // "&Impression"; the row leaves room for more print commands.
    auto *printBox = new QGroupBox(QStringLiteral("&Impression"), this);
    printBox->setObjectName(QStringLiteral("impression"));
    auto *printLayout = new QHBoxLayout(printBox);
    printLayout->setContentsMargins(6, 2, 6, 4);
    // Each print button gets its hint as both tooltip and accessible description, and joins the
    // row in call order.
    const auto printButton = [&](const QString &name, const QString &text, const QString &hint) {
        auto *button = new QPushButton(text, printBox);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
        printLayout->addWidget(button);
        return button;
    };
    m_normal = printButton(QStringLiteral("normal"), QStringLiteral("Normal"), QStringLiteral("Impression"));
    m_cent = printButton(QStringLiteral("cent"), QStringLiteral("100%"), QStringLiteral("Impression 100%"));
    m_certif = printButton(QStringLiteral("certif"), QStringLiteral("Certif."),
                           QStringLiteral("Impression des Certificats Médicaux et Bilans"));
    connect(m_normal, &QPushButton::clicked, this, &PrescriptionsPage::printNormal);
    connect(m_cent, &QPushButton::clicked, this, &PrescriptionsPage::printCent);
    connect(m_certif, &QPushButton::clicked, this, &PrescriptionsPage::printCertificate);
    // The preview button comes last in the row, after the three print buttons.
    printLayout->addWidget(makePreviewButton(printBox));

    auto *commands = new QHBoxLayout;
    commands->setSpacing(4);
    commands->addWidget(templatesBox);
    commands->addWidget(printBox);
    commands->addStretch();

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    // Picker and memo share the width equally; the top row takes all the vertical stretch, while
    // the choice groups and commands keep their natural height.
    top->addWidget(pickerBox, 1);
    top->addWidget(memoBox, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(top, 1);
    layout->addLayout(choices);
    layout->addLayout(commands);
}

QToolButton *PrescriptionsPage::makeNonSubstitutionButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("nonSubstituable"));
    button->setText(QStringLiteral("NS"));
    const QString hint =
        QStringLiteral("Non substituable : marquer la ligne du médicament où est le curseur, "
                       "avec sa raison (MTE, EFG ou CIF)");
    button->setToolTip(hint);
    button->setAccessibleName(QStringLiteral("Non substituable"));
    button->setAccessibleDescription(hint);
    // InstantPopup makes a click open the menu directly; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("raisonsNonSubstituable"));
    menu->setToolTipsVisible(true);
    for (const SubstitutionReasonDef &def : substitutionReasons()) {
        // The & makes the code's first letter the menu accelerator, for instance M for MTE.
        QAction *action = menu->addAction(QStringLiteral("Non substituable (&%1)").arg(def.code));
        action->setObjectName(def.code.toString());
        action->setToolTip(def.meaning.toString());
        action->setStatusTip(def.meaning.toString());
        const SubstitutionReason reason = def.reason;
        connect(action, &QAction::triggered, this, [this, reason] { markNonSubstitutable(reason); });
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("&Substituable (retirer la mention)"));
    remove->setObjectName(QStringLiteral("substituable"));
    // The last entry passes nullopt, which removes the mention from the caret's line.
    connect(remove, &QAction::triggered, this, [this] { markNonSubstitutable(std::nullopt); });
    button->setMenu(menu);
    return button;
}

void PrescriptionsPage::markNonSubstitutable(std::optional<SubstitutionReason> reason)
{
    // Line and column are read before the composer changes the text, because the memo update may
    // replace the whole document and reset the caret.
    const int caretLine = m_memo->textCursor().blockNumber();
    const int column = m_memo->textCursor().positionInBlock();
    // When the composer refuses the mark, the caret and focus are left as they were.
    if (!m_composer->markNonSubstitutable(caretLine, reason))
        return;
    // The caret stays on its line, so that the next line can be marked at once.
    QTextCursor cursor(m_memo->document()->findBlockByNumber(caretLine));
    // The column is clamped because a block's length counts its separator. For example, a caret at
    // column 30 on a line now 20 characters long has block length 21, so it moves 20 places, to
    // the end of the line.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                        std::min(column, cursor.block().length() - 1));
    m_memo->setTextCursor(cursor);
    // The focus goes back to the memo so that the restored caret is visible and typing continues
    // there.
    m_memo->setFocus();
}

QToolButton *PrescriptionsPage::makePreviewButton(QWidget *parent)
{
    m_preview = pictureButton(parent, QStringLiteral("apercuImpression"),
                              QStringLiteral("Aperçu avant impression"), QStyle::SP_FileDialogContentsView);
    m_preview->setText(QStringLiteral("Aperçu"));
    m_preview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Unlike the other picture buttons, this one keeps a raised frame.
    m_preview->setAutoRaise(false);
    m_preview->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_preview);
    const std::pair<QString, DocumentKind> commands[] = {
        {QStringLiteral("Normal"), DocumentKind::Ordonnance},
        {QStringLiteral("100%"), DocumentKind::Ordonnance100},
        {QStringLiteral("Certif."), DocumentKind::Certificat}};
    for (const auto &[text, kind] : commands) {
        QAction *action = menu->addAction(text);
        // The init-capture copies kind, since a structured binding cannot be captured directly
        // under C++17.
        connect(action, &QAction::triggered, this, [this, kind = kind] { previewPrint(kind); });
        // A command whose button is disabled has nothing to preview either.
        if (kind != DocumentKind::Ordonnance100)
            connect(m_composer.get(), &Composer::printButtonsEnabledChanged, action, &QAction::setEnabled);
    }
    m_preview->setMenu(menu);
    return m_preview;
}

void PrescriptionsPage::previewPrint(DocumentKind kind)
{
    QList<Page> pages;
    try {
        // Pages are built first; any exception is shown as a critical notice, and no preview
        // window opens.
        pages = m_print->pages(kind);
    } catch (const std::exception &e) {
        m_services.prompter.notify(applicationCaption(), QString::fromUtf8(e.what()),
                                   platform::Icon::Critical);
        return;
    }
    const QString title = QStringLiteral("Aperçu avant impression - ") + documentKindName(kind);
    // When the output reports no sheet, the preview uses an A4 sheet.
    PrintPreview preview(pages, m_output->sheet().value_or(Sheet::a4()), title, this);
    // The doctor learns what printing would cut while he looks at the page, not only at "Imprimer".
    if (const QList<OffSheetItem> off = m_print->offSheet(pages); !off.isEmpty())
        preview.setOpeningNotice([this, text = offSheetNotice(off)] {
            m_services.prompter.notify(applicationCaption(), text, platform::Icon::Warning);
        });
    // A rejected preview prints nothing. An accepted one runs the same slot as the matching
    // button, so the PDF notice follows as it would for a click.
    if (!preview.exec())
        return;
    switch (kind) {
    case DocumentKind::Ordonnance:
        printNormal();
        break;
    case DocumentKind::Ordonnance100:
        printCent();
        break;
    case DocumentKind::Certificat:
        printCertificate();
        break;
    }
}

QAbstractButton *PrescriptionsPage::vidalButton() const
{
    // The returned buttons stay owned by the page's widget tree.
    return m_vidal;
}

QAbstractButton *PrescriptionsPage::hprimButton() const
{
    return m_hprim;
}

QAbstractButton *PrescriptionsPage::normalButton() const
{
    return m_normal;
}

QAbstractButton *PrescriptionsPage::certifButton() const
{
    return m_certif;
}

void PrescriptionsPage::syncMemo(const QString &text)
{
    const QString shown = m_memo->toPlainText();
    // Unchanged text touches nothing, so the caret and the undo history stay as they are.
    if (shown == text)
        return;
    // m_syncing stays true until this function returns, so the insertions below are not fed back
    // through setMemoText.
    QScopedValueRollback guard(m_syncing, true);
    // A prefix test. For example, shown "A\nB" and text "A\nB\nC" insert only "\nC" at the end. An
    // empty memo, or any other change, replaces the whole text.
    if (!shown.isEmpty() && text.startsWith(shown)) {
        // Appended lines go in at the end, so the doctor's undo history survives.
        QTextCursor cursor(m_memo->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.mid(shown.size()));
    } else {
        // setPlainText replaces the document and clears its undo history.
        m_memo->setPlainText(text);
    }
}

void PrescriptionsPage::syncChoices()
{
    // Set for the whole loop, so the checks made here do not reach setChoice through idToggled.
    QScopedValueRollback guard(m_syncing, true);
    for (const ChoiceGroupDef &def : choiceGroups()) {
        QButtonGroup *group = m_groups[std::size_t(def.group)];
        const std::optional<int> wanted = m_composer->choice(def.group);
        // checkedId is -1 when nothing is checked, so an empty choice and an unchecked group
        // compare equal and are skipped.
        if (group->checkedId() == wanted.value_or(-1))
            continue;
        if (wanted) {
            // An id with no button leaves the group unchanged.
            if (QAbstractButton *b = group->button(*wanted))
                b->setChecked(true);
        } else {
            // An exclusive group will not let its checked button be unchecked, so exclusivity is
            // lifted just long enough to clear every button.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
        }
    }
}

void PrescriptionsPage::drugPicked(const Drug &drug)
{
    // These slots only forward to the composer; the widgets change afterwards through the
    // composer's signals.
    m_composer->pickDrug(drug);
}

void PrescriptionsPage::insertSeparator()
{
    m_composer->insertSeparator();
}

void PrescriptionsPage::cancelEntry()
{
    m_composer->cancelEntry();
}

void PrescriptionsPage::printNormal()
{
    if (m_print->printNormal())
        tellWherePdfWent();
}

void PrescriptionsPage::printCent()
{
    if (m_print->printCent())
        tellWherePdfWent();
}

void PrescriptionsPage::printCertificate()
{
    if (m_print->printCertificate())
        tellWherePdfWent();
}

void PrescriptionsPage::tellWherePdfWent()
{
    // Only an owned PrintOutput is asked for written files; an output supplied by the caller skips
    // the notice.
    if (!m_ownOutput)
        return;
    // Files are taken after every successful print, also once the notice has already been given.
    const QStringList files = m_ownOutput->takeWrittenFiles();
    // Once a run: the doctor then knows where his papers go.
    if (files.isEmpty() || m_pdfTold)
        return;
    // The flag belongs to this page object, so the notice appears at most once for it.
    m_pdfTold = true;
    m_services.prompter.notify(applicationCaption(), pdfCopiesNotice(files), platform::Icon::Information);
}

void PrescriptionsPage::runTemplate(TemplateCommand command)
{
    m_templates->run(command, *m_composer);
}

void PrescriptionsPage::tabChanged()
{
    // The print buttons change only through the composer's printButtonsEnabledChanged signal, not
    // directly here.
    m_composer->enablePrintButtons();
}

void PrescriptionsPage::companionStarted()
{
    // Called by CompanionPoller once the request is on the clipboard and the companion has been
    // launched.
    m_composer->companionStarted();
}

void PrescriptionsPage::clearMemo()
{
    m_composer->clearMemo();
}

void PrescriptionsPage::appendToMemo(const QStringList &lines)
{
    // Called by CompanionPoller with the companion's answer. The lines reach the memo through the
    // composer's memoChanged signal, where syncMemo appends them at the end.
    m_composer->appendMemoLines(lines);
}

void PrescriptionsPage::configurePrinter()
{
    // Only an owned PrintOutput can be configured. The dialog is created on first use as a child
    // of the page, then reused on later calls.
    if (!m_ownOutput)
        return;
    if (!m_setup)
        m_setup = new PrinterSetupDialog(*m_ownOutput, m_services.prompter, this);
    m_setup->configure();
}

} // namespace praxo::prescriptions::ui
