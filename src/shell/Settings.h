// The main program's settings: the in-memory copy of the "Praxo 32" key, its defaults, and each value's key
// declared once in its group's rows.
#pragma once

#include "platform/SettingRows.h"

#include <QString>

namespace praxo::shell {

struct HeaderSettings
{
    QString identifiant = QStringLiteral("Docteur Jean DUPONT");
    QString diplome = QStringLiteral("Médecine Générale - Diplômé de la Faculté de Paris");
    QString securite = QStringLiteral("N° d'inscription: 75 1 00000 0");
    QString libre1 = QStringLiteral("Consultations sur rendez-vous");
    QString libre2 = QStringLiteral("Cabinet fermé le samedi après-midi");
    QString ville = QStringLiteral("75000 PARIS");
    QString residence = QStringLiteral("1, rue de la Santé");
    QString telephone = QStringLiteral("Tél: 01 00 00 00 00");
    int aga = 0; // 0 = "Oui": the approved-association notice is printed
    // The sample's numbers: their Luhn keys are right, so that the sample page scans like a real one.
    QString rpps = QStringLiteral("10000000009");
    QString assuranceMaladie = QStringLiteral("751000001");
    QString email;
};

struct MarginSettings
{
    int gauche = 150;
    int droite = 150;
    int bas = 50;
    int espacement = 100;
    int intervalle = 100;
};

struct MessagingSettings
{
    QString email;
    QString idMessagerie;
    QString motDePasse; // clear text in memory only; stored protected
    QString serveur;
    QString port;
    QString cryptage; // "oui" or anything else meaning "non"
    QString apicrypt;
    QString adresseCollecte;    // the secure-messaging service's address, where encrypted messages go
    QString certificatAutorite; // the practice's certificate authority file for its SMTP server
    bool encrypt() const { return cryptage == QLatin1String("oui"); }
};

struct Settings
{
    HeaderSettings header;
    MarginSettings margins;
    MessagingSettings messaging;
    QString motDePassePraxo;                               // enciphered access password
    QString clefMotDePasse = QStringLiteral("5813470962"); // never written by the program
};

// The group of the settings file standing for the per-user key "Praxo 32".
inline QString mainGroup()
{
    return QStringLiteral("Praxo 32");
}

// Each group's rows are in the order its dialog shows and writes them.
inline constexpr platform::SettingRow<HeaderSettings> headerRows[] = {
    {u"Identifiant", &HeaderSettings::identifiant},
    {u"Diplôme", &HeaderSettings::diplome},
    {u"Sécurité", &HeaderSettings::securite},
    {u"Libre 1", &HeaderSettings::libre1},
    {u"Libre 2", &HeaderSettings::libre2},
    {u"Ville", &HeaderSettings::ville},
    {u"Résidence", &HeaderSettings::residence},
    {u"Téléphone", &HeaderSettings::telephone},
    {u"Aga", &HeaderSettings::aga},
    {u"N° RPPS", &HeaderSettings::rpps},
    {u"N° Assurance Maladie", &HeaderSettings::assuranceMaladie},
    {u"Email En-Tête", &HeaderSettings::email},
};

inline constexpr platform::SettingRow<MarginSettings> marginRows[] = {
    {u"Marge Gauche", &MarginSettings::gauche},   {u"Marge Droite", &MarginSettings::droite},
    {u"Marge Bas", &MarginSettings::bas},         {u"Espacement", &MarginSettings::espacement},
    {u"Intervalle", &MarginSettings::intervalle},
};

// The messaging group but its password, which is stored protected, and the two values the "clefs" rule
// governs.
inline constexpr platform::SettingRow<MessagingSettings> messagingRows[] = {
    {u"Email", &MessagingSettings::email},
    {u"IdMessagerie", &MessagingSettings::idMessagerie},
    {u"Serveur", &MessagingSettings::serveur},
    {u"Port", &MessagingSettings::port},
    {u"Adresse de collecte", &MessagingSettings::adresseCollecte},
    {u"Certificat de l'autorité", &MessagingSettings::certificatAutorite},
};
inline constexpr platform::SettingRow<MessagingSettings> encryptionRows[] = {
    {u"Cryptage", &MessagingSettings::cryptage},
    {u"Apicrypt", &MessagingSettings::apicrypt},
};
inline constexpr char16_t messagingPasswordKey[] = u"Mot de Passe";

inline constexpr char16_t accessPasswordKey[] = u"Mot de Passe Praxo";
inline constexpr platform::SettingRow<Settings> accessRows[] = {
    {accessPasswordKey, &Settings::motDePassePraxo},
    {u"Clef Mot de Passe", &Settings::clefMotDePasse},
};

} // namespace praxo::shell
