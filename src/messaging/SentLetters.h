// Filing a sent message's clear text in the sent-letters folder under the patient's name and the date.
#pragma once

#include "HprimText.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace praxo::messaging {

// A patient's name made fit to begin a file name in a folder it can never leave: path separators
// and control characters become "_", and so does a leading "." (which would hide the file).
QString safeFileNamePart(const QString &text);

enum class Sending { Clear, Encrypted };

// `Nom` " " `Prénom` (clear) or `NomPrénom` (encrypted), then "-en date du " day month year ".txt",
// day and month without leading zero.
QString sentLetterName(Sending kind, const PatientInfo &patient, const QDate &today);

struct FiledLetter
{
    QString path;  // the file written, when it was
    QString error; // a French message otherwise
};

// Writes the lines, CR LF ended, to a new file of `folder` named `name`. A file of that name is never
// replaced: the letter then goes to "<name> (2).txt", "(3)"..., so every letter sent stays filed.
FiledLetter fileSentLetter(const QString &folder, const QString &name, const QStringList &lines);

} // namespace praxo::messaging
