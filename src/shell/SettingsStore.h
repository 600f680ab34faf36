// Reads the "Praxo 32" key into Settings at start-up and writes each group back when its dialog closes.
#pragma once

#include "Settings.h"

#include <QColor>
#include <QDate>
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

// A settings file the program cannot read whole (QSettings finds it malformed, it holds NUL bytes, or lines
// that are neither a [group], a key=value nor a comment) loses what it cannot read at the next write: it is
// first copied beside itself as "praxo32.ini.abîmé-YYYY-MM-DD", readable by its owner only. Returns what the
// doctor is told, in French; empty when the file is sound or a copy of it as it stands is already kept.
QString keepDamagedSettingsFile(const QString &file, const QDate &today);

// The colour file "ocula.ini": one decimal colour a line, red in the lowest byte.
// Lines that are missing or not whole numbers come back as invalid colours (the reader keeps its own).
QList<QColor> readColourFile(const QString &path, int lines);
QString colourFilePath();

} // namespace praxo::shell
