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
    // "Mot de Passe Praxo", the enciphered access password; false when it did not reach the disk.
    [[nodiscard]] bool writeAccessPassword(const QString &letters) const;

    const QString &file() const { return m_file; }

private:
    QString m_file;
    QString m_clefsFolder;
};

inline const QString MessagingPasswordKey = QString::fromUtf16(messagingPasswordKey);
inline const QString AccessPasswordKey = QString::fromUtf16(accessPasswordKey);

// The header and margins groups, value by value in their designed order, into the group "Praxo 32" of the
// given settings; false when the settings file could not be written.
[[nodiscard]] bool writeHeaderGroup(QSettings &settings, const HeaderSettings &header);
[[nodiscard]] bool writeMarginsGroup(QSettings &settings, const MarginSettings &margins);
// The messaging values but the password into the current group of `settings`; the caller syncs.
void writeMessagingTexts(QSettings &settings, const MessagingSettings &messaging);

// The colour file "ocula.ini": one decimal colour a line, red in the lowest byte.
// Lines that are missing or not whole numbers come back as invalid colours (the reader keeps its own).
QList<QColor> readColourFile(const QString &path, int lines);
QString colourFilePath();

} // namespace praxo::shell
