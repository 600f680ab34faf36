// The companion's window: prescription, patient profile and settings tabs, the dosage panel, the search with
// its results and generic, the product sheet, the menus and the database status.
// Key of the form names: docs/architecture.md
#pragma once

#include "drugdesk/CompanionSession.h"

#include <QMainWindow>
#include <array>

class QAction;
class QButtonGroup;
class QCheckBox;
class QClipboard;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QUrl;
class QWindow;

namespace praxo::platform {
class Launcher;
class Prompter;
} // namespace praxo::platform

namespace praxo::drugdesk {

class DrugLibrary;

struct DrugdeskServices
{
    DrugLibrary &library;
    platform::Prompter &prompter;
    platform::Launcher &launcher;
    QClipboard &clipboard;
    // The settings file holding the group "Drugdesk".
    QString settingsFile;
    // Where "Praxo.htm" is written and "drugdesk.htm" is found.
    QString folder;
};

namespace ui {

// The "Drugdesk" main window: drug search and prescription for the patient praxo32 hands over.
class Tdrugdesk final : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tdrugdesk(const DrugdeskServices &services, QWidget *parent = nullptr);
    ~Tdrugdesk() override;

    CompanionSession &session() { return m_session; }
    PatientFields patientFields() const;
    DrugdeskSettings currentSettings() const;
    // The answer was put on the clipboard and the window closed.
    bool transferred() const { return m_transferred; }

public Q_SLOTS:
    // Window activation (first showing, return from a message box) and "&OK" of tab "&Patient".
    void readRequest();
    void addProduct();
    void clearPrescription();
    void insertSeparator();
    void transfer();
    void openSheetInBrowser();
    void openHelp();
    void switchDatabase(praxo::drugdesk::Base base);
    // A link of the product sheet: the agency's page of the product, in the desktop's browser.
    void openAgencyPage(const QUrl &url);

Q_SIGNALS:
    void answerOnClipboard();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildPatientTab();
    QWidget *buildSettingsTab();
    QWidget *buildDosagePanel();
    QWidget *buildSearchArea();
    QGroupBox *radioGroup(const QString &objectName, const QString &caption, const QStringList &items,
                          QButtonGroup **group, Qt::Orientation orientation = Qt::Vertical);
    void buildMenus();
    void applySettings(const DrugdeskSettings &settings);
    void setPatientFields(const PatientFields &fields);
    void search(const QString &text);
    void selectProduct(int row);
    void dosageFromSheetClicked(bool checked);
    void resetDosagePanel();
    void appendToPrescription(const QStringList &lines);
    // The mention chosen in "Substitution" set on the product line holding the cursor.
    void markProductLine(int reasonItem);
    // "Substitution" shows the mention of the product line holding the cursor.
    void showLineSubstitution();
    void focusWindowChanged(QWindow *window);
    void showStatus(const QString &text);
    void showNotices(const QList<ProductNotice> &notices);
    void showUnrecognisedAllergies();

    DrugdeskServices m_services;
    CompanionSession m_session;
    ActivationWatch m_activation;
    Base m_base = Base::VidalCd;
    bool m_closed = false;
    bool m_transferred = false;
    int m_rowAtPress = -1;

    QTabWidget *m_pages = nullptr;
    QWidget *m_patientTab = nullptr;
    QPlainTextEdit *m_prescription = nullptr;
    QComboBox *m_substitution = nullptr;
    // Tab "&Patient".
    QButtonGroup *m_sex = nullptr;
    QLineEdit *m_age = nullptr;
    QLineEdit *m_height = nullptr;
    QLineEdit *m_weight = nullptr;
    QLineEdit *m_pregnancy = nullptr;
    QLineEdit *m_clearance = nullptr;
    QPlainTextEdit *m_allergies = nullptr;
    QLabel *m_unrecognised = nullptr;
    // Tab "&Paramètres".
    QButtonGroup *m_level = nullptr;
    QCheckBox *m_dosageOnly = nullptr;
    QCheckBox *m_patientTabBox = nullptr;
    QCheckBox *m_answerMarker = nullptr;
    QLineEdit *m_separator = nullptr;
    QCheckBox *m_brandAfter = nullptr;
    // Dosage panel.
    QButtonGroup *m_quantity = nullptr;
    QButtonGroup *m_number = nullptr;
    QButtonGroup *m_time = nullptr;
    QButtonGroup *m_period = nullptr;
    QGroupBox *m_numberBox = nullptr;
    QGroupBox *m_timeBox = nullptr;
    QCheckBox *m_fromSheet = nullptr;
    // Search and sheet.
    QLineEdit *m_search = nullptr;
    QListWidget *m_results = nullptr;
    QPlainTextEdit *m_generic = nullptr;
    QGroupBox *m_sheetBox = nullptr;
    QTextBrowser *m_sheet = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_notice = nullptr;
    QAction *m_vidalCd = nullptr;
    QAction *m_tvs = nullptr;
};

} // namespace ui
} // namespace praxo::drugdesk
