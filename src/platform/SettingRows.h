// Settings groups declared as rows: each value once, with its key, the member that holds it and how the file
// spells it. Reading and writing a group, and the dialogs that edit one, go through its rows.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cstddef>
#include <limits>
#include <variant>

namespace praxo::platform {

// A value the file spells in words of its own: how it is written, and how a stored text that is not empty is
// taken back.
template <typename Group> struct SpelledValue
{
    QString (*spell)(const Group &group);
    void (*take)(Group &group, const QString &stored);
};

// One value of a settings group. Its default is the member's initial value in a default-built `Group`. The
// member's type says how the value is kept: a text as it is; a whole number in decimal (one that is not a
// whole number from `minimum` to `maximum` keeps the default); a yes/no as "oui" or "non" (any other text is
// "non"); anything else through a SpelledValue. A value that is absent or empty keeps the default.
template <typename Group> struct SettingRow
{
    using Member = std::variant<QString Group::*, int Group::*, bool Group::*, SpelledValue<Group>>;

    const char16_t *key;
    Member member;
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();

    QString keyText() const { return QString::fromUtf16(key); }
};

// Whether rows [first, first + count) of `rows` all hold members of type `Value` (for the dialogs that show a
// run of rows in one kind of control; checked at compile time).
template <typename Value, typename Group, std::size_t N>
constexpr bool rowsHold(const SettingRow<Group> (&rows)[N], std::size_t first, std::size_t count)
{
    if (first + count > N)
        return false;
    for (std::size_t i = first; i < first + count; ++i)
        if (!std::holds_alternative<Value Group::*>(rows[i].member))
            return false;
    return true;
}

// The member of a row known to hold a `Value` (see rowsHold).
template <typename Value, typename Group> Value Group::*rowMember(const SettingRow<Group> &row)
{
    return std::get<Value Group::*>(row.member);
}

template <typename Group> QString spellRow(const SettingRow<Group> &row, const Group &group)
{
    struct Speller
    {
        const Group &g;
        QString operator()(QString Group::*m) const { return g.*m; }
        QString operator()(int Group::*m) const { return QString::number(g.*m); }
        QString operator()(bool Group::*m) const
        {
            return g.*m ? QStringLiteral("oui") : QStringLiteral("non");
        }
        QString operator()(const SpelledValue<Group> &s) const { return s.spell(g); }
    };
    return std::visit(Speller{group}, row.member);
}

template <typename Group> void takeRow(const SettingRow<Group> &row, const QString &stored, Group &group)
{
    if (stored.isEmpty())
        return;
    struct Taker
    {
        const SettingRow<Group> &row;
        const QString &v;
        Group &g;
        void operator()(QString Group::*m) const { g.*m = v; }
        void operator()(int Group::*m) const
        {
            bool ok = false;
            const int n = v.trimmed().toInt(&ok);
            if (ok && n >= row.minimum && n <= row.maximum)
                g.*m = n;
        }
        void operator()(bool Group::*m) const { g.*m = v == QLatin1String("oui"); }
        void operator()(const SpelledValue<Group> &s) const { s.take(g, v); }
    };
    std::visit(Taker{row, stored, group}, row.member);
}

// The rows from the current group of `settings` (under `prefix`, a group name and "/", when given) into
// `group`; nothing is created.
template <typename Group, std::size_t N>
void readRows(const QSettings &settings, const SettingRow<Group> (&rows)[N], Group &group,
              const QString &prefix = {})
{
    for (const SettingRow<Group> &row : rows)
        takeRow(row, settings.value(prefix + row.keyText()).toString(), group);
}

// The rows into the current group of `settings`, in their declared order; the caller syncs.
template <typename Group, std::size_t N>
void writeRows(QSettings &settings, const SettingRow<Group> (&rows)[N], const Group &group)
{
    for (const SettingRow<Group> &row : rows)
        settings.setValue(row.keyText(), spellRow(row, group));
}

// Writes what `settings` holds to its file; false when the file could not be written.
inline bool reachedDisk(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The group `name` (relative to the current group of `settings`), defaults where a value is missing.
template <typename Group, std::size_t N>
Group readGroup(const QSettings &settings, const QString &name, const SettingRow<Group> (&rows)[N])
{
    Group out;
    readRows(settings, rows, out, name + QLatin1Char('/'));
    return out;
}

// Every row of the group `name`, then the file written; false when it could not be.
template <typename Group, std::size_t N>
[[nodiscard]] bool writeGroup(QSettings &settings, const QString &name, const SettingRow<Group> (&rows)[N],
                              const Group &group)
{
    settings.beginGroup(name);
    writeRows(settings, rows, group);
    settings.endGroup();
    return reachedDisk(settings);
}

// The same on an INI file; a file that does not exist gives the defaults and is not created.
template <typename Group, std::size_t N>
Group loadGroupFile(const QString &file, const QString &name, const SettingRow<Group> (&rows)[N])
{
    if (!QFileInfo::exists(file))
        return Group{};
    QSettings settings(file, QSettings::IniFormat);
    return readGroup(settings, name, rows);
}

// Creates the file's folder when missing.
template <typename Group, std::size_t N>
[[nodiscard]] bool saveGroupFile(const QString &file, const QString &name, const SettingRow<Group> (&rows)[N],
                                 const Group &group)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    return writeGroup(settings, name, rows, group);
}

} // namespace praxo::platform
