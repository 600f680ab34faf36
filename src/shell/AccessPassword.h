// The access-password step without its window: which flow runs, the wrong-entry count, what is stored.
#pragma once

#include <QString>

namespace praxo::shell {

class AccessPassword
{
public:
    enum class Flow { FirstStart, Normal };
    // Refused: a first-start password that could not be stored so that it opens again; the doctor
    // chooses another, and it does not count as a wrong entry.
    enum class Outcome { Accepted, Wrong, EndProgram, Refused };

    // `stored` is "Mot de Passe Praxo"; `key` is "Clef Mot de Passe".
    AccessPassword(const QString &stored, const QString &key);

    Flow flow() const { return m_flow; }
    // A stored value that no enciphering could have produced: the first-start flow lets the doctor
    // choose a new password instead of being locked out for good.
    bool storedWasUnreadable() const { return m_unreadable; }

    // First start: both boxes; normal flow: only `confirmation` counts.
    Outcome submit(const QString &first, const QString &confirmation);
    bool accepted() const { return m_accepted; }
    // After Refused: why, in French.
    QString refusal() const { return m_refusal; }
    // Why `password` cannot be stored and typed again with the same result: characters without a
    // Windows-1252 byte, or more characters than the cipher takes. Empty when it can.
    static QString refusalReason(const QString &password);
    int wrongEntries() const { return m_wrong; }

    // After an accepted first start: the letters to store, or empty when nothing is to be stored.
    QString lettersToStore() const { return m_toStore; }

private:
    Flow m_flow;
    QString m_key;
    QString m_expected;
    QString m_toStore;
    QString m_refusal;
    int m_wrong = 0;
    bool m_accepted = false;
    bool m_unreadable = false;
};

} // namespace praxo::shell
