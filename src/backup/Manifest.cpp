// The manifest as JSON, and the record counts compared.
#include "Manifest.h"

#include "data/Journal.h"
#include "patients/PracticeSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace praxo::backup {

// The practice tables in the order practiceTables gives, then the journal; describeCounts and
// compareCounts follow this order and ignore any other key.
QStringList countedTables()
{
    QStringList names;
    for (const auto &t : patients::practiceTables())
        names << t.name;
    names << data::journalTableName();
    return names;
}

// Example: {CONSULT: 118, donnees: 120} gives the two as "name : count" in countedTables order,
// joined by ", "; a table missing from counts is left out.
QString describeCounts(const Counts &counts)
{
    QStringList parts;
    for (const QString &t : countedTables())
        if (counts.contains(t))
            parts << QStringLiteral("%1 : %2").arg(t, QString::number(counts.value(t)));
    return parts.join(QStringLiteral(", "));
}

QString compareCounts(const Counts &expected, const Counts &found)
{
    QStringList differ;
    for (const QString &t : countedTables()) {
        const bool inExpected = expected.contains(t), inFound = found.contains(t);
        // A table absent on both sides is not a difference.
        if (!inExpected && !inFound)
            continue;
        // Example: expected 118, found 117 gives "CONSULT (118 attendus, 117 trouvés)"; a side
        // without the table shows "aucun" or "table absente".
        if (inExpected != inFound || expected.value(t) != found.value(t))
            differ << QStringLiteral("%1 (%2 attendus, %3 trouvés)")
                          .arg(t, inExpected ? QString::number(expected.value(t)) : QStringLiteral("aucun"),
                               inFound ? QString::number(found.value(t)) : QStringLiteral("table absente"));
    }
    return differ.join(QStringLiteral(", "));
}

QByteArray Manifest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("programme"), QStringLiteral("Praxo"));
    // Written in UTC with milliseconds, the form fromJson parses back.
    o.insert(QStringLiteral("date"), created.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("poste"), workstation);
    o.insert(QStringLiteral("utilisateur"), user);
    o.insert(QStringLiteral("moteur"), engine);
    o.insert(QStringLiteral("base"), source);
    // "genre" and "version_serveur" are left out when empty or zero; fromJson reads a missing one
    // back as empty or 0.
    if (!kind.isEmpty())
        o.insert(QStringLiteral("genre"), kind);
    if (serverVersion > 0)
        o.insert(QStringLiteral("version_serveur"), serverVersion);
    o.insert(QStringLiteral("taille_base"), databaseBytes);
    QJsonObject c;
    // QMap iterates by key, so counts and sizes come out sorted by table and file name.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        c.insert(it.key(), it.value());
    o.insert(QStringLiteral("comptes"), c);
    o.insert(QStringLiteral("fichiers"), QJsonArray::fromStringList(files));
    QJsonObject sizes;
    for (auto it = fileSizes.cbegin(); it != fileSizes.cend(); ++it)
        sizes.insert(it.key(), it.value());
    o.insert(QStringLiteral("tailles"), sizes);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> Manifest::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A JSON object from another program is refused before any field is read.
    if (o.value(QStringLiteral("programme")).toString() != QLatin1String("Praxo"))
        return std::nullopt;
    Manifest m;
    m.created = QDateTime::fromString(o.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    m.workstation = o.value(QStringLiteral("poste")).toString();
    m.user = o.value(QStringLiteral("utilisateur")).toString();
    m.engine = o.value(QStringLiteral("moteur")).toString();
    m.source = o.value(QStringLiteral("base")).toString();
    m.kind = o.value(QStringLiteral("genre")).toString();
    // A missing key reads as 0, so a manifest without it still loads.
    m.serverVersion = o.value(QStringLiteral("version_serveur")).toInt();
    m.databaseBytes = o.value(QStringLiteral("taille_base")).toInteger();
    const QJsonObject c = o.value(QStringLiteral("comptes")).toObject();
    // Counts are read as given, not checked against countedTables.
    for (auto it = c.begin(); it != c.end(); ++it)
        m.counts.insert(it.key(), it.value().toInteger());
    for (const QJsonValue &f : o.value(QStringLiteral("fichiers")).toArray())
        m.files << f.toString();
    const QJsonObject sizes = o.value(QStringLiteral("tailles")).toObject();
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        // The -1 default turns a missing or non-integer size into a refusal, as does a size for a
        // file the list does not name.
        const qint64 size = it.value().toInteger(-1);
        if (size < 0 || !m.files.contains(it.key()))
            return std::nullopt;
        m.fileSizes.insert(it.key(), size);
    }
    // Sizes are listed for every file or for none (a backup written before they were recorded).
    if (!m.fileSizes.isEmpty() && m.fileSizes.size() != m.files.size())
        return std::nullopt;
    // Example: a date that does not parse, a negative taille_base or engine "mysql" refuses the
    // whole manifest rather than loading part of it.
    if (m.databaseBytes < 0 || !m.created.isValid() ||
        (m.engine != QLatin1String("sqlite") && m.engine != QLatin1String("postgresql")))
        return std::nullopt;
    return m;
}

} // namespace praxo::backup
