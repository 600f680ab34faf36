// Template files and the commands that load and save them.
#include "Templates.h"

#include "Composer.h"
#include "MemoText.h"
#include "encoding/Win1252.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace praxo::prescriptions {
namespace {

// Entries must stay in enum order, because templateCommand indexes this array by int(command).
constexpr TemplateCommandDef commands[] = {
    {TemplateCommand::LoadBilan, u"Bilans", u"Charger un bilan", u"Ouverture d'un modèle de Bilan", u"Bilan",
     false},
    {TemplateCommand::LoadCertificat, u"", u"Charger un modèle de certificat",
     u"Ouverture d'un modèle de Certificat", u"Certif", false},
    {TemplateCommand::SaveBilan, u"", u"Enregistrer un Bilan comme modèle", u"Enregistrement d'un modèle",
     u"Bilan", true},
    {TemplateCommand::SaveCertificat, u"", u"Enregistrer un certificat comme modèle",
     u"Enregistrement d'un modèle de Certificat", u"Certif", true},
};

} // namespace

std::span<const TemplateCommandDef> templateCommands()
{
    return commands;
}

const TemplateCommandDef &templateCommand(TemplateCommand command)
{
    return commands[int(command)];
}

// When the folder is not an existing directory, the empty result lets the dialog open on the
// platform's default folder.
QString templateDialogFolder(const TemplateCommandDef &def)
{
    const QString folder = platform::practiceFile(def.folder.toString());
    return QFileInfo(folder).isDir() ? folder : QString();
}

// A missing file and an unreadable one give different messages; a directory counts as unreadable.
std::optional<QStringList> readTemplateFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("Le fichier « %1 » n'existe pas.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("Impossible de lire le fichier « %1 ».").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    // The bytes are decoded as Windows-1252, then split into lines by textLines.
    return platform::textLines(encoding::fromWin1252(file.readAll()));
}

bool writeTemplateFile(const QString &path, const QStringList &lines, QString *error)
{
    // Written aside and renamed at the end, so a failed save leaves the earlier file whole.
    QSaveFile file(path);
    // A failure at opening, writing or committing gives the same message. crLfText ends every line
    // with CR LF.
    if (!file.open(QIODevice::WriteOnly) || file.write(encoding::toWin1252(crLfText(lines))) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("Impossible d'enregistrer le fichier « %1 ».")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

Templates::Templates(platform::Prompter &prompter, FileChooser &chooser)
    : m_prompter(prompter), m_chooser(chooser)
{
}

void Templates::run(TemplateCommand command, Composer &composer)
{
    const TemplateCommandDef &def = templateCommand(command);
    const auto chosen = m_chooser.chooseFile(def.title.toString(), templateDialogFolder(def));
    // Cancelling, an empty name or the untouched "*.*" pattern returns silently.
    if (!chosen || chosen->isEmpty() || QFileInfo(*chosen).fileName() == QLatin1String("*.*"))
        return;
    if (def.saves)
        save(*chosen, composer);
    else
        load(*chosen, composer);
}

void Templates::load(const QString &path, Composer &composer)
{
    QString error;
    const auto lines = readTemplateFile(path, &error);
    if (!lines) {
        m_prompter.notify(applicationCaption(), error, platform::Icon::Critical);
        return;
    }
    // Appends to the memo and does not replace its text.
    composer.appendMemoLines(*lines);
}

void Templates::save(const QString &path, const Composer &composer)
{
    // Asks only when the file exists, with No as the default answer.
    if (QFileInfo::exists(path) &&
        !m_prompter.askYesNo(QStringLiteral("Avertissement"),
                             QStringLiteral("Attention. Voulez-vous effacer le fichier existant?"),
                             platform::Icon::Warning, platform::Answer::No))
        return;

    const QStringList lines = composer.memoLines();
    QString error;
    if (!writeTemplateFile(path, lines, &error)) {
        m_prompter.notify(applicationCaption(), error, platform::Icon::Critical);
        return;
    }
    // The file has already been written. This only warns when the memo holds characters outside
    // Windows-1252.
    if (!encoding::fitsWin1252(lines.join(QLatin1Char('\n'))))
        m_prompter.notify(
            applicationCaption(),
            QStringLiteral("Le modèle est enregistré, mais certains caractères n'existent pas "
                           "dans le jeu de caractères des modèles et ont été remplacés par « ? »."),
            platform::Icon::Warning);
}

} // namespace praxo::prescriptions
