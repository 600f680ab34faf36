// The backup record file, backup file names and the rotation rule.
#include "BackupHistory.h"
#include "platform/SystemWords.h"

#include <QLocale>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <unistd.h>

namespace praxo::backup {
namespace {

// The same format is used for writing and reading. It has seconds precision and no zone, so times
// read back as local time.
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A tab or line break in a free-text field would split one record into extra fields or lines, so
// each becomes a space.
QString clean(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// Writes key=value parts joined by ';' in the map's iteration order, for example a=12;b=340.
QString countsText(const Counts &counts)
{
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + QString::number(it.value());
    return parts.join(QLatin1Char(';'));
}

// Splits at the last '=' so a key containing '=' survives. Parts with no '=' or an empty key are
// dropped, and a non-numeric value becomes 0.
Counts parseCounts(const QString &text)
{
    Counts counts;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            counts.insert(part.left(eq), part.mid(eq + 1).toLongLong());
    }
    return counts;
}

const QRegularExpression &namePattern()
{
    // Group 1 is the timestamp and group 2 is the optional kind suffix of lowercase letters and
    // dashes. "praxo-2025-03-14-183005-avant-restauration.praxosav" gives "-avant-restauration".
    // The expression is built once and shared.
    static const QRegularExpression re(
        QStringLiteral("^praxo-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(-[a-z-]+)?\\.praxosav$"));
    return re;
}

} // namespace

BackupHistory::BackupHistory(QString folder) : m_folder(std::move(folder)) {}

QString BackupHistory::pathOf(const BackupRecord &record) const
{
    return m_folder + QLatin1Char('/') + record.file;
}

Result<void> BackupHistory::append(const BackupRecord &r) const
{
    QFile f(m_folder + QLatin1Char('/') + fileName());
    // The header line is written only when the file did not exist before this append created it.
    const bool fresh = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return Error{QStringLiteral("Impossible d'écrire l'historique des sauvegardes « %1 » : %2")
                         .arg(f.fileName(), platform::fileErrorText(f))};
    QString line;
    if (fresh)
        line += QStringLiteral("# Date\tFichier\tTaille\tVérifiée\tComptes\tMessage\n");
    line +=
        QStringList{r.when.toString(timeFormat), clean(r.file),
                    QString::number(r.size),     r.verified ? QStringLiteral("oui") : QStringLiteral("non"),
                    countsText(r.counts),        clean(r.message)}
            .join(QLatin1Char('\t')) +
        QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    // fsync after flush puts the line on the disk, not only in system buffers. A short write,
    // flush failure or fsync failure each report an error.
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0)
        return Error{
            QStringLiteral("Impossible d'écrire l'historique des sauvegardes « %1 ».").arg(f.fileName())};
    return {};
}

QList<BackupRecord> BackupHistory::records() const
{
    QList<BackupRecord> out;
    QFile f(m_folder + QLatin1Char('/') + fileName());
    // A missing or unreadable file gives an empty list, the same as a folder with no attempts.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = line.split(QLatin1Char('\t'));
        // Lines with fewer than six tab-separated fields, or an unreadable date, are skipped. Any
        // fields past the sixth are ignored.
        if (p.size() < 6)
            continue;
        BackupRecord r;
        r.when = QDateTime::fromString(p[0], timeFormat);
        if (!r.when.isValid())
            continue;
        r.file = p[1];
        r.size = p[2].toLongLong();
        // Anything other than exactly "oui" reads as not verified.
        r.verified = p[3] == QLatin1String("oui");
        r.counts = parseCounts(p[4]);
        r.message = p[5];
        out << r;
    }
    return out;
}

std::optional<BackupRecord> BackupHistory::lastVerified() const
{
    const QList<BackupRecord> all = records();
    std::optional<BackupRecord> best;
    for (const BackupRecord &r : all)
        if (r.verified && !r.file.isEmpty() && QFileInfo::exists(pathOf(r)) &&
            (!best || r.when >= best->when))
            best = r;
    return best;
}

QString oldBackupNotice(const BackupHistory &history, const QDateTime &now, const QDate &firstStart, int days)
{
    const QString how = QStringLiteral(
        "« Paramètres » › « Sauvegarde... » : choisissez la phrase de passe des sauvegardes (notez-la en "
        "lieu sûr) et, de préférence, un dossier sur un autre disque, puis « Sauvegarder maintenant ». "
        "Praxo propose ensuite une sauvegarde à la première fermeture de chaque jour.");
    const auto last = history.lastVerified();
    if (!last) {
        // An invalid firstStart never warns. With days 3 and a first start on the 1st, there is no
        // notice up to the 4th and a warning from the 5th.
        if (!firstStart.isValid() || firstStart.addDays(days) >= now.date())
            return {};
        return QStringLiteral(
                   "Le cabinet n'a aucune sauvegarde vérifiée, et Praxo l'ouvre sur ce poste depuis "
                   "le %1 (il y a %2 jours) : un disque perdu emporterait tous les dossiers des "
                   "patients.\n\nPour mettre les sauvegardes en place : %3")
            .arg(firstStart.toString(QStringLiteral("dd/MM/yyyy")))
            .arg(firstStart.daysTo(now.date()))
            .arg(how);
    }
    // The comparison uses full date-times: a backup on Monday at 10:00 with days 3 warns from
    // Thursday at 10:00.
    if (last->when.addDays(days) >= now)
        return {};
    return QStringLiteral(
               "La dernière sauvegarde vérifiée du cabinet date du %1, il y a %2 jours. Faites une "
               "sauvegarde dès aujourd'hui : un disque perdu emporte tous les dossiers qui n'ont pas été "
               "sauvegardés.\n\n%3\nSans fenêtre : praxo32 --backup.")
        .arg(last->when.toString(QStringLiteral("dd/MM/yyyy à HH:mm")))
        .arg(last->when.daysTo(now))
        .arg(how);
}

QString lastBackupSummary(const BackupHistory &history)
{
    const QList<BackupRecord> all = history.records();
    if (all.isEmpty())
        return QStringLiteral("Aucune sauvegarde n'a encore été faite dans ce dossier.");
    // Every attempt counts here, verified or not. On equal times max_element keeps the earliest
    // line.
    const auto newest = std::max_element(
        all.begin(), all.end(), [](const BackupRecord &a, const BackupRecord &b) { return a.when < b.when; });
    const QLocale french(QLocale::French, QLocale::France);
    const auto describe = [&](const BackupRecord &r) {
        QString text = QStringLiteral("le %1").arg(r.when.toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
        // The size is left out when it is zero, as recorded for attempts that kept no file.
        if (r.size > 0)
            text += QStringLiteral(", %1").arg(
                french.formattedDataSize(r.size, 1, QLocale::DataSizeTraditionalFormat));
        return text;
    };
    QString summary = QStringLiteral("Dernière sauvegarde : %1, ").arg(describe(*newest));
    if (newest->verified) {
        summary += QStringLiteral("vérifiée.");
        return summary;
    }
    summary += QStringLiteral("non vérifiée");
    summary +=
        newest->message.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (%1).").arg(newest->message);
    // lastVerified rereads the file and counts only backups still present, so it can differ from
    // any older verified line.
    if (const auto good = history.lastVerified())
        summary += QStringLiteral("\nDernière sauvegarde vérifiée : %1.").arg(describe(*good));
    else
        summary += QStringLiteral("\nAucune sauvegarde vérifiée n'est dans ce dossier.");
    return summary;
}

QString backupFileName(const QDateTime &when, const QString &kind)
{
    // 14 March 2025 18:30:05 with kind "avant-restauration" gives
    // praxo-2025-03-14-183005-avant-restauration.praxosav. The kind must be lowercase letters and
    // dashes for namePattern to match the name again.
    return QStringLiteral("praxo-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           (kind.isEmpty() ? QString() : QLatin1Char('-') + kind) + QStringLiteral(".praxosav");
}

std::optional<QDateTime> backupFileTime(const QString &fileName)
{
    const auto m = namePattern().match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only digit counts. An impossible date such as month 13 fails here and
    // gives nullopt.
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

bool isRotatedBackupName(const QString &fileName)
{
    const auto m = namePattern().match(fileName);
    // Only names without a kind suffix count as rotated; names with a suffix and names outside the
    // pattern never do.
    return m.hasMatch() && m.captured(2).isEmpty();
}

QStringList backupsToRemove(const QList<QDateTime> &taken, const QStringList &files, int days, int weeks,
                            int months)
{
    // taken and files are parallel lists, indexed alike. A missing file entry comes out as an
    // empty string from value().
    QList<int> order(taken.size());
    std::iota(order.begin(), order.end(), 0);
    // Newest first: the first backup met in a period is the one that period keeps.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return taken[a] > taken[b]; });
    QSet<int> keep;
    // Walking newest first, each backup whose period is not yet seen is kept, until `periods`
    // distinct periods are reached. All three passes add to one keep set, so a backup can be kept
    // for its day and its week at once.
    auto keepNewestPer = [&](int periods, auto periodOf) {
        QSet<qint64> seen;
        for (int i : order) {
            const qint64 period = periodOf(taken[i].date());
            if (seen.contains(period))
                continue;
            // With days 7 and backups on ten distinct days, the seven newest days keep one each
            // and the loop stops at the eighth. A count of 0 keeps nothing.
            if (seen.size() >= periods)
                break;
            seen.insert(period);
            keep.insert(i);
        }
    };
    keepNewestPer(days, [](const QDate &d) { return d.toJulianDay(); });
    keepNewestPer(weeks, [](const QDate &d) {
        int year = 0;
        // weekNumber gives the ISO week and its year, so 31 December 2024 falls in week 1 of 2025
        // and its key is 202501.
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    // March 2025 gives the key 202503.
    keepNewestPer(months, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); });
    QStringList remove;
    // Every index kept by no pass is removed. With days, weeks and months all 0, every file is
    // returned.
    for (int i = 0; i < taken.size(); ++i)
        if (!keep.contains(i))
            remove << files.value(i);
    return remove;
}

} // namespace praxo::backup
