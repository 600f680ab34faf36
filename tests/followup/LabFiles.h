// Result files written the way laboratories write them, for the tests of the result import.
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::test {

struct LabHeader
{
    QString code = QStringLiteral("P4521");
    QString nom = QStringLiteral("DUPONT");
    QString prenom = QStringLiteral("Marie");
    QString address1 = QStringLiteral("12 rue des Lilas");
    QString address2;
    QString town = QStringLiteral("75011 PARIS");
    QString birth = QStringLiteral("12/03/1950");
    QString ss = QStringLiteral("2500375123456 12");
    QString request = QStringLiteral("250312-0042");
    QString sampled = QStringLiteral("12/03/2025");
    QString laboratory = QStringLiteral("LAB01 LABORATOIRE DES LILAS");
    QString doctor = QStringLiteral("DRMARTIN Docteur Martin");

    QStringList lines() const
    {
        return {code, nom, prenom, address1, address2, town, birth, ss, request, sampled, laboratory, doctor};
    }
};

inline QStringList glucoseAndHaemoglobin()
{
    return {QStringLiteral("RES|Glycémie à jeun|GLY|N|1,32|g/l|0,70|1,10|H|F|7,33|mmol/l|3,89|6,10|"),
            QStringLiteral("RES|Hémoglobine|HB|N|11,2|g/dl|12,0|16,0|L|F|"),
            QStringLiteral("TEX|Contrôle conseillé dans 3 mois"),
            QStringLiteral("RES|ASAT|ASAT|N|25|UI/l|5|35||F|")};
}

// One report: the twelve header lines, its free text, its structured part when `lab` is not empty, and the
// end mark when `ended`.
inline QStringList labReport(const LabHeader &h, const QStringList &text, const QStringList &lab,
                             bool ended = true)
{
    QStringList lines = h.lines();
    lines << text;
    if (!lab.isEmpty())
        lines << QStringLiteral("****LAB****") << lab << QStringLiteral("****FINLAB****");
    if (ended)
        lines << QStringLiteral("****FIN****");
    return lines;
}

// Reports one after the other, the file's end mark, CR LF line ends.
inline QString labFile(const QList<QStringList> &reports, bool fileEnd = true)
{
    QStringList lines;
    for (const QStringList &r : reports)
        lines << r;
    if (fileEnd)
        lines << QStringLiteral("****FINFICHIER****");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

inline const QStringList &freeText()
{
    static const QStringList text{QStringLiteral("LABORATOIRE DES LILAS - Biologie médicale"), QString(),
                                  QStringLiteral("Glycémie à jeun ........ 1,32 g/l   (0,70-1,10)"),
                                  QStringLiteral("Hémoglobine ............ 11,2 g/dl  (12,0-16,0)")};
    return text;
}

} // namespace praxo::test
