// The HPRIM editor: recipient, correspondents, HPRIM text, Apicrypt encryption and sending.
// Key of the form names: docs/architecture.md
#pragma once

#include "messaging/Correspondents.h"
#include "messaging/HprimText.h"
#include "shell/Settings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::messaging {
class ApicryptBridge;
class Connectivity;
} // namespace praxo::messaging

namespace praxo::messaging::ui {

class Tajout;

// What the HPRIM button of the main window hands over; kept until the next hand-over.
struct HprimHandOver
{
    QString courrierEnvoyePath;
    PatientInfo patient;
    QString senderAddress; // the "Email" setting
    QString expediteur;    // the "Identifiant" setting, shown in "Exp:"
    QString prescription;  // the whole prescription memo
};

struct MessageEditorConfig
{
    // Where "hprim.ini", "dllapi.so", "cryptage.txt" and "clefs" are.
    QString practiceFolder;
    // Reads the Apicrypt user ("Apicrypt" of "Ocula 20xx") each time an encryption starts.
    std::function<QString()> apicryptUser;
};

// The "HPRIM" editor: the doctor writes a letter to a correspondent and sends it, encrypted or not.
class TfrmMessageEditor : public QWidget
{
    Q_OBJECT

public:
    // Loads the correspondents at once; `settings` are the in-memory messaging settings, read live (the
    // collection address and the certificate authority file among them).
    TfrmMessageEditor(const shell::MessagingSettings &settings, platform::Prompter &prompter,
                      const platform::Clock &clock, Connectivity &connectivity, MessageEditorConfig config,
                      QWidget *parent = nullptr);
    ~TfrmMessageEditor() override;

    // The HPRIM button: takes the patient and the sender, sets "Exp:", copies the prescription to the
    // clipboard and shows the editor without blocking the main window.
    void hprimClick(const HprimHandOver &handOver);

    void ListView1DblClick();
    void ajouterClick();
    void supprimerClick();
    void BitBtn1Click(); // "&HPRIM"
    void bbtnOkClick();  // "&Envoyer"
    void cancelClick();

    ApicryptBridge &apicrypt() { return *m_apicrypt; }
    Tajout &ajout() { return *m_ajout; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshList();
    void saveCorrespondents();
    void encryptedTextArrived(quint64 generation, const QString &text);
    // Forgets the encrypted text and any encryption still running.
    void dropEncryption();
    // "&Envoyer" once a text is built, except while the encryption it waits for is running.
    void updateSendButton();
    // Why an encrypted sending cannot go now; empty when the current text's encryption is there.
    QString encryptedNotReady() const;

    const shell::MessagingSettings &m_settings;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    Connectivity &m_connectivity;
    MessageEditorConfig m_config;
    CorrespondentBook m_book;
    HprimHandOver m_handOver;
    bool m_textBuilt = false;
    // The encryption whose text `Memo2` may receive, and the one it holds (0: none).
    quint64 m_generation = 0;
    quint64 m_encryptedGeneration = 0;
    // The clear lines of that encryption: what is filed once its encrypted text has gone.
    QStringList m_encryptedClear;
    ApicryptBridge *m_apicrypt;
    Tajout *m_ajout;

    QLineEdit *m_edtTo;
    QLineEdit *m_edtSubject;
    QLineEdit *m_dest1;
    QLineEdit *m_exp1;
    QCheckBox *m_chkReturnReciept;
    QCheckBox *m_crypt;
    QTreeWidget *m_list;
    QPlainTextEdit *m_hprimText;
    QPlainTextEdit *m_cipheredText;
    QPushButton *m_hprim;
    QPushButton *m_send;
};

} // namespace praxo::messaging::ui
