// The print settings of the prescriptions tab: the PDF folder, the confirmed header.
#include "SettingsGroups.h"

#include "platform/SettingRows.h"

#include <QSettings>

namespace praxo::prescriptions {
namespace {

// printRows maps each field to a key of the "Impression" group.
struct PrintSettings
{
    QString pdfFolder;
    bool headerConfirmed = false;
};

constexpr platform::SettingRow<PrintSettings> printRows[] = {
    {u"Dossier PDF", &PrintSettings::pdfFolder},
    {u"Entête confirmée", &PrintSettings::headerConfirmed},
};

QString printGroup()
{
    return QStringLiteral("Impression");
}

PrintSettings readPrintGroup(const QSettings &settings)
{
    return platform::readGroup(settings, printGroup(), printRows);
}

} // namespace

QString readPdfFolder(QSettings &settings)
{
    return readPrintGroup(settings).pdfFolder;
}

// Reads the whole group first, so the rewrite keeps the confirmation flag's stored value.
bool writePdfFolder(QSettings &settings, const QString &folder)
{
    PrintSettings print = readPrintGroup(settings);
    print.pdfFolder = folder;
    return platform::writeGroup(settings, printGroup(), printRows, print);
}

bool readHeaderConfirmed(QSettings &settings)
{
    return readPrintGroup(settings).headerConfirmed;
}

// Only ever stores true; nothing here clears the flag.
bool writeHeaderConfirmed(QSettings &settings)
{
    PrintSettings print = readPrintGroup(settings);
    print.headerConfirmed = true;
    return platform::writeGroup(settings, printGroup(), printRows, print);
}

} // namespace praxo::prescriptions
