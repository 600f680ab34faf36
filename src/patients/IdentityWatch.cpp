// The identity record's warnings and the drop of a checked identity on a changed trait.
#include "IdentityWatch.h"

#include "CurrentPatient.h"
#include "PracticeSchema.h"
#include "PracticeTables.h"
#include "SocialSecurityNumber.h"
#include "data/Table.h"
#include "platform/Prompter.h"

#include <utility>

namespace praxo::patients {

namespace {

const QString Caption = QStringLiteral("PRAXO 2006");

bool isTrait(const QString &field)
{
    return field == fields::NomNaissance || field == fields::PrenomsNaissance ||
           field == fields::PremierPrenomNaissance || field == fields::LieuNaissance ||
           field == fields::Jour || field == fields::Mois || field == fields::Annee || field == fields::Sexe;
}

} // namespace

IdentityWatch::IdentityWatch(PracticeTables &tables, platform::Prompter &prompter, QObject *parent)
    : QObject(parent), m_tables(tables), m_prompter(prompter)
{
    data::Table &ident = m_tables.identity();
    connect(&ident, &data::Table::currentChanged, this, &IdentityWatch::remember);
    connect(&ident, &data::Table::stateChanged, this, &IdentityWatch::afterStateChange);
    connect(&ident, &data::Table::valueChanged, this, &IdentityWatch::valueChanged);
    remember();
}

void IdentityWatch::told(const QString &ss, const QString &sexe)
{
    m_ss = ss;
    m_sexe = sexe;
}

void IdentityWatch::remember()
{
    m_droppedFrom.reset();
    const data::Table &ident = m_tables.identity();
    m_ss = ident.text(fields::SS);
    m_sexe = ident.text(fields::Sexe);
    m_checked = nationalIdentityOf(ident);
}

void IdentityWatch::afterStateChange()
{
    data::Table &ident = m_tables.identity();
    if (ident.state() != data::Table::State::Browse || !ident.hasRecord())
        return;
    // Browsing again after a post holds what was stored; after a cancel, what was read: only a number or a
    // sex that changed is checked.
    const QString ss = ident.text(fields::SS), sexe = ident.text(fields::Sexe);
    const bool changed = ss != m_ss || sexe != m_sexe;
    // Told once stored, not at the keystroke that changed the trait: a box opening then would take the
    // next keys. A cancel brings the status back, and nothing is told.
    const std::optional<IdentityStatus> dropped = std::exchange(m_droppedFrom, std::nullopt);
    remember();
    if (dropped && statusFromText(ident.text(fields::StatutIdentite)) == IdentityStatus::Provisoire)
        m_prompter.notify(Caption, droppedToProvisionalNotice(*dropped), platform::Icon::Warning);
    if (!changed)
        return;
    const QStringList problems = socialSecurityProblems(ss, sexe);
    if (!problems.isEmpty())
        m_prompter.notify(Caption, socialSecurityWarning(ss, problems), platform::Icon::Warning);
}

void IdentityWatch::valueChanged(const QString &field)
{
    if (m_applying > 0 || !isTrait(field) || !m_tables.currentPatient().isOpen())
        return;
    data::Table &ident = m_tables.identity();
    const IdentityStatus status = statusFromText(ident.text(fields::StatutIdentite));
    if (status == IdentityStatus::Provisoire || nationalIdentityOf(ident).sameTraits(m_checked))
        return;
    ident.setValue(fields::StatutIdentite, statusText(statusAfterTraitChange(status)));
    ident.setValue(fields::PieceIdentite, QString());
    m_droppedFrom = status;
}

} // namespace praxo::patients
