// The HPRIM editor: recipient, correspondents, HPRIM text, Apicrypt encryption and sending.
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
    // The secure-messaging service's collection address: every encrypted message goes there.
    QString collectionAddress;
    // Reads the Apicrypt user ("Apicrypt" of "Ocula 20xx") each time an encryption starts.
    std::function<QString()> apicryptUser;
    // Certificates trusted for the SMTP server besides the system's; empty for the system's alone.
    QString caFile;
};

class TfrmMessageEditor : public QWidget
{
    Q_OBJECT

public:
    // Loads the correspondents at once; `settings` are the in-memory messaging settings, read live.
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

    const shell::MessagingSettings &m_settings;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    Connectivity &m_connectivity;
    MessageEditorConfig m_config;
    CorrespondentBook m_book;
    HprimHandOver m_handOver;
    ApicryptBridge *m_apicrypt;
    Tajout *m_ajout;

    QLineEdit *m_edtTo;
    QLineEdit *m_edtSubject;
    QLineEdit *m_dest1;
    QLineEdit *m_exp1;
    QCheckBox *m_chkReturnReciept;
    QCheckBox *m_crypt;
    QTreeWidget *m_list;
    QPlainTextEdit *m_memo1;
    QPlainTextEdit *m_memo2;
    QPushButton *m_hprim;
    QPushButton *m_send;
};

} // namespace praxo::messaging
