// The header editor.
#include "Tordonnance.h"

#include "Choosers.h"
#include "platform/Prompter.h"
#include "prescriptions/Composer.h"
#include "prescriptions/PrescriberNumbers.h"
#include "shell/SettingsStore.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace praxo::prescriptions::ui {
namespace {

// One header text row: the caption beside its edit line and the edit's object name; several rows
// share "Saisie Libre", so only the object name tells them apart.
struct LineDef
{
    QStringView label;
    QStringView objectName;
};

// How the dialog shows the header's text rows, which come first in their declared order.
constexpr LineDef lineDefs[Tordonnance::lineCount] = {
    {u"Nom et Prénom", u"identifiant"}, {u"Saisie Libre", u"diplome"}, {u"N° d'inscription", u"securite"},
    {u"Saisie Libre", u"libre1"},       {u"Saisie Libre", u"libre2"},  {u"Saisie Libre", u"ville"},
    {u"Saisie Libre", u"residence"},    {u"Téléphone", u"telephone"},
};
static_assert(platform::rowsHold<QString>(shell::headerRows, 0, Tordonnance::lineCount),
              "one edit line for each text row of the header, in their order");

// The settings field an edit line holds; loadValues and values both use it, so loading and saving
// agree on which line is which.
QString shell::HeaderSettings::*lineField(int line)
{
    return platform::rowMember<QString>(shell::headerRows[line]);
}

// The Times style hint lets Qt fall back to a serif face where the named family is missing.
QFont previewFont(int pointSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Times);
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

Tordonnance::Tordonnance(platform::Prompter &prompter, FontPicker &fonts, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_fonts(fonts)
{
    setObjectName(QStringLiteral("Tordonnance"));
    setWindowTitle(QStringLiteral("EnTête Ordonnance"));

    auto *lines = new QGridLayout;
    for (int i = 0; i < lineCount; ++i) {
        const LineDef &def = lineDefs[i];
        auto *label = new QLabel(def.label.toString(), this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(def.objectName.toString());
        edit->setAccessibleName(def.label.toString());
        // Wide enough for a diploma or an address line to be read whole.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 50);
        label->setBuddy(edit);
        auto *button = new QPushButton(QStringLiteral("F.."), this);
        // Buttons are named police1 to police8, counting from one, while the lambda gets the
        // zero-based line index.
        button->setObjectName(QStringLiteral("police") + QString::number(i + 1));
        const QString hint = QStringLiteral("Police de l'aperçu, ligne %1").arg(i + 1);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        // Not autodefault, so pressing Enter in an edit line does not open a font picker.
        button->setAutoDefault(false);
        // i is captured by value, so each button opens the picker for its own preview line.
        connect(button, &QPushButton::clicked, this, [this, i] { chooseFont(i); });
        lines->addWidget(label, i, 0);
        lines->addWidget(edit, i, 1);
        lines->addWidget(button, i, 2);
        m_edits[std::size_t(i)] = edit;
        m_fontButtons[std::size_t(i)] = button;
    }

    // The numbers pharmacies and the health insurance read; checked when typed, kept as typed.
    const auto addLine = [&](int row, const QString &caption, const QString &objectName,
                             const QString &hint) {
        auto *label = new QLabel(caption, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setAccessibleName(label->text().remove(QLatin1Char('&')));
        edit->setToolTip(hint);
        label->setBuddy(edit);
        lines->addWidget(label, row, 0);
        lines->addWidget(edit, row, 1);
        return edit;
    };
    // These three rows sit below the eight header lines, at grid rows lineCount to lineCount + 2,
    // with no font button and no preview line.
    m_rpps = addLine(lineCount, QStringLiteral("N° &RPPS"), QStringLiteral("rpps"),
                     QStringLiteral("Numéro RPPS à 11 chiffres, imprimé en clair et en code-barres"));
    m_assuranceMaladie = addLine(
        lineCount + 1, QStringLiteral("N° Assurance &Maladie"), QStringLiteral("assuranceMaladie"),
        QStringLiteral("Numéro d'identification Assurance Maladie à 9 chiffres, imprimé en clair et en "
                       "code-barres"));
    m_email = addLine(lineCount + 2, QStringLiteral("&E-mail"), QStringLiteral("email"),
                      QStringLiteral("Adresse électronique imprimée sous le téléphone ; vide : aucune"));
    // editingFinished fires on Enter or when focus leaves the box; each number keeps its own
    // last-warned text.
    connect(m_rpps, &QLineEdit::editingFinished, this,
            [this] { checkNumber(m_rpps, &rppsWarning, m_rppsWarned); });
    connect(m_assuranceMaladie, &QLineEdit::editingFinished, this,
            [this] { checkNumber(m_assuranceMaladie, &assuranceMaladieWarning, m_assuranceMaladieWarned); });

    auto *agaBox = new QGroupBox(QStringLiteral("Membre d'une A.G.A"), this);
    agaBox->setObjectName(QStringLiteral("aga"));
    auto *agaLayout = new QHBoxLayout(agaBox); // two columns
    // The button ids are the stored values, 0 for "Oui" and 1 for "Non"; loadValues and values
    // compare them with HeaderSettings::aga directly.
    m_aga = new QButtonGroup(this);
    const QString agaItems[] = {QStringLiteral("Oui"), QStringLiteral("Non")};
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(agaItems[i], agaBox);
        m_aga->addButton(radio, i);
        agaLayout->addWidget(radio);
    }

    // The preview, laid out like the paper header: five lines on the left, four on the right.
    auto *previewBox = new QGroupBox(QStringLiteral("&Apparence de l'En-Tête"), this);
    auto *paper = new QFrame(previewBox);
    paper->setObjectName(QStringLiteral("apercu"));
    paper->setAutoFillBackground(true);
    QPalette white = paper->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    paper->setPalette(white);
    paper->setFrameShape(QFrame::Box);
    // One preview font per header line, by index: the first in 14-point bold, the fourth and fifth
    // in 8-point italic, the last three in 10-point bold.
    const QFont fontsByLine[lineCount] = {
        previewFont(14, true, false), previewFont(9, false, false), previewFont(9, false, false),
        previewFont(8, false, true),  previewFont(8, false, true),  previewFont(10, true, false),
        previewFont(10, true, false), previewFont(10, true, false),
    };
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    for (int i = 0; i < lineCount; ++i) {
        auto *label = new QLabel(paper);
        label->setObjectName(QStringLiteral("apercu") + QString::number(i + 1));
        label->setFont(fontsByLine[i]);
        (i < 5 ? left : right)->addWidget(label);
        m_preview[std::size_t(i)] = label;
    }
    auto *date = new QLabel(QStringLiteral("           Le:"), paper);
    date->setFont(previewFont(10, false, false));
    right->addWidget(date);
    left->addStretch();
    right->addStretch();
    auto *paperLayout = new QHBoxLayout(paper);
    paperLayout->addLayout(left, 1);
    paperLayout->addLayout(right, 1);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(paper);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lines);
    layout->addWidget(agaBox);
    layout->addWidget(previewBox);
    layout->addWidget(buttons);
}

void Tordonnance::loadValues(const shell::HeaderSettings &values)
{
    for (int i = 0; i < lineCount; ++i) {
        m_edits[std::size_t(i)]->setText(values.*lineField(i));
        m_edits[std::size_t(i)]->setCursorPosition(0); // a long line shows its beginning
    }
    m_rpps->setText(values.rpps);
    m_assuranceMaladie->setText(values.assuranceMaladie);
    m_email->setText(values.email);
    // A number loaded as stored was warned about when typed.
    m_rppsWarned = values.rpps;
    m_assuranceMaladieWarned = values.assuranceMaladie;
    // button(id) gives null for an id without a button, which is how a stored aga other than 0 or
    // 1 reaches the else branch.
    if (QAbstractButton *item = m_aga->button(values.aga)) {
        item->setChecked(true);
    } else {
        // A stored value other than 0 or 1 shows no item and is kept unless the doctor picks one.
        m_aga->setExclusive(false);
        for (QAbstractButton *b : m_aga->buttons())
            b->setChecked(false);
        m_aga->setExclusive(true);
    }
}

shell::HeaderSettings Tordonnance::values(const shell::HeaderSettings &before) const
{
    // Starting from before keeps every field this dialog has no control for.
    shell::HeaderSettings out = before;
    for (int i = 0; i < lineCount; ++i)
        out.*lineField(i) = m_edits[std::size_t(i)]->text();
    // checkedId is -1 when no item is checked; out.aga then keeps the value from before.
    if (m_aga->checkedId() >= 0)
        out.aga = m_aga->checkedId();
    // The numbers and the e-mail are stored trimmed; the eight header lines are stored as typed,
    // spaces included.
    out.rpps = m_rpps->text().trimmed();
    out.assuranceMaladie = m_assuranceMaladie->text().trimmed();
    out.email = m_email->text().trimmed();
    return out;
}

// Copies text only; fonts chosen with the F.. buttons stay on the preview labels and values() does
// not read them.
void Tordonnance::refreshPreview()
{
    for (int i = 0; i < lineCount; ++i)
        m_preview[std::size_t(i)]->setText(m_edits[std::size_t(i)]->text());
}

bool Tordonnance::event(QEvent *e)
{
    // The preview catches up with typing each time the dialog becomes active again, for example
    // once a font picker or a warning closes.
    if (e->type() == QEvent::WindowActivate)
        refreshPreview();
    return QDialog::event(e);
}

void Tordonnance::checkNumber(QLineEdit *edit, QString (*warning)(QStringView), QString &lastWarned)
{
    const QString text = edit->text().trimmed();
    // The same trimmed text as last time gives no second warning: leaving the RPPS box twice with
    // "123" warns once, and a number loaded from the settings is not checked until it changes.
    if (text == lastWarned)
        return;
    lastWarned = text;
    // An empty message means the number passed and nothing is shown; either way the text stays in
    // the box.
    const QString message = warning(text);
    if (!message.isEmpty())
        m_prompter.notify(windowTitle(), message, platform::Icon::Warning);
}

void Tordonnance::chooseFont(int line)
{
    QLabel *label = m_preview[std::size_t(line)];
    // When the picker returns no font, the preview keeps its current one.
    if (const auto font = m_fonts.pickFont(label->font(), this))
        label->setFont(*font);
}

bool Tordonnance::editHeader(shell::HeaderSettings &current, QSettings &settings)
{
    loadValues(current);
    refreshPreview();
    // exec's result only decides the return value: the edits are taken into current and written
    // after either way of closing.
    const bool confirmed = exec() == QDialog::Accepted;
    current = values(current);
    // On a failed write, current already holds the edits and the return value still reports
    // whether OK closed the dialog.
    if (!shell::writeHeaderGroup(settings, current))
        m_prompter.notify(
            applicationCaption(),
            QStringLiteral("L'en-tête n'a pas pu être enregistré dans les réglages ; il reste en "
                           "vigueur jusqu'à la fermeture du programme."),
            platform::Icon::Critical);
    return confirmed;
}

} // namespace praxo::prescriptions::ui
