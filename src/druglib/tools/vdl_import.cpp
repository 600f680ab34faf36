// vdl-import: builds the drug database from a folder of BDPM files, or checks a practice's clinical tables,
// without drugdesk.
#include "druglib/ImportCommand.h"
#include "platform/FileModes.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    praxo::platform::keepNewFilesPrivate();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args.first() == u"--check" && !args.at(1).startsWith(u'-'))
        return praxo::druglib::runCheckCommand(args.at(1), out);
    if (args.isEmpty() || args.size() > 2 || args.first().startsWith(u'-') ||
        args.value(1).startsWith(u'-')) {
        QTextStream err(stderr);
        err << QStringLiteral(
            "Usage : vdl-import DOSSIER_BDPM [FICHIER_BASE]\n"
            "        vdl-import --check DOSSIER_BDPM\n"
            "Importe les fichiers de la base de données publique des médicaments du dossier.\n"
            "Sans FICHIER_BASE, la base est $PRAXO_DRUGDB, sinon drugs.sqlite dans le dossier "
            "du cabinet ($PRAXO_HOME, par défaut ~/Praxo).\n"
            "Avec --check, vérifie les tables cliniques du dossier (praxo-*.tsv) par rapport à ses fichiers "
            "de la base publique, sans rien importer.\n");
        return 2;
    }
    return praxo::druglib::runImportCommand(args.at(0), args.value(1), out);
}
