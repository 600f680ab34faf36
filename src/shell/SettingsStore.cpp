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

// An absent value and an empty value are the same: neither replaces the default.
void readText(const QSettings &s, const QString &name, QString &target)
{
    const QString v = s.value(name).toString();
    if (!v.isEmpty()) target = v;
}

// A stored number that is not a whole number keeps the default.
void readNumber(const QSettings &s, const QString &name, int &target)
{
    bool ok = false;
    const int v = s.value(name).toString().trimmed().toInt(&ok);
    if (ok) target = v;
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
    if (!QFileInfo::exists(m_file)) return out;
    QSettings s(m_file, QSettings::IniFormat);
    if (!s.childGroups().contains(Group)) return out;
    s.beginGroup(Group);
    HeaderSettings &h = out.header;
    readText(s, QStringLiteral("Identifiant"), h.identifiant);
    readText(s, QStringLiteral("Diplôme"), h.diplome);
    readText(s, QStringLiteral("Sécurité"), h.securite);
    readText(s, QStringLiteral("Libre 1"), h.libre1);
    readText(s, QStringLiteral("Libre 2"), h.libre2);
    readText(s, QStringLiteral("Ville"), h.ville);
    readText(s, QStringLiteral("Résidence"), h.residence);
    readText(s, QStringLiteral("Téléphone"), h.telephone);
    MarginSettings &m = out.margins;
    readNumber(s, QStringLiteral("Marge Gauche"), m.gauche);
    readNumber(s, QStringLiteral("Marge Droite"), m.droite);
    readNumber(s, QStringLiteral("Marge Bas"), m.bas);
    readNumber(s, QStringLiteral("Espacement"), m.espacement);
    readNumber(s, QStringLiteral("Intervalle"), m.intervalle);
    readNumber(s, QStringLiteral("Aga"), h.aga);
    MessagingSettings &g = out.messaging;
    readText(s, QStringLiteral("Email"), g.email);
    readText(s, QStringLiteral("IdMessagerie"), g.idMessagerie);
    readText(s, QStringLiteral("Mot de Passe"), g.motDePasse); // still protected here; messaging unprotects
    readText(s, QStringLiteral("Serveur"), g.serveur);
    readText(s, QStringLiteral("Port"), g.port);
    readText(s, QStringLiteral("Adresse de collecte"), g.adresseCollecte);
    readText(s, QStringLiteral("Certificat de l'autorité"), g.certificatAutorite);
    if (QFileInfo(m_clefsFolder).isDir()) {
        readText(s, QStringLiteral("Cryptage"), g.cryptage);
        readText(s, QStringLiteral("Apicrypt"), g.apicrypt);
    } else {
        g.cryptage = QStringLiteral("non");
        g.apicrypt.clear();
    }
    readText(s, QStringLiteral("Mot de Passe Praxo"), out.motDePassePraxo);
    readText(s, QStringLiteral("Clef Mot de Passe"), out.clefMotDePasse);
    return out;
}

namespace {

// Opens the key for a group write, creating the file and the group when missing.
template <typename Fn> void writeGroup(const QString &file, Fn &&fn)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(Group);
    fn(s);
    s.endGroup();
    s.sync();
}

} // namespace

bool writeHeaderGroup(QSettings &s, const HeaderSettings &h)
{
    s.beginGroup(Group);
    s.setValue(QStringLiteral("Identifiant"), h.identifiant);
    s.setValue(QStringLiteral("Diplôme"), h.diplome);
    s.setValue(QStringLiteral("Sécurité"), h.securite);
    s.setValue(QStringLiteral("Libre 1"), h.libre1);
    s.setValue(QStringLiteral("Libre 2"), h.libre2);
    s.setValue(QStringLiteral("Ville"), h.ville);
    s.setValue(QStringLiteral("Résidence"), h.residence);
    s.setValue(QStringLiteral("Téléphone"), h.telephone);
    s.setValue(QStringLiteral("Aga"), QString::number(h.aga));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

bool writeMarginsGroup(QSettings &s, const MarginSettings &m)
{
    s.beginGroup(Group);
    s.setValue(QStringLiteral("Marge Gauche"), QString::number(m.gauche));
    s.setValue(QStringLiteral("Marge Droite"), QString::number(m.droite));
    s.setValue(QStringLiteral("Marge Bas"), QString::number(m.bas));
    s.setValue(QStringLiteral("Espacement"), QString::number(m.espacement));
    s.setValue(QStringLiteral("Intervalle"), QString::number(m.intervalle));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

void SettingsStore::writeHeader(const HeaderSettings &h) const
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    writeHeaderGroup(s, h);
}

void SettingsStore::writeMargins(const MarginSettings &m) const
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    writeMarginsGroup(s, m);
}

void SettingsStore::writeMessaging(const MessagingSettings &g) const
{
    // The password arrives here already in its protected form.
    writeGroup(m_file, [&](QSettings &s) {
        s.setValue(QStringLiteral("IdMessagerie"), g.idMessagerie);
        s.setValue(QStringLiteral("Mot de Passe"), g.motDePasse);
        s.setValue(QStringLiteral("Serveur"), g.serveur);
        s.setValue(QStringLiteral("Port"), g.port);
        s.setValue(QStringLiteral("Cryptage"), g.cryptage);
        s.setValue(QStringLiteral("Apicrypt"), g.apicrypt);
        s.setValue(QStringLiteral("Email"), g.email);
        s.setValue(QStringLiteral("Adresse de collecte"), g.adresseCollecte);
        s.setValue(QStringLiteral("Certificat de l'autorité"), g.certificatAutorite);
    });
}

void SettingsStore::writeAccessPassword(const QString &letters) const
{
    writeGroup(m_file, [&](QSettings &s) { s.setValue(QStringLiteral("Mot de Passe Praxo"), letters); });
}

QString colourFilePath()
{
    return platform::settingsFolder() + QStringLiteral("/ocula.ini");
}

QList<QColor> readColourFile(const QString &path, int lines)
{
    QList<QColor> out(lines);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    for (int i = 0; i < lines && !in.atEnd(); ++i) {
        bool ok = false;
        const qlonglong v = in.readLine().trimmed().toLongLong(&ok);
        if (!ok || v < 0 || v > 0xFFFFFF) continue;
        out[i] = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    return out;
}

} // namespace praxo::shell
