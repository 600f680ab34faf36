// vdl-import: builds the drug database from a folder of BDPM files, or checks a practice's clinical tables,
// without drugdesk.
#include "druglib/ImportCommand.h"
#include "platform/FileModes.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <string_view>

namespace {

// Printed with the help on standard output, and on standard error before exit code 2 when the
// arguments are wrong.
const char *const kUsage = "Usage : vdl-import DOSSIER_BDPM [FICHIER_BASE]\n"
                           "        vdl-import --check DOSSIER_BDPM\n";

const char *const kHelp =
    "Importe les fichiers de la base de données publique des médicaments (BDPM) du dossier.\n"
    "La nouvelle base est construite à côté de l'ancienne et ne la remplace que si tout s'est bien passé.\n"
    "Sans FICHIER_BASE, la base est $PRAXO_DRUGDB, sinon drugs.sqlite dans le dossier du cabinet\n"
    "($PRAXO_HOME, par défaut ~/Praxo).\n"
    "\n"
    "Options :\n"
    "  --check DOSSIER_BDPM   vérifie les tables cliniques du dossier (praxo-*.tsv) par rapport à ses\n"
    "                         fichiers de la base publique, sans rien importer (code de sortie 1\n"
    "                         s'il y a des erreurs)\n"
    "  -h, --help             affiche cette aide\n"
    "  -v, --version          affiche la version\n"
    "\n"
    "Code de sortie : 0 quand la nouvelle base est en place, 1 sinon, 2 pour un usage incorrect.\n"
    "Voir aussi : man vdl-import\n";

} // namespace

int main(int argc, char **argv)
{
    // Help and version are looked for in every argument before anything else runs, so "vdl-import
    // FOLDER --help" prints the help and exits 0 without starting Qt.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::fputs("vdl-import " PRAXO_VERSION "\n", stdout);
            return 0;
        }
    }
    // Called before the application object exists and before either command runs.
    praxo::platform::keepNewFilesPrivate();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // arguments() includes the program name; mid(1) drops it.
    const QStringList args = QCoreApplication::arguments().mid(1);
    // --check takes exactly one folder, which must not look like an option.
    if (args.size() == 2 && args.first() == u"--check" && !args.at(1).startsWith(u'-'))
        return praxo::druglib::runCheckCommand(args.at(1), out);
    // Otherwise one or two paths, neither starting with '-'; value(1) is an empty string when only
    // the folder is given, so the test passes and the import receives an empty database path.
    if (args.isEmpty() || args.size() > 2 || args.first().startsWith(u'-') ||
        args.value(1).startsWith(u'-')) {
        QTextStream err(stderr);
        err << QString::fromUtf8(kUsage) << QStringLiteral("Voir « vdl-import --help ».\n");
        return 2;
    }
    return praxo::druglib::runImportCommand(args.at(0), args.value(1), out);
}
