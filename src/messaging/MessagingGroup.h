// The messaging values of the main program's settings, with the mail password kept protected.
#pragma once

#include "shell/Settings.h"

#include <QString>

class QSettings;

namespace praxo::messaging {

// Writes "IdMessagerie", "Mot de Passe", "Serveur", "Port", "Cryptage", "Apicrypt", "Email", in this
// order, then "Adresse de collecte" and "Certificat de l'autorité", into the current group of `settings`
// (the caller opens "Praxo 32"). The password is stored
// protected; when it cannot be protected the stored password is left as it was and the reason is
// returned. Empty when everything was written.
QString writeMessagingGroup(QSettings &settings, const shell::MessagingSettings &messaging);

// The same, into the group "Praxo 32" of the INI file standing for the per-user key (its folder and
// the group are created when missing); what the settings dialog's closing calls. Also says when the
// file could not be written.
QString writeMessagingGroupToFile(const QString &iniFile, const shell::MessagingSettings &messaging);

// Turns `messaging.motDePasse`, as read from the settings, into the password itself: a protected value
// is opened, any other value is a password kept in clear. A protected value that cannot be opened
// leaves the password empty and returns the reason.
QString openStoredPassword(shell::MessagingSettings &messaging);

// Reads "Mot de Passe" from the current group into `messaging.motDePasse` when it is present and not
// empty: a protected value is opened, any other value is a password kept in clear and is taken as
// it is. A protected value that cannot be opened leaves the password empty and returns the reason.
QString readMessagingPassword(const QSettings &settings, shell::MessagingSettings &messaging);

// The Apicrypt user: "Apicrypt" of the group "Ocula 20xx", read from the top of `settings` without
// creating anything. Empty when the group or the value is missing.
QString readApicryptUser(const QSettings &settings);

} // namespace praxo::messaging
