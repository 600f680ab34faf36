// A generated practice for benchmarks: patients with twenty years of notes, at any scale.
#pragma once

#include <QString>
#include <functional>

namespace praxo::data {
class Database;
}

namespace praxo::bench {

struct PracticeScale
{
    int patients = 100000;
    qint64 memoBytes = qint64(2) << 30; // about 2 GB of notes over all the patients, as twenty years make
    int years = 20;
    unsigned seed = 20260101;
    // Patient n° 1 has this many characters of notes of the day, and as many archived.
    qint64 firstPatientNotes = 1 << 20;
};

struct GeneratedPractice
{
    int patients = 0;
    qint64 memoBytes = 0;
};

// Fills an empty practice (schema created here) with identities (with their sort keys), one record per
// patient in each per-patient table, consultation notes and archives dated over `years` years whose total is
// about `memoBytes` (median file about 8 KB, one in a hundred above 500 KB), and measurement series. Rows go
// in by plain SQL in large transactions, as an import would: the journal is left empty. `progress` gets the
// patients done.
GeneratedPractice generatePractice(data::Database &db, const PracticeScale &scale,
                                   const std::function<void(int)> &progress = {});

// "--patients N --memo-mb M" read from the arguments, defaults kept for those not given.
PracticeScale scaleFromArguments(const QStringList &arguments, PracticeScale defaults = {});

// The database "praxo_bench_<patients>" on the server `serverUrl` names, created on first use, so that the
// server's own databases stay untouched; its URL.
QString postgresBenchUrl(const QString &serverUrl, int patients);

} // namespace praxo::bench
