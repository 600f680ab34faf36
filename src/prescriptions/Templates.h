// The four template commands of "&Modèles": load a saved text into the memo, save the memo as a template.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions {

class Composer;

enum class TemplateCommand { LoadBilan, LoadCertificat, SaveBilan, SaveCertificat };

struct TemplateCommandDef
{
    TemplateCommand command;
    QStringView caption; // button caption, empty for a picture button
    QStringView hint;
    QStringView title;  // title of the file dialog
    QStringView folder; // inside the practice folder
    bool saves;
};

std::span<const TemplateCommandDef> templateCommands();
const TemplateCommandDef &templateCommand(TemplateCommand command);

// The main window's file dialog. It neither requires the file to exist nor asks before overwriting.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // Shows the dialog with the title, the file name "*.*" and the initial folder (empty: the platform's
    // default folder). nullopt when cancelled, else the file name the dialog holds.
    virtual std::optional<QString> chooseFile(const QString &title, const QString &folder) = 0;
};

// The folder of a command, or empty when it does not exist: the program never creates it.
QString templateDialogFolder(const TemplateCommandDef &def);

// Template files: Windows-1252, every line ended by CR LF.
std::optional<QStringList> readTemplateFile(const QString &path, QString *error);
bool writeTemplateFile(const QString &path, const QStringList &lines, QString *error);

class Templates
{
public:
    Templates(platform::Prompter &prompter, FileChooser &chooser);
    void run(TemplateCommand command, Composer &composer);

private:
    void load(const QString &path, Composer &composer);
    void save(const QString &path, const Composer &composer);

    platform::Prompter &m_prompter;
    FileChooser &m_chooser;
};

} // namespace praxo::prescriptions
