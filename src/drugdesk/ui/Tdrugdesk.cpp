// The companion's window.
#include "Tdrugdesk.h"

#include "drugdesk/DrugLibrary.h"
#include "drugdesk/NonSubstitution.h"
#include "gui/WidgetHelpers.h"
#include "platform/Launcher.h"
#include "platform/Prompter.h"
#include "platform/SecretClipboard.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <span>

namespace praxo::drugdesk::ui {
namespace {

// Copies each view of a constexpr item array into an owned QString, keeping the order; that order
// becomes the button ids in radioGroup, so index 0 is the first item.
QStringList toList(std::span<const QStringView> items)
{
    QStringList out;
    for (QStringView item : items)
        out << item.toString();
    return out;
}

// checkedId is -1 when no button of the group is checked, which becomes nullopt. Otherwise it is
// the item index radioGroup gave the button: "qsp 1 mois", fifth in quantityItems, gives 4.
std::optional<int> chosen(const QButtonGroup *group)
{
    const int id = group->checkedId();
    return id < 0 ? std::nullopt : std::optional<int>(id);
}

// An exclusive group will not let its checked button be unchecked directly. Exclusivity is lifted
// for that one call and then restored. Does nothing when no button is checked.
void uncheckAll(QButtonGroup *group)
{
    if (QAbstractButton *b = group->checkedButton()) {
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
    }
}

// A negative id, such as -1 from a group with nothing checked, clears the group. An id with no
// button leaves the current choice as it is.
void check(QButtonGroup *group, int id)
{
    if (id < 0) {
        uncheckAll(group);
        return;
    }
    if (QAbstractButton *b = group->button(id))
        b->setChecked(true);
}

// QLineEdit::setText moves the cursor to the end and clears the undo history even when the text is
// the same, so a box that already holds the value is left alone.
void setTextIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// The four buttons of the dosage panel share the same look: a 20-pixel icon, and focus taken on
// click.
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &hint,
                           QStyle::StandardPixmap icon)
{
    return gui::pictureButton(parent, name, hint, icon, {.iconSize = 20, .clickFocus = true});
}

// The status panel: a text longer than the window ends in "…" instead of being cut off; the whole text stays
// in text(), the tooltip and the accessible name.
class StatusLabel final : public QLabel
{
public:
    using QLabel::QLabel;
    // A minimum width of zero lets the status bar shrink the label below its text width;
    // paintEvent then elides. The height hint is kept, so the bar still shows one full line.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Only the painted text is elided, using the label's alignment, palette and enabled state;
    // text() is untouched. A text wider than the contents rectangle ends in "…" at its right edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, area.width()),
                              foregroundRole());
    }
};

// The dosage panel's and the settings' short items in a slightly smaller type leave the result list room for
// the products' names within the window's 730 pixels.
QFont compactFont(QFont font)
{
    // Scales whatever size the font has: a 10-point font becomes 8.5 points.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

// The order matters. buildUi and buildMenus create the widgets and actions that applySettings
// writes into. applySettings sets m_base before openDatabase uses it. clearPrescription then puts
// in the reserved empty first line.
Tdrugdesk::Tdrugdesk(const DrugdeskServices &services, QWidget *parent)
    : QMainWindow(parent), m_services(services),
      m_session(services.library, services.prompter, services.folder)
{
    setObjectName(QStringLiteral("drugdesk"));
    setWindowTitle(QStringLiteral("Drugdesk"));
    buildUi();
    buildMenus();
    resize(730, 581);
    // Centres the window on the primary screen's usable area; it stays where it is when there is
    // no screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    applySettings(loadSettings(m_services.settingsFile));
    showStatus(m_session.openDatabase(m_base));
    clearPrescription();
    m_pages->setCurrentIndex(0);

    // Every change of the application's focus window goes through focusWindowChanged, which
    // decides whether the doctor has come back and a new request must be read.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &Tdrugdesk::focusWindowChanged);
}

Tdrugdesk::~Tdrugdesk() = default;

// Builds the whole window: the page control and the search side by side, the dosage panel and the
// product sheet under them, then the two status panels. It ends by tightening margins and chaining
// the keyboard order, so it must run after every widget exists.
void Tdrugdesk::buildUi()
{
    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto *prescriptionTab = new QWidget(m_pages);
    prescriptionTab->setObjectName(QStringLiteral("TabOrdonnance"));
    auto *prescriptionLayout = new QVBoxLayout(prescriptionTab);
    m_prescription = new QPlainTextEdit(prescriptionTab);
    m_prescription->setObjectName(QStringLiteral("ordonnance"));
    // Lines are never wrapped, so each line of what will be handed back shows as one row, with
    // scroll bars for the rest.
    m_prescription->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_prescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_prescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_prescription->setAccessibleName(QStringLiteral("Posologie"));
    prescriptionLayout->addWidget(m_prescription);
    // The mention of the product line holding the cursor: choosing one writes it into that line.
    auto *substitutionRow = new QHBoxLayout;
    auto *substitutionLabel = new QLabel(QStringLiteral("Subs&titution"), prescriptionTab);
    m_substitution = new QComboBox(prescriptionTab);
    m_substitution->setObjectName(QStringLiteral("nonsubstituable"));
    m_substitution->addItem(QStringLiteral("Substituable"));
    m_substitution->setItemData(0, QStringLiteral("Le pharmacien peut délivrer un générique"),
                                Qt::ToolTipRole);
    // Item 0 is "Substituable". Reason i of nonSubstitutionReasons becomes item i + 1.
    // markProductLine and showLineSubstitution both depend on this offset of one.
    QStringList reasons;
    for (std::size_t i = 0; i < nonSubstitutionReasons.size(); ++i) {
        const NonSubstitutionReason &r = nonSubstitutionReasons[i];
        const QString meaning = r.code.toString() + QStringLiteral(" : ") + r.meaning.toString();
        m_substitution->addItem(QStringLiteral("Non substituable (%1)").arg(r.code));
        const int item = m_substitution->count() - 1;
        m_substitution->setItemData(item, QStringLiteral("Non substituable, ") + meaning, Qt::ToolTipRole);
        m_substitution->setItemData(item, QStringLiteral("Non substituable, ") + meaning,
                                    Qt::AccessibleTextRole);
        reasons << meaning;
    }
    m_substitution->setToolTip(
        QStringLiteral("Mention « non substituable » de la ligne de produit où se trouve le curseur, avec "
                       "son motif :\n") +
        reasons.join(QLatin1Char('\n')));
    m_substitution->setAccessibleDescription(QStringLiteral("Motifs : ") +
                                             reasons.join(QStringLiteral(" ; ")));
    substitutionLabel->setBuddy(m_substitution);
    substitutionRow->addWidget(substitutionLabel);
    substitutionRow->addWidget(m_substitution, 1);
    prescriptionLayout->addLayout(substitutionRow);
    // activated is emitted only on the doctor's own choice, not on setCurrentIndex. The sync in
    // showLineSubstitution therefore never rewrites a line.
    connect(m_substitution, &QComboBox::activated, this, &Tdrugdesk::markProductLine);
    // Each cursor move resyncs the combo with the mention of the product line under the cursor.
    connect(m_prescription, &QPlainTextEdit::cursorPositionChanged, this, &Tdrugdesk::showLineSubstitution);
    m_pages->addTab(prescriptionTab, QStringLiteral("&Ordonnance"));
    m_patientTab = buildPatientTab();
    m_pages->addTab(m_patientTab, QStringLiteral("&Patient"));
    QWidget *settings = buildSettingsTab();
    settings->setFont(compactFont(settings->font()));
    m_pages->addTab(settings, QStringLiteral("&Paramètres"));

    // Above, the pages and the search share the width, so that the result list is as wide as the page control
    // and the products' names can be read there; below, the dosage panel and the product sheet.
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(m_pages, 1);
    top->addWidget(buildSearchArea(), 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    bottom->addWidget(buildDosagePanel());
    grid->addLayout(top, 0, 0);
    grid->addLayout(bottom, 1, 0);

    m_sheetBox = new QGroupBox(QStringLiteral("&Fiche Produit"), central);
    m_sheetBox->setObjectName(QStringLiteral("FicheProduit"));
    m_sheetBox->setToolTip(
        QStringLiteral("Cliquez sur le Mot <Fiche Priduit pour agrandir la fiche dans l'explorateur"));
    // A left click on the group box's own area is caught in eventFilter and opens the sheet
    // outside the window.
    m_sheetBox->installEventFilter(this);
    auto *sheetLayout = new QVBoxLayout(m_sheetBox);
    m_sheet = new QTextBrowser(m_sheetBox);
    m_sheet->setObjectName(QStringLiteral("WebBrowser1"));
    m_sheet->setToolTip(QStringLiteral(
        "Cliquez avec le bouton de droite pour copier le contenu de la rubrique <Posologie> désirée"));
    // Links are not followed inside the browser. Every click goes through openAgencyPage, which
    // opens only the agency page of the product shown.
    m_sheet->setOpenLinks(false);
    connect(m_sheet, &QTextBrowser::anchorClicked, this, &Tdrugdesk::openAgencyPage);
    m_sheet->setMinimumHeight(60);
    sheetLayout->addWidget(m_sheet);
    bottom->addWidget(m_sheetBox, 1);
    grid->setRowStretch(0, 1);
    setCentralWidget(central);

    // The notice of the last product added, before the database status, which gives it room while shown.
    m_notice = new StatusLabel(this);
    m_notice->setObjectName(QStringLiteral("avisInteraction"));
    m_notice->setStyleSheet(QStringLiteral("color: #b35900; font-weight: bold"));
    m_notice->setVisible(false);
    // With stretches 3 and 1, the notice takes about three quarters of the bar while it is
    // visible, and the database status takes the rest.
    statusBar()->addWidget(m_notice, 3);
    m_status = new StatusLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(m_status, 1);

    // Everything must fit the window's 730 x 581: the groups keep narrow margins.
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    // Runs after every group box has been built, so the narrow margins reach all of them: patient,
    // settings, dosage, search and sheet.
    for (QGroupBox *box : central->findChildren<QGroupBox *>())
        if (QLayout *l = box->layout()) {
            l->setContentsMargins(6, 1, 6, 3);
            l->setSpacing(1);
        }
    // Each of the three tabs was given a layout when it was built, so layout() is not null here.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->layout()->setContentsMargins(4, 4, 4, 4);
    m_results->setMinimumHeight(40);

    // The doctor's path by keyboard: search, result, dosage, add, transfer, then the prescription and the
    // sheet.
    QList<QWidget *> order{m_search, m_results};
    // Radio buttons join the chain group by group, and within a group in item order.
    for (QButtonGroup *g : {m_quantity, m_number, m_time, m_period})
        for (QAbstractButton *b : g->buttons())
            order << b;
    order << m_fromSheet;
    // The four tool buttons are found again by the names given to pictureButton in
    // buildDosagePanel.
    for (const char *name : {"ajout", "transfert", "efface", "separateur"})
        order << central->findChild<QWidget *>(QString::fromLatin1(name));
    order << m_prescription << m_substitution << m_generic << m_sheet;
    // Chains each widget to the next: search, results, every radio button, the sheet box, the four
    // buttons, prescription, substitution, generic, sheet.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    m_search->setFocus();
}

// Each button's id is its item index (0 to n-1), so checkedId maps straight to an index in the
// item array. The button group is owned by the box, and the final stretch keeps the buttons packed
// at the start.
QGroupBox *Tdrugdesk::radioGroup(const QString &objectName, const QString &caption, const QStringList &items,
                                 QButtonGroup **group, Qt::Orientation orientation)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(objectName);
    QBoxLayout *layout =
        orientation == Qt::Vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        layout->addWidget(radio);
        (*group)->addButton(radio, i);
    }
    layout->addStretch();
    return box;
}

QWidget *Tdrugdesk::buildPatientTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabPatient"));
    auto *outer = new QVBoxLayout(tab);
    auto *layout = new QHBoxLayout;
    outer->addLayout(layout, 1);

    auto *grid = new QGridLayout;
    grid->addWidget(radioGroup(QStringLiteral("sexe"), QStringLiteral("&Sexe"),
                               {QStringLiteral("M"), QStringLiteral("F")}, &m_sex, Qt::Horizontal),
                    0, 0, 1, 4);
    // Counts cells, two fields to a row. Age (2) takes row 1, columns 0 and 1; height (3) row 1,
    // columns 2 and 3; weight (4) row 2 on the left; pregnancy (5) row 2 on the right; clearance
    // (6) row 3 on the left.
    int at = 2; // cells after the sex group, two fields a row
    const auto field = [&](QLineEdit *&edit, const QString &name, const QString &caption) {
        // Each box starts at "0", which the tooltip says means the value is not known.
        edit = new QLineEdit(QStringLiteral("0"), tab);
        edit->setObjectName(name);
        edit->setMaximumWidth(70);
        edit->setToolTip(QStringLiteral("Facultatif : 0 ou vide si la valeur n'est pas connue"));
        auto *label = new QLabel(caption, tab);
        label->setBuddy(edit);
        grid->addWidget(label, at / 2, (at % 2) * 2);
        grid->addWidget(edit, at / 2, (at % 2) * 2 + 1);
        ++at;
    };
    field(m_age, QStringLiteral("age"), QStringLiteral("&Age (années)"));
    field(m_height, QStringLiteral("taille"), QStringLiteral("&Taille"));
    field(m_weight, QStringLiteral("poids"), QStringLiteral("&Poids"));
    field(m_pregnancy, QStringLiteral("grossesse"), QStringLiteral("&Grossesse"));
    // The box keeps its name and receives the request's clearance line; its caption says what goes in it.
    field(m_clearance, QStringLiteral("creatininemie"), QStringLiteral("&Clairance (ml/min)"));
    m_clearance->setToolTip(QStringLiteral("Clairance de la créatinine en ml/min, de 1 à 150 (pas la "
                                           "créatininémie) ; 0 ou vide si elle n'est pas connue"));
    // An empty stretching row after the last field keeps the fields at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    layout->addLayout(grid);

    auto *right = new QVBoxLayout;
    auto *allergiesLabel = new QLabel(QStringLiteral("&Allergies connues"), tab);
    m_allergies = new QPlainTextEdit(tab);
    m_allergies->setObjectName(QStringLiteral("allergiesconnues"));
    m_allergies->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_allergies->setMinimumHeight(40);
    allergiesLabel->setBuddy(m_allergies);
    right->addWidget(allergiesLabel);
    right->addWidget(m_allergies, 1);
    layout->addLayout(right, 1);

    // Under the whole tab, beside "&OK": the allergy lines that are not checked, to be rewritten.
    auto *bottom = new QHBoxLayout;
    m_unrecognised = new QLabel(tab);
    m_unrecognised->setObjectName(QStringLiteral("allergiesnonreconnues"));
    m_unrecognised->setWordWrap(true);
    m_unrecognised->setStyleSheet(QStringLiteral("color: #b00000"));
    m_unrecognised->setVisible(false);
    bottom->addWidget(m_unrecognised, 1);
    auto *ok = new QPushButton(QStringLiteral("&OK"), tab);
    ok->setObjectName(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &Tdrugdesk::readRequest);
    bottom->addWidget(ok, 0, Qt::AlignRight | Qt::AlignBottom);
    outer->addLayout(bottom);
    // Sex starts on "M", so patientFields gives 0 rather than -1 until a request or the doctor
    // changes it.
    m_sex->button(0)->setChecked(true);
    return tab;
}

QWidget *Tdrugdesk::buildSettingsTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabParametres"));
    // Laid out in two rows, so that the page control leaves the result list its width.
    auto *layout = new QGridLayout(tab);
    layout->setSpacing(2);

    // The button id is the alert level index that currentSettings and addProduct read back through
    // checkedId.
    QGroupBox *levelBox = radioGroup(QStringLiteral("niveau"), QStringLiteral("&Niveau d'Alerte"),
                                     toList(alertLevelItems), &m_level);
    levelBox->setToolTip(QStringLiteral("Niveau d'alerte de contre-indication"));
    layout->addWidget(levelBox, 0, 0);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *dosageBox = new QGroupBox(QStringLiteral("&Posologie seule"), tab);
    dosageBox->setToolTip(QStringLiteral("Affiche uniquement la rubrique <Posologie>"));
    auto *dosageLayout = new QVBoxLayout(dosageBox);
    m_dosageOnly = new QCheckBox(QStringLiteral("Uniquement"), dosageBox);
    m_dosageOnly->setObjectName(QStringLiteral("rubriqueposo"));
    m_dosageOnly->setToolTip(dosageBox->toolTip());
    m_dosageOnly->setAccessibleName(QStringLiteral("Posologie seule"));
    dosageLayout->addWidget(m_dosageOnly);
    column->addWidget(dosageBox);

    auto *centBox = new QGroupBox(QStringLiteral("&100%"), tab);
    auto *centLayout = new QVBoxLayout(centBox);
    m_separator = new QLineEdit(centBox);
    m_separator->setObjectName(QStringLiteral("cent"));
    m_separator->setAccessibleName(QStringLiteral("100%"));
    centLayout->addWidget(m_separator);
    column->addWidget(centBox);
    column->addStretch();
    layout->addLayout(column, 0, 1);

    auto *otherBox = new QGroupBox(QStringLiteral("&Divers"), tab);
    auto *otherLayout = new QVBoxLayout(otherBox);
    m_patientTabBox = new QCheckBox(QStringLiteral("&Voir la fiche Patient"), otherBox);
    m_patientTabBox->setObjectName(QStringLiteral("fichepatient"));
    m_answerMarker = new QCheckBox(QStringLiteral("Ajouter VIDALCD-> dans l'ordonnance"), otherBox);
    m_answerMarker->setObjectName(QStringLiteral("vidalcdordo"));
    m_brandAfter = new QCheckBox(QStringLiteral("Nom de marque &après la DCI"), otherBox);
    m_brandAfter->setObjectName(QStringLiteral("marqueapresdci"));
    m_brandAfter->setToolTip(
        QStringLiteral("Les produits de la base sont prescrits en DCI ; coché, le nom de "
                       "marque suit entre parenthèses"));
    otherLayout->addWidget(m_patientTabBox);
    otherLayout->addWidget(m_answerMarker);
    otherLayout->addWidget(m_brandAfter);
    layout->addWidget(otherBox, 1, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);
    // The checkbox shows or hides the patient tab at once; readRequest may still force it visible
    // for one opening.
    connect(m_patientTabBox, &QCheckBox::toggled, this,
            [this](bool on) { m_pages->setTabVisible(m_pages->indexOf(m_patientTab), on); });
    return tab;
}

QWidget *Tdrugdesk::buildDosagePanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Posologie"));
    panel->setFont(compactFont(panel->font()));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(radioGroup(QStringLiteral("quantite"), QStringLiteral("Quantité"),
                                 toList(quantityItems), &m_quantity));
    // The number and time boxes are kept as members because dosageFromSheetClicked and
    // resetDosagePanel enable and disable them as a whole.
    m_numberBox =
        radioGroup(QStringLiteral("nbre"), QStringLiteral("Nombre"), toList(numberItems), &m_number);
    layout->addWidget(m_numberBox);

    // "Horaire" has the fewest items: the dosage-from-sheet box and the four buttons go under it.
    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    m_timeBox = radioGroup(QStringLiteral("horaire"), QStringLiteral("Horaire"), toList(timeItems), &m_time);
    middle->addWidget(m_timeBox);
    auto *sheetBox = new QGroupBox(QStringLiteral("Posologie Fiche Produit"), panel);
    sheetBox->setToolTip(
        QStringLiteral("Ajoute la posologie fiche séléctionnée dans le champ <Posologie> lors "
                       "de l'appui sur le bouton <Ajouter>"));
    auto *sheetLayout = new QHBoxLayout(sheetBox);
    m_fromSheet = new QCheckBox(QStringLiteral("Copiée"), sheetBox);
    m_fromSheet->setObjectName(QStringLiteral("posohab"));
    m_fromSheet->setToolTip(sheetBox->toolTip());
    m_fromSheet->setAccessibleName(QStringLiteral("Posologie Fiche Produit"));
    sheetLayout->addWidget(m_fromSheet);
    // clicked fires only on the doctor's action. The setChecked(false) in resetDosagePanel
    // therefore does not re-enter dosageFromSheetClicked, and resetDosagePanel re-enables the
    // boxes itself.
    connect(m_fromSheet, &QCheckBox::clicked, this, &Tdrugdesk::dosageFromSheetClicked);
    middle->addWidget(sheetBox);

    QToolButton *add =
        pictureButton(panel, QStringLiteral("ajout"),
                      QStringLiteral("Ajoute le produit dans le champ <Posologie>"), QStyle::SP_ArrowDown);
    QToolButton *clear =
        pictureButton(panel, QStringLiteral("efface"), QStringLiteral("Efface le champ <Posologie>"),
                      QStyle::SP_DialogResetButton);
    QToolButton *transfer = pictureButton(
        panel, QStringLiteral("transfert"),
        QStringLiteral(
            "Transfert le contenu du champ <Posologie> dans le presse-papier et ferme l'application"),
        QStyle::SP_DialogApplyButton);
    QToolButton *separator =
        pictureButton(panel, QStringLiteral("separateur"), QStringLiteral("séparateur 100%/non 100%"),
                      QStyle::SP_ToolBarVerticalExtensionButton);
    connect(add, &QToolButton::clicked, this, &Tdrugdesk::addProduct);
    connect(clear, &QToolButton::clicked, this, &Tdrugdesk::clearPrescription);
    connect(transfer, &QToolButton::clicked, this, &Tdrugdesk::transfer);
    connect(separator, &QToolButton::clicked, this, &Tdrugdesk::insertSeparator);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton *b : {add, clear, transfer, separator})
        buttons->addWidget(b);
    middle->addLayout(buttons);
    middle->addStretch();
    layout->addLayout(middle);

    layout->addWidget(
        radioGroup(QStringLiteral("periode"), QStringLiteral("Période"), toList(periodItems), &m_period));
    return panel;
}

QWidget *Tdrugdesk::buildSearchArea()
{
    auto *box = new QGroupBox(QStringLiteral("&Recherche"));
    box->setObjectName(QStringLiteral("Recherche"));
    auto *layout = new QVBoxLayout(box);
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("Edit1"));
    m_search->setAccessibleName(QStringLiteral("Recherche"));
    layout->addWidget(m_search);
    // Every change of the search text, even one character, asks the session for a new result list.
    connect(m_search, &QLineEdit::textChanged, this, &Tdrugdesk::search);

    auto *resultBox = new QGroupBox(QStringLiteral("&Résultat"), box);
    auto *resultLayout = new QVBoxLayout(resultBox);
    m_results = new QListWidget(resultBox);
    m_results->setObjectName(QStringLiteral("ListBox1"));
    m_results->setToolTip(QStringLiteral("Cliquuez sur le produit désiré pour le sélectionner"));
    m_results->setAccessibleName(QStringLiteral("Résultat"));
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    // Two presentations of one product differ at the end of their names: cut in the middle, keep both ends.
    m_results->setTextElideMode(Qt::ElideMiddle);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Watching the viewport lets eventFilter record, at each mouse press, which row was selected
    // before the press changes the selection.
    m_results->viewport()->installEventFilter(this);
    resultLayout->addWidget(m_results);
    layout->addWidget(resultBox, 3);
    connect(m_results, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_results->selectedItems();
        if (!selected.isEmpty())
            selectProduct(m_results->row(selected.first()));
    });
    // A click on the product already selected shows its sheet again (after "&Posologie seule" was changed).
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_results->row(item);
        if (row == m_rowAtPress)
            selectProduct(row);
    });

    auto *genericBox = new QGroupBox(QStringLiteral("&Générique possible"), box);
    auto *genericLayout = new QVBoxLayout(genericBox);
    m_generic = new QPlainTextEdit(genericBox);
    m_generic->setObjectName(QStringLiteral("gene"));
    m_generic->setReadOnly(true);
    m_generic->setAccessibleName(QStringLiteral("Générique possible"));
    // One name: two lines are enough, the rest of the height goes to the result list.
    m_generic->setMinimumHeight(24);
    // Two lines of text plus 12 pixels for the frame; extra height is left to the result list
    // above.
    m_generic->setMaximumHeight(2 * m_generic->fontMetrics().lineSpacing() + 12);
    genericLayout->addWidget(m_generic);
    layout->addWidget(genericBox, 1);
    return box;
}

void Tdrugdesk::buildMenus()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Menu"));
    menu->setObjectName(QStringLiteral("Menu"));
    QAction *quit = menu->addAction(QStringLiteral("&Quitter"));
    quit->setObjectName(QStringLiteral("Quitter"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *base = menuBar()->addMenu(QStringLiteral("&Base"));
    base->setObjectName(QStringLiteral("Base"));
    auto *bases = new QActionGroup(base);
    // The database opened is the agency's public one: the menu says so, the stored value stays "VidalCD".
    m_vidalCd = base->addAction(QStringLiteral("&Base publique (BDPM)"));
    m_vidalCd->setObjectName(QStringLiteral("VidalCD"));
    m_tvs = base->addAction(QStringLiteral("TVS"));
    m_tvs->setObjectName(QStringLiteral("TVS"));
    // A QActionGroup is exclusive by default, so checking one base unchecks the other. The public
    // base starts checked until applySettings sets the stored one.
    for (QAction *a : {m_vidalCd, m_tvs}) {
        a->setCheckable(true);
        bases->addAction(a);
    }
    m_vidalCd->setChecked(true);
    connect(m_vidalCd, &QAction::triggered, this, [this] { switchDatabase(Base::VidalCd); });
    connect(m_tvs, &QAction::triggered, this, [this] { switchDatabase(Base::Tvs); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("Aide"));
    QAction *helpPage = help->addAction(QStringLiteral("&Aide"));
    helpPage->setObjectName(QStringLiteral("AideItem"));
    connect(helpPage, &QAction::triggered, this, &Tdrugdesk::openHelp);
}

// Copies each stored setting onto its widget and sets m_base, which the constructor then opens.
// The patient tab is shown or hidden here directly, as well as through the checkbox.
void Tdrugdesk::applySettings(const DrugdeskSettings &settings)
{
    check(m_level, settings.alertLevelIndex);
    m_dosageOnly->setChecked(settings.dosageOnly);
    m_base = settings.base;
    (m_base == Base::VidalCd ? m_vidalCd : m_tvs)->setChecked(true);
    m_patientTabBox->setChecked(settings.patientTab);
    m_pages->setTabVisible(m_pages->indexOf(m_patientTab), settings.patientTab);
    m_answerMarker->setChecked(settings.answerMarker);
    m_separator->setText(settings.separator);
    m_brandAfter->setChecked(settings.brandAfterCommonName);
}

DrugdeskSettings Tdrugdesk::currentSettings() const
{
    DrugdeskSettings s;
    // With no level checked, checkedId is -1; qMax stores level 0, the first item, instead.
    s.alertLevelIndex = qMax(0, m_level->checkedId());
    s.dosageOnly = m_dosageOnly->isChecked();
    s.base = m_base;
    s.patientTab = m_patientTabBox->isChecked();
    s.answerMarker = m_answerMarker->isChecked();
    s.separator = m_separator->text();
    s.brandAfterCommonName = m_brandAfter->isChecked();
    return s;
}

// The boxes' raw texts are passed as typed, including "0" or empty for unknown values. Sex is the
// button id (0 for M, 1 for F).
PatientFields Tdrugdesk::patientFields() const
{
    PatientFields f;
    f.sex = m_sex->checkedId();
    f.age = m_age->text();
    f.height = m_height->text();
    f.weight = m_weight->text();
    f.pregnancy = m_pregnancy->text();
    f.clearance = m_clearance->text();
    f.allergies = m_allergies->toPlainText();
    return f;
}

// Writes back what the session read from a request. Only fields whose value differs are touched,
// so a box the doctor is in keeps its cursor.
void Tdrugdesk::setPatientFields(const PatientFields &f)
{
    check(m_sex, f.sex);
    setTextIfChanged(m_age, f.age);
    setTextIfChanged(m_height, f.height);
    setTextIfChanged(m_weight, f.weight);
    setTextIfChanged(m_pregnancy, f.pregnancy);
    setTextIfChanged(m_clearance, f.clearance);
    if (m_allergies->toPlainText() != f.allergies)
        m_allergies->setPlainText(f.allergies);
}

// The label may elide a long list of tables; the whole text stays in the tooltip.
void Tdrugdesk::showStatus(const QString &text)
{
    m_status->setText(text);
    // The panel may cut a long list of tables: the whole text stays one hover away.
    m_status->setToolTip(text);
}

// After the window has closed, focus changes are ignored. Null means the focus left the
// application. The main window's own handle is Window, and any other top-level window or dialog of
// the process counts as OtherOwnWindow. The request is read only when m_activation reports that
// the move calls for it.
void Tdrugdesk::focusWindowChanged(QWindow *window)
{
    if (m_closed)
        return;
    // Menus and tooltips come and go without the window losing its activation.
    if (window && window->type() != Qt::Window && window->type() != Qt::Dialog)
        return;
    using Focus = ActivationWatch::Focus;
    const Focus to =
        !window ? Focus::Elsewhere : (window == windowHandle() ? Focus::Window : Focus::OtherOwnWindow);
    if (m_activation.focusMoved(to))
        readRequest();
}

// The clipboard is cleared right after it is read, so one request is taken only once, whether it
// came from a focus return or from "&OK". The session fills the patient boxes through the
// callback; told is true when it showed the doctor a message.
void Tdrugdesk::readRequest()
{
    if (m_closed)
        return;
    const QString text = m_services.clipboard.text();
    m_services.clipboard.clear();
    PatientFields fields = patientFields();
    const bool told =
        m_session.readRequest(text, fields, [this](const PatientFields &read) { setPatientFields(read); });
    showUnrecognisedAllergies();
    if (told) {
        m_activation.skipNextReturn();
        // The message asks to mend the tab: it is shown for this opening even when the setting hides it.
        m_pages->setTabVisible(m_pages->indexOf(m_patientTab), true);
        m_pages->setCurrentWidget(m_patientTab);
    }
}

void Tdrugdesk::showUnrecognisedAllergies()
{
    // Each unrecognised line is put in French quotes and the quoted lines are joined by commas:
    // "pollen" and "xyz" give « pollen », « xyz ». The label is hidden when there are none.
    const QStringList &lines = m_session.unrecognisedAllergies();
    QStringList quoted;
    for (const QString &line : lines)
        quoted << QStringLiteral("« %1 »").arg(line);
    m_unrecognised->setText(
        QStringLiteral("Allergie non reconnue, non vérifiée : %1").arg(quoted.join(QStringLiteral(", "))));
    m_unrecognised->setVisible(!lines.isEmpty());
}

void Tdrugdesk::openAgencyPage(const QUrl &url)
{
    // Only the agency's page of the product shown is opened, and built here from its code: whatever else the
    // page links to stays closed.
    if (url.host() != QLatin1String("base-donnees-publique.medicaments.gouv.fr"))
        return;
    // Only the host of the clicked link is checked; the URL itself is never opened. The page comes
    // from the session, and nothing happens when the session has none.
    if (const std::optional<QString> page = m_session.agencyPage())
        m_services.launcher.openDocument(*page);
}

void Tdrugdesk::search(const QString &text)
{
    // nullopt from the session leaves the list and its selection untouched. Otherwise the list is
    // rebuilt, and the row remembered at the last press no longer means anything.
    const std::optional<QList<ResultItem>> items = m_session.search(text);
    if (!items)
        return;
    m_rowAtPress = -1;
    m_results->clear();
    for (const ResultItem &r : *items) {
        auto *item = new QListWidgetItem(r.shown, m_results);
        // UserRole keeps the entry for the prescription's product line, while the text shown may
        // carry the presentation as well; addProduct reads the entry back from here.
        item->setData(Qt::UserRole, r.entry);
        item->setToolTip(r.tip);
    }
}

void Tdrugdesk::selectProduct(int row)
{
    const std::optional<CompanionSession::Sheet> sheet = m_session.select(row, m_dosageOnly->isChecked());
    if (!sheet)
        return;
    const QUrl url = QUrl::fromLocalFile(sheet->file);
    // When the session returns the same file, setSource with an unchanged URL would keep the old
    // content, so reload reads the file again. This also picks up a "&Posologie seule" change or
    // added notices.
    if (m_sheet->source() == url)
        m_sheet->reload();
    else
        m_sheet->setSource(url);
    m_generic->setPlainText(sheet->generic);
}

// When checked, the dosage comes from the clipboard plus an optional period, so number and time
// are cleared and disabled. The period is cleared too, so it must be chosen afresh. When
// unchecked, the two boxes are enabled again.
void Tdrugdesk::dosageFromSheetClicked(bool checked)
{
    uncheckAll(m_number);
    uncheckAll(m_time);
    m_numberBox->setEnabled(!checked);
    m_timeBox->setEnabled(!checked);
    uncheckAll(m_period);
}

// Runs after each addition, so every product starts from an empty dosage panel with the number and
// time boxes enabled.
void Tdrugdesk::resetDosagePanel()
{
    for (QButtonGroup *g : {m_quantity, m_number, m_time, m_period})
        uncheckAll(g);
    m_fromSheet->setChecked(false);
    m_numberBox->setEnabled(true);
    m_timeBox->setEnabled(true);
}

void Tdrugdesk::addProduct()
{
    // Gathers everything the session needs into one Addition: patient fields, alert level, the
    // selected entry and row, the four choices, and the from-sheet and brand options.
    CompanionSession::Addition a;
    a.fields = patientFields();
    a.alertLevelIndex = qMax(0, m_level->checkedId());
    a.hasSearchText = !m_search->text().isEmpty();
    if (const QList<QListWidgetItem *> selected = m_results->selectedItems(); !selected.isEmpty()) {
        a.selectedEntry = selected.first()->data(Qt::UserRole).toString();
        a.selectedRow = m_results->row(selected.first());
    }
    a.choices = {chosen(m_quantity), chosen(m_number), chosen(m_time), chosen(m_period)};
    a.fromSheet = m_fromSheet->isChecked();
    a.brandAfterCommonName = m_brandAfter->isChecked();
    // The clipboard is read only when the dosage comes from the sheet; otherwise its text is not
    // sent to the session.
    if (a.fromSheet)
        a.clipboardText = m_services.clipboard.text();
    // The panel is reset before the session call, because the choices have already been copied
    // into a.
    resetDosagePanel();
    // An empty list, for a refused product for example, adds nothing to the prescription.
    appendToPrescription(m_session.add(a));
    const QList<ProductNotice> &notices = m_session.lastNotices();
    showNotices(notices);
    // The session wrote the notices into the sheet shown.
    if (!notices.isEmpty() && !m_sheet->source().isEmpty())
        m_sheet->reload();
}

void Tdrugdesk::showNotices(const QList<ProductNotice> &notices)
{
    // The briefs share the status panel, joined by " ; "; each full notice fills one line of the
    // tooltip. An empty list hides the panel.
    QStringList briefs, texts;
    for (const ProductNotice &n : notices) {
        briefs << n.brief;
        texts << n.text();
    }
    m_notice->setText(briefs.join(QStringLiteral(" ; ")));
    m_notice->setToolTip(texts.join(QLatin1Char('\n')));
    m_notice->setVisible(!notices.isEmpty());
}

void Tdrugdesk::appendToPrescription(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString text = m_prescription->toPlainText();
    // withLinesAdded gives the whole resulting text, and only the part past the current text is
    // kept. With "\n" as the text, everything after that first character is what gets inserted.
    const QString added = withLinesAdded(text, lines).mid(text.size());
    // Inserted at the end, so what the doctor typed and the undo history stay.
    QTextCursor cursor(m_prescription->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(added);
}

void Tdrugdesk::markProductLine(int reasonItem)
{
    const QTextBlock current = m_prescription->textCursor().block();
    const QStringList lines = m_prescription->toPlainText().split(QLatin1Char('\n'));
    // productLineAt maps the cursor's line to the product line it belongs to, or to a negative
    // value when there is none. Lines are split at '\n', so their indices match block numbers.
    const int at = productLineAt(lines, current.blockNumber());
    if (at < 0) {
        m_services.prompter.notify(companionCaption(),
                                   QStringLiteral("Placez le curseur sur la ligne du produit (celle qui "
                                                  "commence par « - ») puis choisissez la mention."),
                                   platform::Icon::Information);
        // The combo has already shown the doctor's choice, so it is set back to the mention of the
        // line under the cursor.
        showLineSubstitution();
        return;
    }
    const QTextBlock block = m_prescription->document()->findBlockByNumber(at);
    // Item 0 means substitutable (nullopt); item k means reason k - 1, following the order in
    // which buildUi filled the combo.
    const std::optional<int> reason = reasonItem > 0 ? std::optional<int>(reasonItem - 1) : std::nullopt;
    const QString marked = withNonSubstitution(block.text(), reason);
    if (marked == block.text())
        return;
    // The line is replaced in place, so the rest of the text and the undo history stay.
    QTextCursor cursor(block);
    // Selects from the block's start to its end and types over it, so the edit is one undo step
    // and the other lines stay as they are.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(marked);
    showLineSubstitution();
}

void Tdrugdesk::showLineSubstitution()
{
    const QStringList lines = m_prescription->toPlainText().split(QLatin1Char('\n'));
    const int at = productLineAt(lines, m_prescription->textCursor().blockNumber());
    const std::optional<int> reason = at < 0 ? std::nullopt : nonSubstitutionOf(lines.at(at));
    // No product line, or a line without a mention, shows item 0. Reason r shows item r + 1.
    m_substitution->setCurrentIndex(reason ? *reason + 1 : 0);
}

void Tdrugdesk::clearPrescription()
{
    // The emptied text keeps one empty line for the answer marker. The session's own state and the
    // shown notices are cleared with it, so a new prescription starts with no earlier products.
    m_prescription->setPlainText(emptyPrescription());
    m_session.clearPrescription();
    showNotices({});
}

void Tdrugdesk::insertSeparator()
{
    // The separator text followed by an empty line, added by the same append path as a product.
    appendToPrescription({m_separator->text(), QString()});
}

void Tdrugdesk::transfer()
{
    // The block goes on the clipboard before the signal. In main, the handler first checks that
    // this process owns the clipboard, and only then keeps it running after the window closes.
    platform::setSecretText(m_services.clipboard,
                            answerBlock(m_prescription->toPlainText(), m_answerMarker->isChecked()));
    m_transferred = true;
    Q_EMIT answerOnClipboard();
    // close() runs closeEvent, which closes the session and saves the settings.
    close();
}

void Tdrugdesk::openSheetInBrowser()
{
    m_services.launcher.openDocument(m_session.sheetFile());
}

void Tdrugdesk::openHelp()
{
    // The help page lives in the practice folder and is created there on first use.
    const QString page = m_services.folder + QStringLiteral("/drugdesk.htm");
    // A practice that has no help page yet gets the one shipped with the program; a page of its own is kept.
    if (!QFileInfo::exists(page)) {
        QDir().mkpath(m_services.folder);
        QFile::copy(QStringLiteral(":/drugdesk/drugdesk.htm"), page);
        // A file copied out of the Qt resources is read-only; the owner is given write access so
        // the practice can edit its own page.
        QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner);
    }
    m_services.launcher.openDocument(page);
}

void Tdrugdesk::switchDatabase(Base base)
{
    // The status panel shows what the session reports for the new base. Both actions are set
    // explicitly, whichever one was triggered.
    showStatus(m_session.switchDatabase(base));
    m_base = base;
    m_vidalCd->setChecked(base == Base::VidalCd);
    m_tvs->setChecked(base == Base::Tvs);
}

void Tdrugdesk::closeEvent(QCloseEvent *event)
{
    // Closing can come from transfer, the menu or the window manager. The session is closed and
    // the settings saved only the first time, and m_closed then also stops focusWindowChanged and
    // readRequest.
    if (!m_closed) {
        m_closed = true;
        m_session.close();
        QString error;
        // A failed save is reported but does not stop the window from closing.
        if (!saveSettings(m_services.settingsFile, currentSettings(), &error))
            m_services.prompter.notify(companionCaption(), error, platform::Icon::Warning);
    }
    event->accept();
}

bool Tdrugdesk::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the sheet group box, not on the browser inside it, opens the sheet
    // outside. It is consumed so nothing else handles it.
    if (watched == m_sheetBox && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openSheetInBrowser();
        return true;
    }
    // The press is only observed and passed on. It records the row selected before the click
    // changes it, which the itemClicked handler compares with the row clicked.
    if (watched == m_results->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QList<QListWidgetItem *> selected = m_results->selectedItems();
        m_rowAtPress = selected.isEmpty() ? -1 : m_results->row(selected.first());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace praxo::drugdesk::ui
