// Watches the identity record for the two things the doctor must be told of at once: a social-security number
// posted with a wrong key or against the patient's sex (a warning, never a refusal), and a trait of a checked
// identity changed, which drops it back to "Provisoire" in the same edit (told, and journalled, when stored).
#pragma once

#include "NationalIdentity.h"

#include <QObject>
#include <optional>

namespace praxo::platform {
class Prompter;
}

namespace praxo::patients {

class PracticeTables;

class IdentityWatch : public QObject
{
    Q_OBJECT

public:
    IdentityWatch(PracticeTables &tables, platform::Prompter &prompter, QObject *parent = nullptr);

    // The doctor was told about this number already (a card import): the post says nothing more of it.
    void told(const QString &ss, const QString &sexe);

    // While the national-identity dialog writes its values, which follow their own rules.
    class Applying
    {
    public:
        explicit Applying(IdentityWatch &watch) : m_watch(watch) { ++m_watch.m_applying; }
        ~Applying() { --m_watch.m_applying; }
        Applying(const Applying &) = delete;
        Applying &operator=(const Applying &) = delete;

    private:
        IdentityWatch &m_watch;
    };

private:
    void remember();
    void afterStateChange();
    void valueChanged(const QString &field);

    PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    QString m_ss, m_sexe;       // as stored (or already told)
    NationalIdentity m_checked; // the traits the stored status speaks for
    int m_applying = 0;
    std::optional<IdentityStatus> m_droppedFrom; // a trait changed since the record was read or stored
};

} // namespace praxo::patients
