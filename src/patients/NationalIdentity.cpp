// The status rules of the national identity and the traits' checks.
#include "NationalIdentity.h"

#include <QDate>
#include <QRegularExpression>

namespace praxo::patients {

namespace {

const QString Validated = QStringLiteral("Validée");

// Only Validee and Qualifiee count as checked; Recuperee does not. namesToPrint uses this to
// decide whether the birth names replace the names in use.
bool isChecked(IdentityStatus s)
{
    return s == IdentityStatus::Validee || s == IdentityStatus::Qualifiee;
}

} // namespace

QString statusText(IdentityStatus status)
{
    switch (status) {
    case IdentityStatus::Provisoire:
        return QStringLiteral("Provisoire");
    case IdentityStatus::Recuperee:
        return QStringLiteral("Récupérée");
    case IdentityStatus::Validee:
        return Validated;
    case IdentityStatus::Qualifiee:
        return QStringLiteral("Qualifiée");
    }
    // Reached only for a value outside the four enumerators, which then reads as "Provisoire".
    return QStringLiteral("Provisoire");
}

IdentityStatus statusFromText(const QString &text)
{
    // Provisoire is left out because it is the fallback. The stored text is trimmed, but the
    // comparison is otherwise exact, so "validée" or "Validee" without its accent gives
    // Provisoire.
    for (IdentityStatus s : {IdentityStatus::Recuperee, IdentityStatus::Validee, IdentityStatus::Qualifiee})
        if (text.trimmed() == statusText(s))
            return s;
    return IdentityStatus::Provisoire;
}

QList<IdentityStatus> statusesByHand()
{
    // Recuperee and Qualifiee are never offered; refusalByHand refuses them if they are asked for
    // anyway.
    return {IdentityStatus::Provisoire, IdentityStatus::Validee};
}

QStringList documentKinds()
{
    return {QStringLiteral("Carte d'identité"), QStringLiteral("Passeport"),
            QStringLiteral("Titre de séjour"), QStringLiteral("Livret de famille"),
            QStringLiteral("Acte de naissance")};
}

bool isBirthplaceCode(const QString &code)
{
    // Anchored and case-sensitive. "75056", "99123" and "2B033" match, while "2a004", "7505" and
    // "750561" do not.
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9]{5}|2[AB][0-9]{3})$"));
    return pattern.match(code).hasMatch();
}

bool NationalIdentity::sameTraits(const NationalIdentity &o) const
{
    // Only leading and trailing spaces are ignored. Case and inner spacing count, so "Marie  Anne"
    // and "Marie Anne" are different traits.
    const auto same = [](const QString &a, const QString &b) { return a.trimmed() == b.trimmed(); };
    return same(birthName, o.birthName) && same(birthFirstNames, o.birthFirstNames) &&
           same(firstBirthFirstName, o.firstBirthFirstName) && same(jour, o.jour) && same(mois, o.mois) &&
           same(annee, o.annee) && same(sexe, o.sexe) && same(birthplace, o.birthplace);
}

QString firstOfFirstNames(const QString &firstNames)
{
    // Spaces and commas both separate names: "Marie, Anne" gives "Marie", and an empty text gives
    // an empty one.
    return firstNames.simplified().section(QRegularExpression(QStringLiteral("[ ,]+")), 0, 0);
}

QStringList missingTraits(const NationalIdentity &id)
{
    QStringList missing;
    if (id.birthName.trimmed().isEmpty())
        missing << QStringLiteral("Nom de naissance");
    if (id.birthFirstNames.trimmed().isEmpty())
        missing << QStringLiteral("Prénoms de naissance");
    if (id.firstBirthFirstName.trimmed().isEmpty())
        missing << QStringLiteral("Premier prénom de naissance");
    // A non-numeric part converts to 0, which makes the date invalid, as does a date like 31/2.
    // The four-character check rejects "85", which QDate would accept as the year 85.
    const QDate birth(id.annee.toInt(), id.mois.toInt(), id.jour.toInt());
    if (!birth.isValid() || id.annee.trimmed().size() != 4)
        missing << QStringLiteral("date de naissance complète (jour, mois, année)");
    // Compared exactly with no trimming; "Féminin" with its accent does not pass.
    if (id.sexe != QLatin1String("Masculin") && id.sexe != QLatin1String("Feminin"))
        missing << QStringLiteral("Sexe");
    if (!isBirthplaceCode(id.birthplace.trimmed()))
        missing << QStringLiteral("Lieu de naissance (code INSEE à 5 caractères)");
    return missing;
}

QString refusalByHand(IdentityStatus from, const NationalIdentity &id)
{
    const IdentityStatus to = id.status;
    // Keeping the same status is allowed, Qualifiee included, except for Validee. That one is
    // checked again on each save, so a validated identity whose traits became incomplete cannot be
    // kept as validated.
    if (to == from && to != IdentityStatus::Validee)
        return {};
    switch (to) {
    case IdentityStatus::Qualifiee:
        return QStringLiteral("Le statut « Qualifiée » n'est jamais donné à la main : seul le téléservice "
                              "national peut qualifier une identité.");
    case IdentityStatus::Recuperee:
        return QStringLiteral("Le statut « Récupérée » n'est donné que par le téléservice national.");
    case IdentityStatus::Provisoire:
        if (from == IdentityStatus::Qualifiee)
            return QStringLiteral("Une identité qualifiée ne se modifie pas à la main.");
        // Going back to Provisoire is allowed from any status except Qualifiee.
        return {};
    case IdentityStatus::Validee:
        break;
    }
    if (from == IdentityStatus::Qualifiee)
        return QStringLiteral("Une identité qualifiée ne se modifie pas à la main.");
    // All reasons are gathered into one message. For example, a missing sex and no document give
    // "à remplir : Sexe ; choisissez la pièce d'identité vue".
    const QStringList missing = missingTraits(id);
    QStringList reasons;
    if (!missing.isEmpty())
        reasons << QStringLiteral("à remplir : %1").arg(missing.join(QStringLiteral(", ")));
    if (!documentKinds().contains(id.document))
        reasons << QStringLiteral("choisissez la pièce d'identité vue");
    if (reasons.isEmpty())
        return {};
    return QStringLiteral("L'identité ne peut pas être « Validée » : %1.")
        .arg(reasons.join(QStringLiteral(" ; ")));
}

// Every status drops to Provisoire; the status given is not consulted.
IdentityStatus statusAfterTraitChange(IdentityStatus)
{
    return IdentityStatus::Provisoire;
}

QString droppedToProvisionalNotice(IdentityStatus before)
{
    return QStringLiteral(
               "Un trait de l'identité (nom ou prénoms de naissance, date de naissance, sexe, lieu "
               "de naissance) a changé : l'identité, « %1 » jusqu'ici, repasse en « Provisoire ». "
               "Vérifiez-la de nouveau sur une pièce d'identité pour la valider.")
        .arg(statusText(before));
}

NamesToPrint namesToPrint(const QString &nom, const QString &prenom, const NationalIdentity &identity)
{
    // An empty first birth first name falls back to the first of the birth first names.
    const QString first = identity.firstBirthFirstName.trimmed().isEmpty()
                              ? firstOfFirstNames(identity.birthFirstNames)
                              : identity.firstBirthFirstName.trimmed();
    if (isChecked(identity.status) && !identity.birthName.trimmed().isEmpty() && !first.isEmpty())
        return {identity.birthName.trimmed(), first};
    // In the fallback, the names in use are returned as given, without trimming.
    return {nom, prenom};
}

} // namespace praxo::patients
