// The patient profile of tab "&Patient": the request block of the main program read into its fields, and the
// fields read as the numbers the drug library's profile takes.
#pragma once

#include <QString>
#include <QStringList>
#include <variant>

namespace praxo::drugdesk {

inline QString requestMarker()
{
    return QStringLiteral("->VIDALCD");
}

// The caption of the box `creatininemie` without its accelerator: it receives the clearance in ml/min.
inline QString clearanceBoxName()
{
    return QStringLiteral("Clairance (ml/min)");
}

// The texts of the tab's controls, as the doctor may also have typed them. Every value is optional: empty
// or "0" is unknown.
struct PatientFields
{
    int sex = 0; // selected item of `sexe`: 0 "M", 1 "F", -1 none
    QString age = QStringLiteral("0");
    QString height = QStringLiteral("0");
    QString weight = QStringLiteral("0");
    QString pregnancy = QStringLiteral("0");
    QString clearance = QStringLiteral("0");
    QString allergies; // the memo `allergiesconnues`, one allergy per line
};

// The text after adding each line at the end (a break first when the text does not end with one).
QString withLinesAdded(QString text, const QStringList &lines);

struct RequestReading
{
    bool found = false; // the text holds the request marker
    QString error;      // why the reading stopped; empty when every line was taken
};

// Takes the request block when `text` holds the marker anywhere (lines are counted from the text's start):
// line 1 selects the sex, lines 2 to 6 become age, height, weight, pregnancy and clearance, lines 7 and on
// are added to the allergies. A value that cannot be taken stops the reading there: what was set stays set.
RequestReading readRequestBlock(const QString &text, PatientFields &fields);

// What VDL_CreatePatient takes; 0 stands for a value not known.
struct ProfileValues
{
    QString sex; // "M" or "F"
    int age = 0;
    int height = 0;
    int weight = 0;
    int pregnancy = 0;
    float clearance = 0;
};

// The fields read as numbers, decimals after a comma or a point, age, height, weight and weeks rounded to
// whole numbers. An empty box or "0" is unknown and gives 0: the profile is made all the same, and the
// checks needing that value are not made. A text that is not a number, a negative value, or a clearance
// outside 1 to 150 ml/min gives a French message naming the first box concerned.
std::variant<ProfileValues, QString> profileValues(const PatientFields &fields);

// The non-empty lines of the allergy memo, each one allergy for the library.
QStringList allergyLines(const PatientFields &fields);

} // namespace praxo::drugdesk
