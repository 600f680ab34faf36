// The HPRIM editor window and its commands.
#include "TfrmMessageEditor.h"

#include "Tajout.h"
#include "messaging/Apicrypt.h"
#include "messaging/Connectivity.h"
#include "messaging/MailMessage.h"
#include "messaging/SentLetters.h"
#include "messaging/SmtpSender.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/SecretClipboard.h"
#include "platform/TextLines.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace praxo::messaging::ui {
namespace {

const QString kCaption = QStringLiteral("HPRIM");

// Memos never wrap and always show both scroll bars, so each HPRIM line stays on one screen line.
QPlainTextEdit *memo(const char *name, const QString &accessibleName, bool readOnly)
{
    auto *m = new QPlainTextEdit;
    m->setObjectName(QLatin1String(name));
    m->setAccessibleName(accessibleName);
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

QGroupBox *group(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QPushButton *button(const QString &text, const char *name, const QString &hint)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

// The address book is read from and written to "hprim.ini" in the practice folder. The Apicrypt
// bridge and the correspondents dialog are children of this window and are destroyed with it.
TfrmMessageEditor::TfrmMessageEditor(const shell::MessagingSettings &settings, platform::Prompter &prompter,
                                     const platform::Clock &clock, Connectivity &connectivity,
                                     MessageEditorConfig config, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_prompter(prompter), m_clock(clock),
      m_connectivity(connectivity), m_config(std::move(config)),
      m_book(m_config.practiceFolder + QStringLiteral("/hprim.ini")),
      m_apicrypt(new ApicryptBridge(m_config.practiceFolder, m_config.apicryptUser, prompter, clock, this)),
      m_ajout(new Tajout(this))
{
    setObjectName(QStringLiteral("frmMessageEditor"));
    setWindowTitle(QStringLiteral("HPRIM"));

    // "&Adresse": recipient, subject, names, options.
    auto *address = new QFormLayout;
    // Each row pairs a named line edit with its label as buddy, so the label's "&" shortcut
    // focuses the edit.
    const auto line = [address](const QString &label, const char *name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        auto *caption = new QLabel(label);
        caption->setBuddy(edit);
        address->addRow(caption, edit);
        return edit;
    };
    m_edtTo = line(QStringLiteral("&A:"), "edtTo");
    m_edtSubject = line(QStringLiteral("&Objet:"), "edtSubject");
    m_edtSubject->setText(QStringLiteral("Compte rendu d'examen médical"));
    m_dest1 = line(QStringLiteral("&Dest:"), "dest1");
    m_exp1 = line(QStringLiteral("Exp:"), "exp1");
    m_chkReturnReciept = new QCheckBox(QStringLiteral("&Accusé de Reception"));
    m_chkReturnReciept->setObjectName(QStringLiteral("chkReturnReciept"));
    m_crypt = new QCheckBox(QStringLiteral("&Cryptage"));
    m_crypt->setObjectName(QStringLiteral("crypt"));
    address->addRow(m_chkReturnReciept);
    address->addRow(m_crypt);
    auto *addressBox = new QGroupBox(QStringLiteral("&Adresse"));
    addressBox->setLayout(address);

    // "&Destinataire": the correspondents.
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setAccessibleName(QStringLiteral("Correspondants"));
    m_list->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Adresse"), QStringLiteral("Spécialité"),
                             QStringLiteral("@mail")});
    for (const auto &[column, width] :
         {std::pair{0, 150}, std::pair{1, 300}, std::pair{2, 100}, std::pair{3, 100}})
        m_list->setColumnWidth(column, width);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    // Rows cannot be edited in place: correspondents change only through Ajouter and Supprimer.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *ajouter = button(QStringLiteral("&Ajouter"), "Ajouter", {});
    auto *supprimer = button(QStringLiteral("&Supprimer"), "Supprimer", {});
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(ajouter);
    listButtons->addWidget(supprimer);
    listButtons->addStretch();
    auto *recipients = new QGroupBox(QStringLiteral("&Destinataire"));
    auto *recipientsLayout = new QVBoxLayout(recipients);
    recipientsLayout->addWidget(m_list);
    recipientsLayout->addLayout(listButtons);

    m_hprimText = memo("Memo1", QStringLiteral("Message HPRIM"), false);
    m_cipheredText = memo("Memo2", QStringLiteral("Message crypté"), true);

    auto *cancel = button(QStringLiteral("Annuler"), "bbtnCancel", QStringLiteral("Close window"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_hprim = button(QStringLiteral("&HPRIM"), "BitBtn1", QStringLiteral("construction du message HPRIM"));
    m_send = button(QStringLiteral("&Envoyer"), "bbtnOk", QStringLiteral("Send message now"));
    // HPRIM waits for a correspondent to be chosen by double click, and Envoyer waits for a text
    // to be built.
    m_hprim->setEnabled(false);
    m_send->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(addressBox, 2);
    top->addWidget(recipients, 3);
    auto *texts = new QHBoxLayout;
    texts->addWidget(group(QStringLiteral("&Message HPRIM"), m_hprimText));
    texts->addWidget(group(QStringLiteral("&Message crypté"), m_cipheredText));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_hprim);
    buttons->addWidget(m_send);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(texts, 1);
    layout->addLayout(buttons);
    resize(800, 560);

    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TfrmMessageEditor::ListView1DblClick);
    connect(ajouter, &QPushButton::clicked, this, &TfrmMessageEditor::ajouterClick);
    connect(supprimer, &QPushButton::clicked, this, &TfrmMessageEditor::supprimerClick);
    connect(m_hprim, &QPushButton::clicked, this, &TfrmMessageEditor::BitBtn1Click);
    connect(m_send, &QPushButton::clicked, this, &TfrmMessageEditor::bbtnOkClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmMessageEditor::cancelClick);
    connect(m_apicrypt, &ApicryptBridge::encryptedTextArrived, this,
            &TfrmMessageEditor::encryptedTextArrived);
    // A failure delivers no ciphered text, so only the send button's state is reconsidered.
    connect(m_apicrypt, &ApicryptBridge::encryptionFailed, this, &TfrmMessageEditor::updateSendButton);
    // Toggling "Cryptage" changes whether a running encryption holds the send button back.
    connect(m_crypt, &QCheckBox::toggled, this, &TfrmMessageEditor::updateSendButton);

    // The rows that did load are listed even when loading reported a problem, and the warning
    // comes after the list is filled.
    const QString problem = m_book.load();
    refreshList();
    if (!problem.isEmpty())
        m_prompter.notify(kCaption, problem, platform::Icon::Warning);
}

TfrmMessageEditor::~TfrmMessageEditor() = default;

void TfrmMessageEditor::showEvent(QShowEvent *event)
{
    // Each time the window shows, "Cryptage" returns to the setting's value, whatever the doctor
    // chose last time. A change emits toggled, which updates the send button.
    m_crypt->setChecked(m_settings.encrypt());
    QWidget::showEvent(event);
}

void TfrmMessageEditor::hprimClick(const HprimHandOver &handOver)
{
    // An encrypted text belongs to the hand-over it was made for.
    dropEncryption();
    // The hand-over supplies the patient, sender address and sent-letters folder that
    // BitBtn1Click() and bbtnOkClick() use later.
    m_handOver = handOver;
    m_exp1->setText(handOver.expediteur);
    // The prescription reaches the text through the clipboard, and BitBtn1Click() takes whatever
    // the clipboard holds at its click as the pasted part.
    platform::setSecretText(*QGuiApplication::clipboard(), handOver.prescription);
    show();
    raise();
    activateWindow();
}

// Rows are added in the book's order, so a top-level item's index is its row in the book. The
// double-click and removal handlers rely on this.
void TfrmMessageEditor::refreshList()
{
    m_list->clear();
    for (const Correspondent &c : m_book.rows())
        m_list->addTopLevelItem(new QTreeWidgetItem({c.nom, c.adresse, c.specialite, c.email}));
}

void TfrmMessageEditor::saveCorrespondents()
{
    const QString error = m_book.save();
    if (!error.isEmpty())
        m_prompter.notify(kCaption, error, platform::Icon::Critical);
}

void TfrmMessageEditor::ListView1DblClick()
{
    // The selection is read rather than the item clicked, and single selection makes it exactly
    // one row.
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const Correspondent &c = m_book.rows().at(m_list->indexOfTopLevelItem(selected.first()));
    m_edtTo->setText(c.email);
    m_dest1->setText(c.nom);
    // A chosen correspondent fills "A" and "Dest" and allows the HPRIM text to be built.
    m_hprim->setEnabled(true);
}

void TfrmMessageEditor::ajouterClick()
{
    // The dialog is reused, so the previous entry is cleared before it opens.
    m_ajout->clearFields();
    if (m_ajout->exec() != QDialog::Accepted)
        return;
    // `add` returns the row the new correspondent took, which after the refresh is also its item
    // index. The book is saved only once the list shows the new row.
    const qsizetype row = m_book.add(m_ajout->correspondent());
    refreshList();
    m_list->scrollToItem(m_list->topLevelItem(int(row)));
    saveCorrespondents();
}

void TfrmMessageEditor::supprimerClick()
{
    // The question comes before the selection is checked and defaults to No, so a Yes with nothing
    // selected removes nothing.
    if (!m_prompter.askYesNo(QStringLiteral("Confirmation"),
                             QStringLiteral("Voulez-vous supprimer ce correspondant?"),
                             platform::Icon::Question, platform::Answer::No))
        return;
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    m_book.remove(m_list->indexOfTopLevelItem(selected.first()));
    refreshList();
    saveCorrespondents();
}

void TfrmMessageEditor::BitBtn1Click()
{
    // The recipient address and sender are read from the fields as they stand now, not as they
    // were when the correspondent was chosen.
    HprimInput input;
    input.patient = m_handOver.patient;
    input.today = m_clock.today();
    input.senderAddress = m_handOver.senderAddress;
    input.recipientAddress = m_edtTo->text();
    input.expediteur = m_exp1->text();
    input.pasted = QGuiApplication::clipboard()->text();
    // Any earlier encrypted text or running job is dropped before the memo changes, so a ciphered
    // text never stands beside a clear text it was not made from.
    dropEncryption();
    // Both the current memo text and the new HPRIM lines are passed, so whatever the memo already
    // holds takes part in the result.
    m_hprimText->setPlainText(appendedMemoText(m_hprimText->toPlainText(), hprimLines(input)));
    m_textBuilt = true;
    if (m_crypt->isChecked()) {
        // The clear lines handed to the encryption are kept. After an encrypted sending, these
        // lines are filed rather than the memo as it reads then.
        m_encryptedClear = platform::textLines(m_hprimText->toPlainText());
        // The returned generation tags the job, and results carrying any other generation are
        // ignored.
        m_generation = m_apicrypt->start(m_encryptedClear);
    }
    updateSendButton();
}

void TfrmMessageEditor::encryptedTextArrived(quint64 generation, const QString &text)
{
    // A generation of 0 means no job, and an older generation means a text built before the last
    // rebuild or cancel.
    if (generation == 0 || generation != m_generation)
        return;
    m_cipheredText->setPlainText(text);
    m_encryptedGeneration = generation;
    updateSendButton();
}

void TfrmMessageEditor::dropEncryption()
{
    // Cancelling the bridge and zeroing both generations makes any late result fail the check in
    // encryptedTextArrived().
    m_apicrypt->cancel();
    m_generation = 0;
    m_encryptedGeneration = 0;
    m_encryptedClear.clear();
    m_cipheredText->clear();
    updateSendButton();
}

void TfrmMessageEditor::updateSendButton()
{
    // Sending waits only when encryption is wanted, a job was started and that job still runs.
    // With "Cryptage" unchecked, the button follows `m_textBuilt` alone.
    const bool waiting = m_crypt->isChecked() && m_generation != 0 && m_apicrypt->isRunning();
    m_send->setEnabled(m_textBuilt && !waiting);
}

QString TfrmMessageEditor::encryptedNotReady() const
{
    // Ready when the text that arrived belongs to the current job. Otherwise the message says
    // whether the job is still running or no encrypted text was made.
    if (m_generation != 0 && m_encryptedGeneration == m_generation)
        return {};
    if (m_generation != 0 && m_apicrypt->isRunning())
        return QStringLiteral(
            "Le message est en cours de chiffrement : rien n'a été envoyé. Envoyez-le quand "
            "le message crypté sera affiché.");
    return QStringLiteral("Le message n'a pas été chiffré : rien n'a été envoyé. Pour le chiffrer, annulez "
                          "puis reconstruisez-le avec « Cryptage » coché.");
}

void TfrmMessageEditor::bbtnOkClick()
{
    // The checks come in this order, and each returns before anything is sent: connection,
    // collection address, encrypted text, empty body, port.
    if (!m_connectivity.isConnected()) {
        m_prompter.notify(
            kCaption,
            QStringLiteral("Absence de connexion internet active: veuillez vous connecter sur internet"),
            platform::Icon::Warning);
        return;
    }
    // Nothing is sent but the current letter, and the doctor is told when nothing was.
    const bool encrypted = m_crypt->isChecked();
    const QString collectionAddress = m_settings.adresseCollecte.trimmed();
    if (encrypted && collectionAddress.isEmpty()) {
        m_prompter.notify(
            kCaption,
            QStringLiteral("L'adresse de collecte de la messagerie sécurisée n'est pas définie: le "
                           "message chiffré ne peut pas être envoyé. Indiquez-la dans « Paramètres » › "
                           "« Messagerie »."),
            platform::Icon::Critical);
        return;
    }
    if (encrypted) {
        if (const QString why = encryptedNotReady(); !why.isEmpty()) {
            m_prompter.notify(kCaption, why, platform::Icon::Warning);
            return;
        }
    }
    // An encrypted sending sends the ciphered memo, and a clear one sends the HPRIM memo.
    const QStringList body = platform::textLines((encrypted ? m_cipheredText : m_hprimText)->toPlainText());
    if (body.isEmpty()) {
        m_prompter.notify(kCaption, QStringLiteral("Le message est vide : rien n'a été envoyé."),
                          platform::Icon::Warning);
        return;
    }
    const Result<int> port = parsePort(m_settings.port);
    if (!port) {
        m_prompter.notify(kCaption, port.error(), platform::Icon::Critical);
        return;
    }

    MailMessage message;
    message.from = m_settings.email;
    message.replyTo = m_settings.email;
    // An encrypted letter goes only to the collection address, and a clear one goes to every
    // address split from "A".
    message.to = encrypted ? QStringList{collectionAddress} : splitAddresses(m_edtTo->text());
    message.subject = m_edtSubject->text();
    message.bodyLines = body;
    if (m_chkReturnReciept->isChecked())
        message.receiptTo = m_settings.email;
    const SmtpAccount account{m_settings.serveur, *port, m_settings.idMessagerie, m_settings.motDePasse,
                              m_settings.certificatAutorite};

    // sendMail() blocks this thread, and the wait cursor is restored before any message box
    // appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<void> sent =
        sendMail(account, message.from, message.to, composeMessage(message, m_clock.now()));
    QGuiApplication::restoreOverrideCursor();
    if (!sent) {
        m_prompter.notify(kCaption, sent.error(), platform::Icon::Critical);
        return;
    }

    // What is filed is the clear text of what went: for an encrypted sending, the text encrypted.
    const QStringList sentClear =
        encrypted ? m_encryptedClear : platform::textLines(m_hprimText->toPlainText());
    // The form is reset as soon as the message has gone, before filing, so Envoyer stays disabled
    // even if filing fails and a second click cannot resend the same letter.
    m_textBuilt = false;
    m_send->setEnabled(false);
    m_hprim->setEnabled(false);
    m_edtTo->clear();
    m_dest1->clear();
    m_exp1->clear();
    m_list->clearSelection();

    // The letter is filed in the hand-over's sent-letters folder. An existing file of the same
    // name is kept, and this letter takes a numbered copy's name.
    const FiledLetter filed = fileSentLetter(
        m_handOver.courrierEnvoyePath,
        sentLetterName(encrypted ? Sending::Encrypted : Sending::Clear, m_handOver.patient, m_clock.today()),
        sentClear);
    if (!filed.error.isEmpty()) {
        m_prompter.notify(kCaption, filed.error, platform::Icon::Critical);
        return;
    }
    // Only a filed letter clears the memo, drops the encryption and hides the window. After a
    // filing error the window stays open with its text.
    m_hprimText->clear();
    dropEncryption();
    hide();
}

void TfrmMessageEditor::cancelClick()
{
    // The running encryption ends here: its text, were it to come, belongs to a cancelled letter.
    dropEncryption();
    // This is the same reset as after a sending, with the memo cleared too, while the subject and
    // the correspondents list are kept.
    m_textBuilt = false;
    m_send->setEnabled(false);
    m_hprim->setEnabled(false);
    m_hprimText->clear();
    m_edtTo->clear();
    m_dest1->clear();
    m_exp1->clear();
    m_list->clearSelection();
    hide();
}

} // namespace praxo::messaging::ui
