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

// Keeps both paths as given. Neither is checked here: load() and writeAccessPassword() look at
// them each time they run.
SettingsStore::SettingsStore(QString file, QString clefsFolder)
    : m_file(std::move(file)), m_clefsFolder(std::move(clefsFolder))
{
}

QString SettingsStore::defaultFile()
{
    // Builds the path only. The "Praxo" folder is created by the first write, not here.
    return platform::settingsFolder() + QStringLiteral("/Praxo/praxo32.ini");
}

Settings SettingsStore::load() const
{
    Settings out;
    // A fresh Settings starts with encryption values, so they are emptied. When the file or its
    // group is missing, encrypt() is then false rather than taken from a built-in value.
    out.messaging.cryptage.clear();
    out.messaging.apicrypt.clear();
    if (!QFileInfo::exists(m_file))
        return out;
    QSettings s(m_file, QSettings::IniFormat);
    // A file that has no "Praxo 32" group gives the same defaults as a missing file.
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
    // The two encryption values count only while the clefs folder exists. Without it, cryptage is
    // forced to "non" and apicrypt is emptied, whatever the file holds. For example, a file saying
    // "Cryptage=oui" on a machine with no clefs folder still gives encrypt() == false.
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

// Writes into whatever group is current and does not sync. The caller opens the group, adds the
// protected password beside these values, and syncs once.
void writeMessagingTexts(QSettings &s, const MessagingSettings &g)
{
    writeRows(s, messagingRows, g);
    writeRows(s, encryptionRows, g);
}

bool SettingsStore::writeAccessPassword(const QString &letters) const
{
    // Creates the settings folder first, so the first save on a fresh machine can create the file.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    s.beginGroup(mainGroup());
    s.setValue(AccessPasswordKey, letters);
    s.endGroup();
    return platform::reachedDisk(s);
}

namespace {

// Why QSettings would not read all of `bytes` (French), or empty.
QString settingsDamage(const QString &file, const QByteArray &bytes)
{
    // The checks run from the plainest cause to the most precise. Only the first cause found is
    // reported.
    if (bytes.contains('\0'))
        return QStringLiteral("il contient des octets nuls, comme un fichier abîmé par un arrêt brutal");
    if (QSettings(file, QSettings::IniFormat).status() == QSettings::FormatError)
        return QStringLiteral("Praxo ne peut pas le lire en entier");
    // Lines are counted from 1. For example, if the third line is a bare word, the reason reads
    // "sa ligne 3". Blank lines, comments, [groups] and any line holding '=' are accepted.
    int number = 0;
    for (const QByteArray &raw : bytes.split('\n')) {
        ++number;
        QByteArray line = raw.trimmed();
        // Only the first line can begin with the UTF-8 byte order mark, so it is stripped there
        // alone.
        if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[') ||
            line.contains('='))
            continue;
        return QStringLiteral("sa ligne %1 n'est pas un réglage lisible").arg(number);
    }
    return {};
}

} // namespace

QString keepDamagedSettingsFile(const QString &file, const QDate &today)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    in.close();
    const QString why = settingsDamage(file, bytes);
    if (why.isEmpty())
        return {};
    const QFileInfo info(file);
    const QString stem = info.fileName() + QStringLiteral(".abîmé-");
    // Said once: a copy of the file as it stands is already there.
    for (const QFileInfo &kept : info.dir().entryInfoList({stem + QLatin1Char('*')}, QDir::Files)) {
        QFile k(kept.absoluteFilePath());
        if (k.open(QIODevice::ReadOnly) && k.readAll() == bytes)
            return {};
    }
    QString copy = info.dir().filePath(stem + today.toString(Qt::ISODate));
    // The first copy is named with today's ISO date. If that name is taken, "-2", "-3" and so on
    // are appended until a free name is found.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = info.dir().filePath(stem + today.toString(Qt::ISODate) + QStringLiteral("-%1").arg(n));
    QFile out(copy);
    // NewOnly refuses a name that appeared since the check above. Every failed step, including a
    // short write, leads to the message telling the doctor to keep a copy himself.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(bytes) != bytes.size() || !out.flush())
        return QStringLiteral("Le fichier des réglages « %1 » est abîmé (%2) et n'a pas pu être copié dans "
                              "« %3 » : Praxo le réécrira en y perdant ce qu'il ne peut pas lire. Gardez-en "
                              "une copie avant de continuer.")
            .arg(file, why, copy);
    return QStringLiteral(
               "Le fichier des réglages « %1 » est abîmé (%2). Une copie en a été gardée dans "
               "« %3 » : Praxo réécrit le fichier avec les réglages qu'il a pu lire, et les autres "
               "peuvent être repris de la copie.")
        .arg(file, why, copy);
}

QString colourFilePath()
{
    return platform::settingsFolder() + QStringLiteral("/ocula.ini");
}

QList<QColor> readColourFile(const QString &path, int lines)
{
    // The list starts with `lines` invalid colours. A line that is skipped, or missing because the
    // file ends early, keeps its slot as invalid.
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
        // Red sits in the lowest byte. For example, 255 gives pure red, 65280 pure green and
        // 16711680 pure blue.
        out[i] = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    return out;
}

} // namespace praxo::shell
