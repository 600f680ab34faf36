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

// The texts of the tab's controls, as the doctor may also have typed them.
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

// What VDL_CreatePatient takes.
struct ProfileValues
{
    QString sex; // "M" or "F"
    int age = 0;
    int height = 0;
    int weight = 0;
    int pregnancy = 0;
    float clearance = 0;
};

// The fields read as whole numbers and the clearance as a real number written the French way ("12,5"); the
// first field that cannot be read gives a French message naming it.
std::variant<ProfileValues, QString> profileValues(const PatientFields &fields);

// The non-empty lines of the allergy memo, each one allergy for the library.
QStringList allergyLines(const PatientFields &fields);

} // namespace praxo::drugdesk
