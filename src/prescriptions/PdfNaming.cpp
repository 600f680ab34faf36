// PDF file naming.
#include "PdfNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace praxo::prescriptions {

QString fileNamePart(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        out += forbidden.contains(c) ? QLatin1Char('_') : c;
    }
    out = out.simplified();
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    // Room for the rest of the name within the usual 255-byte limit.
    if (out.size() > 100)
        out.truncate(100);
    return out.isEmpty() ? QStringLiteral("Sans nom") : out;
}

QString pdfBaseName(const JobInfo &job)
{
    const QString sep = QStringLiteral(" - ");
    return fileNamePart(job.patientName) + sep + documentKindName(job.kind) + sep +
           job.date.toString(QStringLiteral("yyyy-MM-dd")) + sep + copyKindName(job.copy);
}

QString reservePdfFile(const QString &folder, const JobInfo &job, QString *error)
{
    return reservePdfFile(folder, pdfBaseName(job), error);
}

QString reserveChartPdfFile(const QString &folder, const QString &patientName, const QString &title,
                            const QDate &date, QString *error)
{
    const QString sep = QStringLiteral(" - ");
    return reservePdfFile(folder,
                          fileNamePart(patientName) + sep + fileNamePart(title) + sep +
                              date.toString(QStringLiteral("yyyy-MM-dd")),
                          error);
}

QString reservePdfFile(const QString &folder, const QString &baseName, QString *error)
{
    const QFileInfo dir(folder);
    if (folder.isEmpty() || !dir.isDir()) {
        if (error)
            *error = QStringLiteral("Le dossier PDF « %1 » n'existe pas.").arg(folder);
        return {};
    }
    const QString base = QDir(folder).filePath(baseName);
    for (int n = 1; n < 10000; ++n) {
        const QString path =
            n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral(" (%1).pdf").arg(n);
        QFile file(path);
        // Exclusive creation: a second program printing at the same moment takes the next name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            break;
    }
    if (error)
        *error = QStringLiteral("Impossible de créer le fichier PDF dans le dossier « %1 ».").arg(folder);
    return {};
}

} // namespace praxo::prescriptions
