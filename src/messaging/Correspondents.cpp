// Loading, sorting and rewriting the correspondents file.
#include "Correspondents.h"

#include "HprimText.h"
#include "encoding/Win1252.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "platform/TextLines.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace praxo::messaging {
namespace {

// Each correspondent takes four consecutive lines of the file, in the order fileContent writes
// them: name, address, specialty, e-mail.
constexpr int kGroupLines = 4;

bool nameBefore(const Correspondent &a, const Correspondent &b)
{
    // Built once, on the first call; French rules without case make "dupont" and "Dupont" equal,
    // so equal names keep their order.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.nom, b.nom) < 0;
}

// A file carried over from the Windows program is in its code page; ours are UTF-8.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Any UTF-8 error makes the whole file be decoded again as Windows-1252 instead of keeping the
    // partly decoded text.
    return utf8.hasError() ? encoding::fromWin1252(bytes) : text;
}

// A line break typed into a field would shift every following group of the file.
QString oneLine(const QString &field)
{
    QString out = field;
    // CR LF is replaced first so a Windows line break becomes one blank, not two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

} // namespace

CorrespondentBook::CorrespondentBook(QString filePath) : m_file(std::move(filePath)) {}

QString CorrespondentBook::defaultFile()
{
    return platform::practiceFile(QStringLiteral("hprim.ini"));
}

QString CorrespondentBook::load()
{
    m_rows.clear();
    QFile file(m_file);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Le fichier des correspondants « %1 » ne peut pas être lu: %2")
            .arg(QDir::toNativeSeparators(m_file), platform::fileErrorText(file));
    }
    const QStringList lines = platform::textLines(decode(file.readAll()));
    // The line count rounded down to a multiple of four: 10 lines give 8, so two correspondents
    // and 2 ignored lines.
    const qsizetype whole = lines.size() - lines.size() % kGroupLines;
    for (qsizetype i = 0; i < whole; i += kGroupLines)
        m_rows.append({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
    // A stable sort keeps equal names in file order, the same place add would put a new one.
    std::stable_sort(m_rows.begin(), m_rows.end(), nameBefore);

    const qsizetype ignored = lines.size() - whole;
    if (ignored == 0)
        return {};
    const QString what = ignored == 1 ? QStringLiteral("sa dernière ligne ne forme")
                                      : QStringLiteral("ses %1 dernières lignes ne forment").arg(ignored);
    return QStringLiteral("La fin du fichier des correspondants « %1 » a été ignorée: %2 pas un "
                          "correspondant complet (quatre lignes par correspondant).")
        .arg(QDir::toNativeSeparators(m_file), what);
}

QByteArray CorrespondentBook::fileContent(const QList<Correspondent> &rows)
{
    QStringList lines;
    for (const Correspondent &c : rows)
        lines << oneLine(c.nom) << oneLine(c.adresse) << oneLine(c.specialite) << oneLine(c.email);
    return crlfText(lines).toUtf8();
}

QString CorrespondentBook::save() const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(fileContent(m_rows));
        if (file.commit())
            return {};
    }
    return QStringLiteral("Le fichier des correspondants « %1 » n'a pas pu être enregistré: %2")
        .arg(QDir::toNativeSeparators(m_file), platform::fileErrorText(file));
}

qsizetype CorrespondentBook::add(const Correspondent &typed)
{
    // Line breaks are flattened first, so the row kept in the list is exactly what its four file
    // lines will hold.
    const Correspondent row{oneLine(typed.nom), oneLine(typed.adresse), oneLine(typed.specialite),
                            oneLine(typed.email)};
    // upper_bound returns the first row whose name sorts after the new one, which puts it after
    // every equal name; the index lets the caller select it.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, nameBefore);
    const qsizetype index = at - m_rows.begin();
    m_rows.insert(index, row);
    return index;
}

void CorrespondentBook::remove(qsizetype index)
{
    // Indices out of range, negative ones included, are ignored.
    if (index >= 0 && index < m_rows.size())
        m_rows.removeAt(index);
}

} // namespace praxo::messaging
