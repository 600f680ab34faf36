// Settings: defaults, the read order, the "clefs" rule and the group writes.
#include "SettingsStore.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace praxo::shell {
namespace {

const QString Group = QStringLiteral("Praxo 32");

// Each setting once: its key in the group, its member, its default (the member's initial value). A group's
// rows are in the order its dialog writes them.
template <typename Group, typename Value> struct Row
{
    const char16_t *key;
    Value Group::*member;
};

constexpr Row<HeaderSettings, QString> headerTexts[] = {
    {u"Identifiant", &HeaderSettings::identifiant}, {u"Diplôme", &HeaderSettings::diplome},
    {u"Sécurité", &HeaderSettings::securite},       {u"Libre 1", &HeaderSettings::libre1},
    {u"Libre 2", &HeaderSettings::libre2},          {u"Ville", &HeaderSettings::ville},
    {u"Résidence", &HeaderSettings::residence},     {u"Téléphone", &HeaderSettings::telephone},
};
constexpr Row<HeaderSettings, int> headerNumbers[] = {{u"Aga", &HeaderSettings::aga}};

constexpr Row<MarginSettings, int> marginNumbers[] = {
    {u"Marge Gauche", &MarginSettings::gauche},   {u"Marge Droite", &MarginSettings::droite},
    {u"Marge Bas", &MarginSettings::bas},         {u"Espacement", &MarginSettings::espacement},
    {u"Intervalle", &MarginSettings::intervalle},
};

// The messaging group but its password, which is stored protected, and the two values the "clefs" rule
// governs.
constexpr Row<MessagingSettings, QString> messagingTexts[] = {
    {u"Email", &MessagingSettings::email},
    {u"IdMessagerie", &MessagingSettings::idMessagerie},
    {u"Serveur", &MessagingSettings::serveur},
    {u"Port", &MessagingSettings::port},
    {u"Adresse de collecte", &MessagingSettings::adresseCollecte},
    {u"Certificat de l'autorité", &MessagingSettings::certificatAutorite},
};
constexpr Row<MessagingSettings, QString> encryptionTexts[] = {
    {u"Cryptage", &MessagingSettings::cryptage},
    {u"Apicrypt", &MessagingSettings::apicrypt},
};

QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

// An absent value and an empty value are the same: neither replaces the default.
template <typename G, std::size_t N>
void readTexts(const QSettings &s, const Row<G, QString> (&rows)[N], G &group)
{
    for (const auto &row : rows) {
        const QString v = s.value(key(row.key)).toString();
        if (!v.isEmpty())
            group.*row.member = v;
    }
}

// A stored number that is not a whole number keeps the default.
template <typename G, std::size_t N>
void readNumbers(const QSettings &s, const Row<G, int> (&rows)[N], G &group)
{
    for (const auto &row : rows) {
        bool ok = false;
        const int v = s.value(key(row.key)).toString().trimmed().toInt(&ok);
        if (ok)
            group.*row.member = v;
    }
}

template <typename G, std::size_t N>
void writeTexts(QSettings &s, const Row<G, QString> (&rows)[N], const G &group)
{
    for (const auto &row : rows)
        s.setValue(key(row.key), group.*row.member);
}

template <typename G, std::size_t N>
void writeNumbers(QSettings &s, const Row<G, int> (&rows)[N], const G &group)
{
    for (const auto &row : rows)
        s.setValue(key(row.key), QString::number(group.*row.member));
}

bool reachedDisk(QSettings &s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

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
    if (!s.childGroups().contains(Group))
        return out;
    s.beginGroup(Group);
    readTexts(s, headerTexts, out.header);
    readNumbers(s, headerNumbers, out.header);
    readNumbers(s, marginNumbers, out.margins);
    MessagingSettings &g = out.messaging;
    readTexts(s, messagingTexts, g);
    // Still protected here; messaging unprotects it.
    const QString password = s.value(MessagingPasswordKey).toString();
    if (!password.isEmpty())
        g.motDePasse = password;
    if (QFileInfo(m_clefsFolder).isDir()) {
        readTexts(s, encryptionTexts, g);
    } else {
        g.cryptage = QStringLiteral("non");
        g.apicrypt.clear();
    }
    const QString letters = s.value(AccessPasswordKey).toString();
    if (!letters.isEmpty())
        out.motDePassePraxo = letters;
    const QString clef = s.value(QStringLiteral("Clef Mot de Passe")).toString();
    if (!clef.isEmpty())
        out.clefMotDePasse = clef;
    return out;
}

bool writeHeaderGroup(QSettings &s, const HeaderSettings &h)
{
    s.beginGroup(Group);
    writeTexts(s, headerTexts, h);
    writeNumbers(s, headerNumbers, h);
    s.endGroup();
    return reachedDisk(s);
}

bool writeMarginsGroup(QSettings &s, const MarginSettings &m)
{
    s.beginGroup(Group);
    writeNumbers(s, marginNumbers, m);
    s.endGroup();
    return reachedDisk(s);
}

void writeMessagingTexts(QSettings &s, const MessagingSettings &g)
{
    writeTexts(s, messagingTexts, g);
    writeTexts(s, encryptionTexts, g);
}

bool SettingsStore::writeAccessPassword(const QString &letters) const
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    s.beginGroup(Group);
    s.setValue(AccessPasswordKey, letters);
    s.endGroup();
    return reachedDisk(s);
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
