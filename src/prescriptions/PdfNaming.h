// Names of the PDF files that stand in for the printer: patient, document, date, copy; never overwritten.
#pragma once

#include "PrintCommands.h"

#include <QString>

namespace praxo::prescriptions {

// A patient's name made safe as part of a file name: no folder separators, no control characters, no
// leading dot. An empty result becomes "Sans nom".
QString fileNamePart(const QString &text);

// "<patient> - <document> - <yyyy-MM-dd> - <copy>", without extension.
QString pdfBaseName(const JobInfo &job);

// Creates a new empty file "<baseName>.pdf" in the folder and returns its path; a name already taken gets
// " (2)", " (3)"... Empty, with a French message, when the folder is missing or not writable.
QString reservePdfFile(const QString &folder, const QString &baseName, QString *error);
// The same for a printed job, named by pdfBaseName.
QString reservePdfFile(const QString &folder, const JobInfo &job, QString *error);
// The file of a chart printed into the PDF folder: "<patient> - <chart title> - <yyyy-MM-dd>".
QString reserveChartPdfFile(const QString &folder, const QString &patientName, const QString &title,
                            const QDate &date, QString *error);

} // namespace praxo::prescriptions
