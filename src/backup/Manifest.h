// What a backup says of itself: when, where from, the record counts of its tables, its files.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::backup {

using Counts = QMap<QString, qint64>;

// The tables whose record counts a backup records and its verification compares: the twelve tables of the
// practice and the journal of changes.
QStringList countedTables();

// "donnees : 120, CONSULT : 118..." for the doctor.
QString describeCounts(const Counts &counts);
// The tables whose counts differ (or are missing from one side), named, or empty when all agree.
QString compareCounts(const Counts &expected, const Counts &found);

struct Manifest
{
    QDateTime created; // UTC
    QString workstation;
    QString user;
    QString engine; // "sqlite" or "postgresql"
    QString source; // the database, as the doctor reads it
    QString kind;   // empty, or "avant-restauration"
    int serverVersion = 0;
    qint64 databaseBytes = 0;
    Counts counts;
    QStringList files;
    // The size of each file when it was listed: no entry of the backup may be larger. Empty in backups
    // written before the sizes were recorded.
    QMap<QString, qint64> fileSizes;

    bool hasFileSizes() const { return !fileSizes.isEmpty() || files.isEmpty(); }

    QByteArray toJson() const;
    static std::optional<Manifest> fromJson(const QByteArray &json);
};

} // namespace praxo::backup
