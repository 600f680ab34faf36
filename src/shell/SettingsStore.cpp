// Settings: defaults, the read order, the "clefs" rule and the group writes.
#include "SettingsStore.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace praxo::shell {

using platform::readRows;
using platform::writeRows;

SettingsStore::SettingsStore(QString file, QString clefsFolder)
    : m_file(std::move(file)), m_clefsFolder(std::move(clefsFolder))
{
}

QString SettingsStore::defaultFile()
{
    return platform::settingsFolder() + QStringLiteral("/Praxo/praxo32.ini");
}

Settings SettingsStore::load() const
{
    Settings out;
    out.messaging.cryptage.clear();
    out.messaging.apicrypt.clear();
    if (!QFileInfo::exists(m_file))
        return out;
    QSettings s(m_file, QSettings::IniFormat);
    if (!s.childGroups().contains(mainGroup()))
        return out;
    s.beginGroup(mainGroup());
    readRows(s, headerRows, out.header);
    readRows(s, marginRows, out.margins);
    MessagingSettings &g = out.messaging;
    readRows(s, messagingRows, g);
    // Still protected here; messaging unprotects it.
    const QString password = s.value(MessagingPasswordKey).toString();
    if (!password.isEmpty())
        g.motDePasse = password;
    if (QFileInfo(m_clefsFolder).isDir()) {
        readRows(s, encryptionRows, g);
    } else {
        g.cryptage = QStringLiteral("non");
        g.apicrypt.clear();
    }
    readRows(s, accessRows, out);
    return out;
}

bool writeHeaderGroup(QSettings &s, const HeaderSettings &h)
{
    return platform::writeGroup(s, mainGroup(), headerRows, h);
}

bool writeMarginsGroup(QSettings &s, const MarginSettings &m)
{
    return platform::writeGroup(s, mainGroup(), marginRows, m);
}

void writeMessagingTexts(QSettings &s, const MessagingSettings &g)
{
    writeRows(s, messagingRows, g);
    writeRows(s, encryptionRows, g);
}

bool SettingsStore::writeAccessPassword(const QString &letters) const
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    s.beginGroup(mainGroup());
    s.setValue(AccessPasswordKey, letters);
    s.endGroup();
    return platform::reachedDisk(s);
}

QString colourFilePath()
{
    return platform::settingsFolder() + QStringLiteral("/ocula.ini");
}

QList<QColor> readColourFile(const QString &path, int lines)
{
    QList<QColor> out(lines);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    for (int i = 0; i < lines && !in.atEnd(); ++i) {
        bool ok = false;
        const qlonglong v = in.readLine().trimmed().toLongLong(&ok);
        if (!ok || v < 0 || v > 0xFFFFFF)
            continue;
        out[i] = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    return out;
}

} // namespace praxo::shell
