// The drug database's tables: the agency's files as read, and our clinical tables resolved to products.
#include "druglib/DrugSchema.h"

namespace praxo::druglib {

// Returns one CREATE TABLE statement per table, seventeen in all: meta first, then the tables
// holding the agency's files, then the clinical tables from agent onward. None uses IF NOT EXISTS,
// so running them against a file that already has these tables fails at the first statement.
QStringList drugSchemaTables()
{
    // No column declares REFERENCES, so SQLite does not enforce the links: cis ties every agency
    // table to specialty, and agent ids tie class_member, cis_agent, interaction, renal_limit,
    // pregnancy and allergy_target to agent. A dangling cis or agent id is stored without error,
    // and the statements can run in any order.
    return {
        QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE specialty (cis TEXT PRIMARY KEY, name TEXT NOT NULL, search_key TEXT NOT "
            "NULL, form TEXT, routes TEXT, auth_status TEXT, procedure TEXT, marketed TEXT, "
            "auth_date TEXT, bdm_status TEXT, eu_number TEXT, holders TEXT, monitoring TEXT, atc TEXT)"),
        QStringLiteral("CREATE TABLE presentation (cip7 TEXT PRIMARY KEY, cis TEXT NOT NULL, label TEXT, "
                       "status TEXT, marketing TEXT, declaration_date TEXT, cip13 TEXT, hospital TEXT, "
                       "rates TEXT, price REAL, price_text TEXT, public_price REAL, public_price_text TEXT, "
                       "fee REAL, fee_text TEXT, indications TEXT, active INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE composition (cis TEXT NOT NULL, line INTEGER NOT NULL, element TEXT, "
                       "substance_code TEXT, substance TEXT NOT NULL, dosage TEXT, reference TEXT, "
                       "nature TEXT, link TEXT)"),
        QStringLiteral("CREATE TABLE generic_group (group_id TEXT NOT NULL, label TEXT, cis TEXT NOT NULL, "
                       "type INTEGER NOT NULL, sort INTEGER NOT NULL, line INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE prescribing_condition (cis TEXT NOT NULL, line INTEGER NOT NULL, "
                       "condition TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE opinion (cis TEXT NOT NULL, kind TEXT NOT NULL, has_code TEXT, "
                       "reason TEXT, date TEXT, value TEXT, label TEXT, line INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE important_info (cis TEXT NOT NULL, start TEXT, end TEXT, text TEXT, "
                       "line INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE dosage (cis TEXT NOT NULL, line INTEGER NOT NULL, text TEXT NOT NULL)"),
        // A protagonist of our tables: a substance name or a class of substances.
        QStringLiteral("CREATE TABLE agent (id INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE class_member (class_id INTEGER NOT NULL, member_id INTEGER NOT NULL)"),
        // Every protagonist a specialty holds, its substances' classes included.
        QStringLiteral("CREATE TABLE cis_agent (cis TEXT NOT NULL, agent_id INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE interaction (id INTEGER PRIMARY KEY, agent_a INTEGER NOT NULL, "
                       "agent_b INTEGER NOT NULL, level INTEGER NOT NULL, risk TEXT NOT NULL, conduct TEXT)"),
        QStringLiteral("CREATE TABLE renal_limit (agent_id INTEGER NOT NULL, clearance REAL NOT NULL, "
                       "note TEXT)"),
        QStringLiteral("CREATE TABLE pregnancy (agent_id INTEGER NOT NULL, from_week INTEGER NOT NULL, "
                       "note TEXT)"),
        QStringLiteral("CREATE TABLE allergy_term (id INTEGER PRIMARY KEY, term TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE allergy_target (term_id INTEGER NOT NULL, agent_id INTEGER NOT NULL)"),
    };
}

// Returns the secondary indexes, kept apart from the tables; each statement names a table from
// drugSchemaTables, so these can only run once those tables exist.
QStringList drugSchemaIndexes()
{
    // Every index is on cis, plus group_id for generic_group, so lookups by specialty or generic
    // group avoid a full scan. The clinical tables and meta get no secondary index; the INTEGER
    // PRIMARY KEY of agent, interaction and allergy_term and the TEXT PRIMARY KEY of meta,
    // specialty and presentation come from their CREATE TABLE statements.
    return {
        QStringLiteral("CREATE INDEX presentation_cis ON presentation (cis)"),
        QStringLiteral("CREATE INDEX composition_cis ON composition (cis)"),
        QStringLiteral("CREATE INDEX generic_group_cis ON generic_group (cis)"),
        QStringLiteral("CREATE INDEX generic_group_id ON generic_group (group_id)"),
        QStringLiteral("CREATE INDEX prescribing_condition_cis ON prescribing_condition (cis)"),
        QStringLiteral("CREATE INDEX opinion_cis ON opinion (cis)"),
        QStringLiteral("CREATE INDEX important_info_cis ON important_info (cis)"),
        QStringLiteral("CREATE INDEX dosage_cis ON dosage (cis)"),
    };
}

} // namespace praxo::druglib
