// The archive viewer window with its own cursor on ARCH.DB.
#include "Tacuitearch.h"

#include "gui/FieldBinding.h"
#include "gui/WidgetHelpers.h"
#include "patients/PracticeTables.h"
#include "platform/Prompter.h"
#include "shell/SettingsStore.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace praxo::notes::ui {

// The cursor is built on the shared database. The widgets are created before applyColourFile runs
// at the end, because the colour lines are applied to them.
Tacuitearch::Tacuitearch(data::Database &db, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_cursor(db)
{
    setObjectName(QStringLiteral("acuitearch"));
    resize(205, 337);

    m_menuBar = new QMenuBar(this);
    QMenu *edition = m_menuBar->addMenu(QStringLiteral("&Edition"));
    QAction *copy = edition->addAction(QStringLiteral("&Copier"));
    copy->setObjectName(QStringLiteral("Copier"));
    QAction *paste = edition->addAction(QStringLiteral("C&oller"));
    paste->setObjectName(QStringLiteral("Coller"));
    connect(copy, &QAction::triggered, this, &Tacuitearch::copyText);
    connect(paste, &QAction::triggered, this, &Tacuitearch::pasteText);

    // Every binding in this window attaches to the cursor's table, so opening or moving the cursor
    // refreshes them all.
    data::Table &table = m_cursor.table();
    // Another workstation's text kept beside the one typed here is said at once.
    connect(&table, &data::Table::conflictNotice, this, [this](const QString &message) {
        m_prompter.notify(QStringLiteral("Praxo 2006"), message, platform::Icon::Warning);
    });
    m_nomprenom = new QLineEdit(this);
    m_nomprenom->setObjectName(QStringLiteral("Nomprenom"));
    m_nomprenom->setAccessibleName(QStringLiteral("Nom et prénom"));
    // The name box accepts at most 100 characters.
    m_nomprenom->setMaxLength(100);
    new gui::FieldBinding(table, QStringLiteral("Nomprénom"), m_nomprenom);

    // The text box gets no binding here; prepare binds it to the field of whichever archived text
    // is opened.
    m_acuarch = new QPlainTextEdit(this);
    m_acuarch->setObjectName(QStringLiteral("acuarch"));
    m_acuarch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_acuarch->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_acuarch->setTabChangesFocus(true);

    // Three boxes are hidden. Dossier shows the record's file number; Edit1 and Edit2 hold the
    // patient that activate passes to the cursor.
    m_dossier = new QLineEdit(this);
    m_dossier->setObjectName(QStringLiteral("dossier"));
    m_dossier->hide();
    new gui::FieldBinding(table, patients::FileNumber, m_dossier);
    m_fileNumberBox = new QLineEdit(this);
    m_fileNumberBox->setObjectName(QStringLiteral("Edit1"));
    m_fileNumberBox->hide();
    m_patientNameBox = new QLineEdit(this);
    m_patientNameBox->setObjectName(QStringLiteral("Edit2"));
    m_patientNameBox->hide();

    m_ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    // Because OK is neither default nor auto-default, Enter does not press it.
    m_ok->setDefault(false);
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tacuitearch::confirm);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_nomprenom);
    layout->addWidget(m_acuarch, 1);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    // The centring uses the 205 × 337 size set above.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    applyColourFile();
}

Tacuitearch::~Tacuitearch() = default;

void Tacuitearch::applyColourFile()
{
    // With no colour file the default colours stay and nothing is said.
    const QString path = shell::colourFilePath();
    if (!QFile::exists(path))
        return;
    const QList<QColor> colours = shell::readColourFile(path, 3);
    // Applied in order; the first missing or unreadable line stops it and the rest keep their defaults.
    for (int line = 0; line < colours.size(); ++line) {
        const QColor &c = colours[line];
        if (!c.isValid()) {
            m_prompter.notify(
                QStringLiteral("Praxo 2006"),
                QStringLiteral("Le fichier des couleurs « %1 » n'a pas de couleur valable à la ligne %2 "
                               "(un nombre entier est attendu) : les couleurs suivantes de la fenêtre "
                               "des archives ne sont pas appliquées.")
                    .arg(path, QString::number(line + 1)),
                platform::Icon::Critical);
            return;
        }
        if (line == 0) {
            QPalette p = palette();
            p.setColor(QPalette::Window, c);
            setPalette(p);
            // Without auto-fill the dialog would not paint the Window colour it was just given.
            setAutoFillBackground(true);
        } else {
            for (QWidget *box : {static_cast<QWidget *>(m_nomprenom), static_cast<QWidget *>(m_acuarch)}) {
                QPalette p = box->palette();
                p.setColor(line == 1 ? QPalette::Base : QPalette::Text, c);
                box->setPalette(p);
            }
        }
    }
}

// The binding is replaced before the table opens, so the reload shows the chosen text's field. For
// example, "Archives" after "Dernière ordonnance" binds a different field to the same box.
void Tacuitearch::prepare(ArchiveText text, const QString &fileNumber, const QString &name)
{
    const ArchiveViewRow &row = archiveViewRow(text);
    if (m_textBinding) {
        // Text typed before the window was closed by its close box is still pending: it must not be lost.
        m_textBinding->flush();
        delete m_textBinding;
    }
    m_textBinding = new gui::FieldBinding(m_cursor.table(), QString::fromUtf16(row.field), m_acuarch);
    m_acuarch->setAccessibleName(QString::fromUtf16(row.caption));
    // Opening comes first, and the boxes are filled before activate because activate reads the
    // file number and name from them.
    m_cursor.open();
    m_fileNumberBox->setText(fileNumber);
    m_patientNameBox->setText(name);
    setWindowTitle(QString::fromUtf16(row.caption));
    activate();
    // This is set after activate, so the WindowActivate sent when exec shows the window does not
    // run the activation a second time.
    m_skipActivation = true;
}

// If preparing fails, the failure is shown and the window is never shown.
int Tacuitearch::openFor(ArchiveText text, const QString &fileNumber, const QString &name)
{
    if (!gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] { prepare(text, fileNumber, name); }))
        return QDialog::Rejected;
    return exec();
}

// With no open patient, an information box is shown and Rejected is returned. The file number is
// taken from the identity table's field.
int Tacuitearch::openFor(ArchiveText text, patients::PracticeTables &tables)
{
    patients::CurrentPatient &patient = tables.currentPatient();
    if (!patient.isOpen()) {
        m_prompter.notify(QStringLiteral("Praxo 2006"), patients::CurrentPatient::notOpenMessage(),
                          platform::Icon::Information);
        return QDialog::Rejected;
    }
    return openFor(text, tables.identity().text(patients::FileNumber), patient.nomPrenom());
}

void Tacuitearch::activate()
{
    // The window becomes active again when the message box of a failure closes: that must not fail again.
    if (!gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"),
                         [&] { m_cursor.activate(m_fileNumberBox->text(), m_patientNameBox->text()); }))
        m_skipActivation = true;
    // The focus goes to OK whether or not the activation succeeded.
    m_ok->setFocus();
}

bool Tacuitearch::event(QEvent *event)
{
    // Only an open table is activated. After confirm has closed it, returning to the window does
    // nothing.
    if (event->type() == QEvent::WindowActivate && m_cursor.table().isOpen()) {
        // The opening already ran the first activation; every later return to the window runs it again.
        if (m_skipActivation)
            m_skipActivation = false;
        else
            activate();
    }
    return QDialog::event(event);
}

void Tacuitearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_ok->setFocus();
}

void Tacuitearch::hideEvent(QHideEvent *event)
{
    // Clearing the flag here keeps a skip left by a failed activation from applying after the
    // window has closed.
    m_skipActivation = false;
    QDialog::hideEvent(event);
}

// The window closes only when the cursor has stored the record; if that fails, the window stays
// open with its text.
void Tacuitearch::confirm()
{
    if (gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] { m_cursor.confirm(); }))
        accept();
}

void Tacuitearch::copyText()
{
    // The whole text is copied, whatever was selected before; selecting it all shows the user what
    // went to the clipboard.
    m_acuarch->selectAll();
    QGuiApplication::clipboard()->setText(m_acuarch->toPlainText());
}

void Tacuitearch::pasteText()
{
    // Focus comes first so the paste lands at the text box's cursor.
    m_acuarch->setFocus();
    m_acuarch->insertPlainText(QGuiApplication::clipboard()->text());
}

} // namespace praxo::notes::ui
