// What each journal row says, in the doctor's words.
#include "ChangeHistory.h"

#include "patients/PracticeSchema.h"

#include <QDate>

namespace praxo::backup {
namespace {

QString actionTitle(const data::JournalEntry &e)
{
    // A filing writes notes and series as typing would: the journal's detail says it was a report.
    if (e.detail.startsWith(data::journal::labFiling()))
        return QStringLiteral("Résultats de laboratoire classés");
    if (e.action.isEmpty())
        return e.action;
    return e.action.left(1).toUpper() + e.action.mid(1);
}

QString shownValue(const QString &stored)
{
    if (stored.isEmpty())
        return QStringLiteral("(vide)");
    // Dates are stored as ISO dates.
    if (stored.size() == 10 && stored[4] == u'-')
        if (const QDate d = QDate::fromString(stored, Qt::ISODate); d.isValid())
            return d.toString(QStringLiteral("dd/MM/yyyy"));
    return stored.simplified();
}

QString sizeText(qint64 characters)
{
    if (characters < 0)
        return {};
    if (characters == 0)
        return QStringLiteral("(vide)");
    return characters == 1 ? QStringLiteral("1 caractère") : QStringLiteral("%1 caractères").arg(characters);
}

} // namespace

HistoryLine historyLine(const data::JournalEntry &e)
{
    HistoryLine line;
    line.when = e.when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    line.workstation = e.workstation;
    line.user = e.user;
    line.action = actionTitle(e);
    line.table = patients::tableTitle(e.table);
    line.field = e.field.isEmpty() ? QString() : patients::fieldTitle(e.table, e.field);
    line.detail = e.detail;
    line.hash = e.hash;
    if (e.action == data::journal::append()) {
        line.before = sizeText(e.lengthBefore);
        // Rows written before the journal kept the words say how much was added.
        line.after = !e.valueAfter.isEmpty() ? QStringLiteral("+ « %1 »").arg(e.valueAfter)
                     : e.lengthAfter >= 0 && e.lengthBefore >= 0
                         ? QStringLiteral("+ %1").arg(sizeText(e.lengthAfter - e.lengthBefore))
                         : QString();
        return line;
    }
    if (!e.valueBefore.isEmpty() || !e.valueAfter.isEmpty()) {
        line.before = e.action == data::journal::creation() ? QString() : shownValue(e.valueBefore);
        line.after = shownValue(e.valueAfter);
        return line;
    }
    // A memo, or a row from before the values were kept: its sizes.
    line.before = e.action == data::journal::creation() ? QString() : sizeText(e.lengthBefore);
    line.after = sizeText(e.lengthAfter);
    return line;
}

} // namespace praxo::backup
