// Reading the calendar file, and its faults named by line.
#include "VaccinationCalendar.h"

#include "platform/FrenchFormat.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace praxo::followup {

namespace {

// Expected header names, in order. The Column enum below indexes this list, so the two must stay
// in step.
const QStringList &columns()
{
    static const QStringList names{
        QStringLiteral("code"),     QStringLiteral("libelle"),    QStringLiteral("valences"),
        QStringLiteral("nature"),   QStringLiteral("sexe"),       QStringLiteral("age_debut"),
        QStringLiteral("age_fin"),  QStringLiteral("doses"),      QStringLiteral("rappel"),
        QStringLiteral("retard"),   QStringLiteral("compte_des"), QStringLiteral("apres"),
        QStringLiteral("condition")};
    return names;
}

enum Column {
    Code,
    Label,
    Valences,
    Nature,
    Sex,
    Start,
    End,
    Doses,
    Booster,
    Late,
    CountsFrom,
    After,
    Condition
};

// Ages are compared on one birth date: a month is not a fixed number of days.
const QDate referenceBirth(2000, 1, 1);

// Compares two spans by the date each reaches from the same birth date. For example, 12 mois and 1
// an reach the same day, so neither is longer. 4 semaines reaches 2000-01-29 and 1 mois reaches
// 2000-02-01, so the month is longer.
bool longer(const Span &a, const Span &b)
{
    return a.after(referenceBirth) > b.after(referenceBirth);
}

} // namespace

// Weeks are multiplied in qint64 so that a large count cannot overflow int before addDays.
QDate Span::after(const QDate &from) const
{
    switch (unit) {
    case Unit::Days:
        return from.addDays(count);
    case Unit::Weeks:
        return from.addDays(7 * qint64(count));
    case Unit::Months:
        return from.addMonths(count);
    case Unit::Years:
        return from.addYears(count);
    }
    return from;
}

// French singular for a count of 1 or less, plural above; "mois" is the same in both.
QString Span::text() const
{
    switch (unit) {
    case Unit::Days:
        return count > 1 ? QStringLiteral("%1 jours").arg(count) : QStringLiteral("%1 jour").arg(count);
    case Unit::Weeks:
        return count > 1 ? QStringLiteral("%1 semaines").arg(count) : QStringLiteral("%1 semaine").arg(count);
    case Unit::Months:
        return QStringLiteral("%1 mois").arg(count);
    case Unit::Years:
        return count > 1 ? QStringLiteral("%1 ans").arg(count) : QStringLiteral("%1 an").arg(count);
    }
    return {};
}

// Reads 1 to 3 digits, optional spaces, then a unit, ignoring case. The unit's first letter picks
// the kind: s for weeks, m for months, a for years, anything else (j, jour, jours) for days. For
// example, "2 mois" gives {2, Months} and "11ANS" gives {11, Years}.
std::optional<Span> parseSpan(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,3})\\s*(jours?|j|semaines?|sem|mois|m|ans?|a)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString unit = m.captured(2).toLower();
    Span span{m.captured(1).toInt(), Span::Unit::Days};
    if (unit.startsWith(u's'))
        span.unit = Span::Unit::Weeks;
    else if (unit.startsWith(u'm'))
        span.unit = Span::Unit::Months;
    else if (unit.startsWith(u'a'))
        span.unit = Span::Unit::Years;
    return span;
}

// The index is clamped, so a dose past the last delay reuses the last delay. parse refuses any
// rule whose retard column is empty or unreadable.
const Span &CalendarRule::lateAfterDose(int index) const
{
    return lateAfter.at(qBound(0, index, int(lateAfter.size()) - 1));
}

// Trims, lowercases and drops empty entries and repeats, keeping first-seen order: " D; d ;T"
// gives d, t.
QStringList foldValences(const QStringList &valences)
{
    QStringList folded;
    for (const QString &v : valences)
        if (const QString f = v.trimmed().toLower(); !f.isEmpty() && !folded.contains(f))
            folded << f;
    return folded;
}

QStringList splitValences(const QString &text)
{
    return foldValences(text.split(u';'));
}

// Linear lookup by exact code. The pointer points into this calendar's rule list, and is null for
// an unknown code.
const CalendarRule *VaccinationCalendar::rule(const QString &code) const
{
    for (const CalendarRule &r : m_rules)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Errors from the shipped file are discarded. If the resource cannot be opened, the calendar comes
// back empty.
VaccinationCalendar VaccinationCalendar::builtIn()
{
    QFile file(QStringLiteral(":/followup/calendrier-vaccinal.tsv"));
    QStringList errors;
    VaccinationCalendar calendar;
    // The shipped calendar is read by the tests; an empty one here only means no item would be listed.
    if (file.open(QIODevice::ReadOnly))
        calendar =
            parse(QString::fromUtf8(file.readAll()), QStringLiteral("calendrier livré avec Praxo"), &errors);
    return calendar;
}

// A missing practice file falls back silently. An unreadable or faulty file falls back with a
// warning that lists at most five errors and counts the rest: with 8 errors it shows 5 and "(3
// autres erreurs)".
VaccinationCalendar VaccinationCalendar::forPractice(const QString &practiceFolder, QString *warning)
{
    warning->clear();
    const QString path = QDir(practiceFolder).filePath(fileName());
    QFile file(path);
    if (!file.exists())
        return builtIn();
    QStringList errors;
    VaccinationCalendar own;
    if (!file.open(QIODevice::ReadOnly))
        errors << QStringLiteral("%1 : lecture impossible (%2)").arg(path, platform::fileErrorText(file));
    else
        own = parse(QString::fromUtf8(file.readAll()), path, &errors);
    if (errors.isEmpty())
        return own;
    *warning = QStringLiteral("Le calendrier du cabinet est refusé, celui livré avec Praxo le remplace :\n%1")
                   .arg(errors.mid(0, 5).join(u'\n'));
    if (errors.size() > 5)
        *warning += QStringLiteral("\n(%1 autres erreurs)").arg(errors.size() - 5);
    return builtIn();
}

VaccinationCalendar VaccinationCalendar::parse(const QString &text, const QString &fileName,
                                               QStringList *errors)
{
    // Expects, in order, the « source » line, then the header, then rule rows. Blank and '#' lines
    // are skipped anywhere.
    errors->clear();
    VaccinationCalendar calendar;
    calendar.m_source = fileName;
    const QStringList lines = text.split(u'\n');
    enum class Want { Source, Header, Rows } want = Want::Source;
    QHash<QString, int> codeLines;
    auto fail = [&](int line, const QString &what) {
        *errors << QStringLiteral("%1 ligne %2 : %3").arg(fileName, QString::number(line), what);
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // A byte-order mark is removed only at the start of the first line.
        if (i == 0 && raw.startsWith(QChar(0xFEFF)))
            raw.remove(0, 1);
        // Line numbers are 1-based and count the skipped lines too, so each message names the real
        // line of the file.
        const int number = i + 1;
        if (raw.trimmed().isEmpty() || raw.trimmed().startsWith(u'#'))
            continue;
        QStringList cells = raw.split(u'\t');
        for (QString &c : cells)
            c = c.trimmed();
        if (want == Want::Source) {
            if (cells.first().compare(u"source", Qt::CaseInsensitive) != 0) {
                fail(number,
                     QStringLiteral("la première ligne doit donner la source du calendrier : « source », "
                                    "son titre et son année, séparés par des tabulations"));
                // A fault in the source or header line ends the parse at once, since the rows
                // could not be read without them.
                return calendar;
            }
            calendar.m_title = cells.value(1);
            calendar.m_edition = cells.value(2);
            if (calendar.m_title.isEmpty() || calendar.m_edition.isEmpty()) {
                fail(number, QStringLiteral("titre ou année absent de la ligne « source »"));
                return calendar;
            }
            want = Want::Header;
            continue;
        }
        if (want == Want::Header) {
            QStringList folded;
            for (const QString &c : cells)
                folded << c.toLower();
            // Trailing empty header cells are ignored. The rest must equal columns() exactly, in
            // order, after lowercasing.
            while (!folded.isEmpty() && folded.last().isEmpty())
                folded.removeLast();
            if (folded != columns()) {
                fail(number,
                     QStringLiteral("en-tête attendu « %1 »").arg(columns().join(QStringLiteral(" | "))));
                return calendar;
            }
            want = Want::Rows;
            continue;
        }
        // Trailing empty cells past the last column are dropped. A row that still has too many
        // cells is refused, and a short row is padded with empty cells.
        while (cells.size() > columns().size() && cells.last().isEmpty())
            cells.removeLast();
        if (cells.size() > columns().size()) {
            fail(number, QStringLiteral("%1 colonnes au lieu de %2").arg(cells.size()).arg(columns().size()));
            continue;
        }
        while (cells.size() < columns().size())
            cells << QString();
        // The error count before this row decides at the end whether the row's rule is kept. Each
        // check keeps going after a fault, so one row can report several.
        const int before = int(errors->size());
        auto bad = [&](Column c, const QString &what) {
            fail(number, QStringLiteral("colonne « %1 » : %2").arg(columns().at(c), what));
        };
        // An empty cell gives no span, with an error only when the column is required. Unreadable
        // text gives an error and no span.
        auto span = [&](Column c, bool required) -> std::optional<Span> {
            if (cells.at(c).isEmpty()) {
                if (required)
                    bad(c, QStringLiteral("vide"));
                return std::nullopt;
            }
            const auto s = parseSpan(cells.at(c));
            if (!s)
                bad(c,
                    QStringLiteral("« %1 » n'est pas un âge ou un délai (exemples : « 2 mois », « 11 ans »)")
                        .arg(cells.at(c)));
            return s;
        };

        CalendarRule rule;
        rule.line = number;
        rule.code = cells.at(Code);
        // A repeated code is refused on its later line, and the message names the line where it
        // was first given.
        static const QRegularExpression codeForm(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]*$"));
        if (rule.code.isEmpty())
            bad(Code, QStringLiteral("vide"));
        else if (!codeForm.match(rule.code).hasMatch())
            bad(Code, QStringLiteral("« %1 » : lettres, chiffres et tirets seulement").arg(rule.code));
        else if (codeLines.contains(rule.code))
            bad(Code,
                QStringLiteral("« %1 » déjà donné ligne %2").arg(rule.code).arg(codeLines.value(rule.code)));
        else
            codeLines.insert(rule.code, number);
        rule.label = cells.at(Label);
        if (rule.label.isEmpty())
            bad(Label, QStringLiteral("vide"));
        rule.valences = splitValences(cells.at(Valences));
        if (rule.valences.isEmpty())
            bad(Valences, QStringLiteral("vide"));
        const QString nature = cells.at(Nature).toLower();
        // Compared after lowercasing; dépistage is accepted with or without its accent.
        if (nature == u"dépistage" || nature == u"depistage")
            rule.screening = true;
        else if (nature != u"vaccin")
            bad(Nature, QStringLiteral("« %1 » au lieu de vaccin ou dépistage").arg(cells.at(Nature)));
        const QString sex = cells.at(Sex).toLower();
        if (sex == u"f")
            rule.sex = SexRule::Women;
        else if (sex == u"m")
            rule.sex = SexRule::Men;
        else if (sex != u"tous")
            bad(Sex, QStringLiteral("« %1 » au lieu de F, M ou tous").arg(cells.at(Sex)));
        const auto start = span(Start, true);
        // A missing start age leaves a default span, but the row has already failed, so the rule
        // is dropped.
        rule.start = start.value_or(Span{});
        rule.end = span(End, false);
        // The end age must reach a strictly later date than the start age; an equal age is
        // refused.
        if (start && rule.end && !longer(*rule.end, *start))
            bad(End, QStringLiteral("l'âge de fin doit venir après l'âge de début"));

        const QString booster = cells.at(Booster).toLower();
        // « automne » marks an autumn campaign and leaves booster empty. Any other text is read as
        // a span, and a zero span is refused below.
        if (booster == u"automne")
            rule.autumn = true;
        else
            rule.booster = span(Booster, false);
        if (rule.booster && rule.booster->count == 0)
            bad(Booster, QStringLiteral("un rappel nul se répéterait sans fin"));

        // An empty doses column means one dose at the start age.
        if (cells.at(Doses).isEmpty()) {
            rule.doses << DoseTiming{rule.start, false};
        } else {
            const QStringList parts = cells.at(Doses).split(u';');
            for (int d = 0; d < parts.size(); ++d) {
                QString part = parts.at(d).trimmed();
                const bool relative = part.startsWith(u'+');
                if (relative)
                    part.remove(0, 1);
                const auto s = parseSpan(part);
                if (!s) {
                    bad(Doses, QStringLiteral("dose %1 : « %2 » n'est ni un âge ni un délai « +2 mois »")
                                   .arg(d + 1)
                                   .arg(parts.at(d).trimmed()));
                    break;
                }
                // The first dose must be an age, not "+délai".
                if (d == 0 && relative) {
                    bad(Doses, QStringLiteral("la première dose se donne à un âge, pas après une autre"));
                    break;
                }
                // Two ages in a row must strictly increase: "2 mois;4 mois;11 mois" passes, while
                // "4 mois;2 mois" fails at dose 2. An age that follows a "+délai" dose is not
                // checked.
                if (d > 0 && !relative && !longer(*s, rule.doses.last().span) &&
                    !rule.doses.last().afterPrevious) {
                    bad(Doses, QStringLiteral("dose %1 : les âges doivent aller croissant").arg(d + 1));
                    break;
                }
                rule.doses << DoseTiming{*s, relative};
            }
            // Checked after the doses loop, against however many doses were read before any fault.
            if (rule.autumn && rule.doses.size() > 1)
                bad(Doses, QStringLiteral("une campagne d'automne se fait en une dose"));
        }

        if (cells.at(Late).isEmpty()) {
            bad(Late, QStringLiteral("vide"));
        } else {
            for (const QString &part : cells.at(Late).split(u';')) {
                const auto s = parseSpan(part);
                if (!s) {
                    bad(Late, QStringLiteral("« %1 » n'est pas un délai").arg(part.trimmed()));
                    break;
                }
                rule.lateAfter << *s;
            }
            // More delays than doses is refused. Fewer is allowed, since lateAfterDose reuses the
            // last delay.
            if (rule.lateAfter.size() > rule.doses.size())
                bad(Late, QStringLiteral("%1 délais pour %2 doses")
                              .arg(rule.lateAfter.size())
                              .arg(rule.doses.size()));
        }
        // With no compte_des span, the rule counts from its start age.
        rule.countsFrom = span(CountsFrom, false).value_or(rule.start);

        // The first word is a rule code and the rest is a delay: "DTP 6 mois" gives after "DTP"
        // and a delay of 6 months. Codes are checked against the whole file once every row is
        // read.
        if (const QString after = cells.at(After); !after.isEmpty()) {
            const QStringList parts = after.split(u' ', Qt::SkipEmptyParts);
            rule.after = parts.first();
            if (parts.size() > 1) {
                rule.afterDelay = parseSpan(parts.mid(1).join(u' '));
                if (!rule.afterDelay)
                    bad(After, QStringLiteral("« %1 » : attendu « CODE » ou « CODE délai »").arg(after));
            }
        }

        if (const QString condition = cells.at(Condition); !condition.isEmpty()) {
            // Accepts ne, né, nee or née depuis, ignoring case; the date must be DD/MM/YYYY.
            static const QRegularExpression born(QStringLiteral("^n[ée]e? depuis (.+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression mark(QStringLiteral("^marque (\\S+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (const auto b = born.match(condition); b.hasMatch()) {
                const QDate date = platform::parseShortDate(b.captured(1).trimmed());
                if (date.isValid())
                    rule.bornFrom = date;
                else
                    bad(Condition, QStringLiteral("« %1 » n'est pas une date JJ/MM/AAAA").arg(b.captured(1)));
            } else if (const auto m = mark.match(condition); m.hasMatch()) {
                // The mark is kept lowercased.
                rule.mark = m.captured(1).toLower();
            } else {
                bad(Condition, QStringLiteral("« %1 » : attendu « né depuis JJ/MM/AAAA » ou « marque X »")
                                   .arg(condition));
            }
        }
        // Only a row that added no error is kept.
        if (errors->size() == before)
            calendar.m_rules << rule;
    }
    // Reached only when the file ended before its source or header line.
    if (want == Want::Source)
        *errors << QStringLiteral("%1 : fichier vide, la ligne « source » manque").arg(fileName);
    else if (want == Want::Header)
        *errors << QStringLiteral("%1 : l'en-tête des colonnes manque").arg(fileName);
    // codeLines holds every well-formed first use of a code, so a reference forward to a later row
    // passes this check.
    for (const CalendarRule &r : std::as_const(calendar.m_rules))
        if (!r.after.isEmpty() && !codeLines.contains(r.after))
            fail(r.line, QStringLiteral("colonne « apres » : règle « %1 » inconnue").arg(r.after));
    // A file with no rules and no other fault is still refused.
    if (errors->isEmpty() && calendar.m_rules.isEmpty())
        *errors << QStringLiteral("%1 : aucune règle ; un calendrier vide ne dirait plus rien de dû")
                       .arg(fileName);
    // All or nothing: any error clears every rule, while the title, edition and source name stay
    // set.
    if (!errors->isEmpty())
        calendar.m_rules.clear();
    return calendar;
}

} // namespace praxo::followup
