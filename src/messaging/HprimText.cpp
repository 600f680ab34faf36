// Building the HPRIM message text line by line.
#include "HprimText.h"

#include "platform/FrenchFormat.h"
#include "platform/TextLines.h"

namespace praxo::messaging {

QString PatientInfo::birthDate() const
{
    return jour + QLatin1Char('/') + mois + QLatin1Char('/') + annee;
}

QString PatientInfo::addressLine(int index) const
{
    // value() gives an empty string past the last line, so a one-line address yields an empty
    // second line.
    return platform::textLines(adresse).value(index);
}

QString memoText(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

QString appendedMemoText(const QString &memo, const QStringList &lines)
{
    return memoText(platform::textLines(memo) + lines);
}

QString crlfText(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QString hprimDate(const QDate &today)
{
    // Index 6 is where the year starts in a ten-character date, so the two removed characters are
    // the century's digits.
    return platform::shortDate(today).remove(6, 2);
}

QString hprimAddressLine(const QString &address)
{
    QString line = QStringLiteral(".          ");
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at >= 0)
        line += address.left(at).toUpper();
    return line;
}

QStringList hprimLines(const HprimInput &in)
{
    const PatientInfo &p = in.patient;
    // The order and the empty strings fix each value's position among these 17 lines; the memo's
    // second address line appears twice, sixth and sixteenth.
    QStringList lines{
        QString(),
        p.nom,
        p.prenom,
        p.addressLine(0),
        QString(),
        p.addressLine(1),
        p.birthDate(),
        p.ss,
        QString(),
        hprimDate(in.today),
        hprimAddressLine(in.senderAddress),
        hprimAddressLine(in.recipientAddress),
        QString(),
        in.expediteur + QStringLiteral("- Généraliste"),
        QString(),
        p.addressLine(1),
        QString(),
    };
    // Splitting the pasted text into lines is what keeps "****FIN****" on a line of its own.
    lines += platform::textLines(in.pasted);
    // The two end markers always close the message, even when nothing was pasted.
    lines << QStringLiteral("****FIN****") << QStringLiteral("****FIN FICHIER****");
    return lines;
}

} // namespace praxo::messaging
