// Shared fixtures of the drug library tests: a copy of the sample folder and an import of it.
#pragma once

#include <QByteArray>
#include <QString>

namespace druglibtest {

// Copies the sample BDPM folder into `target` (created); false when a file could not be copied.
bool copySample(const QString &target, bool withClinicalTables = true);
// Appends raw bytes to a file of a folder.
bool appendTo(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

} // namespace druglibtest
