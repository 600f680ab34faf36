// The main program's settings: the in-memory copy of the "Praxo 32" key, its defaults and its group writes.
#pragma once

#include <QString>

class QSettings;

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

} // namespace praxo::shell
