// Reads the "Praxo 32" key into Settings at start-up and writes each group back when its dialog closes.
#pragma once

#include "Settings.h"

#include <QColor>
#include <QList>
#include <QString>

class QSettings;

namespace praxo::shell {

class SettingsStore
{
public:
    // `file` is the INI file standing for the per-user key; `clefsFolder` the folder whose presence
    // allows encryption ("clefs" beside the program's data).
    SettingsStore(QString file, QString clefsFolder);

    // The default place: "Praxo 32.ini"-style INI "praxo32.conf" in the settings folder.
    static QString defaultFile();

    Settings load() const;
    void writeHeader(const HeaderSettings &header) const;
    void writeMargins(const MarginSettings &margins) const;
    void writeMessaging(const MessagingSettings &messaging) const;
    void writeAccessPassword(const QString &letters) const;

    const QString &file() const { return m_file; }

private:
    QString m_file;
    QString m_clefsFolder;
};

// The header and margins groups, value by value in their designed order, into the group "Praxo 32" of the
// given settings; false when the settings file could not be written.
bool writeHeaderGroup(QSettings &settings, const HeaderSettings &header);
bool writeMarginsGroup(QSettings &settings, const MarginSettings &margins);

// The colour file "ocula.ini": one decimal colour a line, red in the lowest byte.
// Lines that are missing or not whole numbers come back as invalid colours (the reader keeps its own).
QList<QColor> readColourFile(const QString &path, int lines);
QString colourFilePath();

} // namespace praxo::shell
