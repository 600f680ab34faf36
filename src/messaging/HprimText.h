// The patient data handed to the HPRIM editor, memo lines, and the HPRIM message text.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace praxo::messaging {

// What the HPRIM button hands over about the current patient; filled from the identity record.
struct PatientInfo
{
    QString nomPrenom; // as shown in the identity panel
    // The names sent: the birth name and first birth first name once the identity is validated, else "Nom"
    // and "Prénom".
    QString nom;
    QString prenom;
    QString jour; // date of birth fields, as typed
    QString mois;
    QString annee;
    QString ss;      // social-security number
    QString adresse; // the whole address memo

    // Jour, Mois and Année joined by "/".
    QString birthDate() const;
    // A line of the address memo counted from 0; empty when the memo has fewer lines.
    QString addressLine(int index) const;
};

// The text of a multi-line box holding these lines.
QString memoText(const QStringList &lines);
// The lines of a memo with new lines added after the ones it holds.
QString appendedMemoText(const QString &memo, const QStringList &lines);
// Each line followed by CR LF, as files and mail bodies carry them.
QString crlfText(const QStringList &lines);

// Today's short date with its 7th and 8th characters taken out: 05/03/2006 gives 05/03/06.
QString hprimDate(const QDate &today);
// A full stop and ten blanks, then the address's part before its first "@" in capitals; the part is
// left out when the address has no "@".
QString hprimAddressLine(const QString &address);

struct HprimInput
{
    PatientInfo patient;
    QDate today;
    QString senderAddress; // the "Email" setting
    QString recipientAddress;
    QString expediteur; // the editor's "Exp:" line
    QString pasted;     // the clipboard's text
};

// The lines of one HPRIM message, from the empty first line to "****FIN FICHIER****".
QStringList hprimLines(const HprimInput &input);

} // namespace praxo::messaging
