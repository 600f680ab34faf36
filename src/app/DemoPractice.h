// Fills a new practice with sample word lists, drugs, patients, help pages and templates.
#pragma once

#include <QString>
#include <QTextStream>

namespace praxo::app {

// `source` holds the sample files (the repository's demo folder). Does nothing to a practice that
// already holds patients. Returns 0 on success, with a French report on `out`.
int createDemoPractice(const QString &source, const QString &databaseUrl, QTextStream &out);

} // namespace praxo::app
