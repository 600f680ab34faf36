// The print settings of the prescriptions tab: the PDF folder and the confirmed header.
#pragma once

#include <QString>

class QSettings;

namespace praxo::prescriptions {

// The PDF folder of the group "Impression": when set, print jobs become PDF files in that folder. The
// writes say whether the settings file was written.
QString readPdfFolder(QSettings &settings);
bool writePdfFolder(QSettings &settings, const QString &folder);

// Whether the doctor has confirmed the header lines that print, so that sample lines kept on purpose are not
// questioned again.
bool readHeaderConfirmed(QSettings &settings);
bool writeHeaderConfirmed(QSettings &settings);

} // namespace praxo::prescriptions
