// The status rules of the national identity, its traits' checks and the names printed or sent.
#include "patients/NationalIdentity.h"

#include <QTest>

using namespace praxo;
using patients::IdentityStatus;
using patients::NationalIdentity;

// These two declarations let QTest carry the status enum and the identity struct as data-table
// columns and read them back with QFETCH; without them the addColumn and QFETCH calls on these
// types do not compile.
Q_DECLARE_METATYPE(patients::IdentityStatus)
Q_DECLARE_METATYPE(patients::NationalIdentity)

namespace {

// Builds an identity with every trait and the document filled, so each data row can break exactly
// one field and see whether the check notices it; only the status varies, defaulting to validated.
NationalIdentity complete(IdentityStatus status = IdentityStatus::Validee)
{
    NationalIdentity id;
    id.birthName = u"DURAND"_qs;
    id.birthFirstNames = u"Émilie Anne"_qs;
    id.firstBirthFirstName = u"Émilie"_qs;
    id.jour = u"12"_qs;
    id.mois = u"11"_qs;
    id.annee = u"1985"_qs;
    id.sexe = u"Feminin"_qs;
    id.birthplace = u"69123"_qs;
    id.status = status;
    id.document = u"Carte d'identité"_qs;
    return id;
}

} // namespace

class NationalIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the status held before the edit with the identity as entered. The expected
    // refusal is only a prefix, so a row checks which rule fired without fixing the rest of the
    // message.
    void transitionsByHand_data()
    {
        QTest::addColumn<IdentityStatus>("from");
        QTest::addColumn<NationalIdentity>("to");
        QTest::addColumn<QString>("refusal"); // the start of the refusal; empty: allowed
        // Single-letter aliases keep the rows below on one line each.
        const auto P = IdentityStatus::Provisoire, R = IdentityStatus::Recuperee, V = IdentityStatus::Validee,
                   Q = IdentityStatus::Qualifiee;
        const QString cannotValidate = u"L'identité ne peut pas être « Validée »"_qs;
        NationalIdentity noDocument = complete();
        noDocument.document.clear();
        NationalIdentity noBirthName = complete();
        // Blank spaces must count as a missing birth name, so the check has to ignore whitespace
        // before testing for emptiness.
        noBirthName.birthName = u"  "_qs;
        NationalIdentity noDay = complete();
        noDay.jour.clear();
        NationalIdentity impossibleDate = complete();
        // Day 31 with month 11 gives a date that does not exist, so day, month and year must be
        // checked together as a calendar date rather than each field on its own.
        impossibleDate.jour = u"31"_qs;
        NationalIdentity noSex = complete();
        noSex.sexe.clear();
        NationalIdentity badPlace = complete();
        // Four characters instead of the five in the complete value must be refused, while the
        // Corsican row, which has a letter in it, must still pass, so the check cannot demand
        // digits only.
        badPlace.birthplace = u"6912"_qs;
        NationalIdentity corsica = complete();
        corsica.birthplace = u"2A004"_qs;
        NationalIdentity abroad = complete();
        abroad.birthplace = u"99134"_qs;
        NationalIdentity passport = complete();
        passport.document = u"Passeport"_qs;

        // Passport and Corsican or foreign birthplaces are accepted alongside the complete case,
        // so validation does not tie the document or the place to a single kind.
        QTest::newRow("provisional to validated, complete") << P << complete() << QString();
        QTest::newRow("Corsican birthplace") << P << corsica << QString();
        QTest::newRow("born abroad") << P << abroad << QString();
        QTest::newRow("passport") << P << passport << QString();
        QTest::newRow("validated without document") << P << noDocument << cannotValidate;
        QTest::newRow("validated without birth name") << P << noBirthName << cannotValidate;
        QTest::newRow("validated without day of birth") << P << noDay << cannotValidate;
        QTest::newRow("validated on 31/11") << P << impossibleDate << cannotValidate;
        QTest::newRow("validated without sex") << P << noSex << cannotValidate;
        QTest::newRow("validated, birthplace of four") << P << badPlace << cannotValidate;
        // Lowering a status, or keeping it, is allowed here without any refusal, and retrieved may
        // be raised to validated when the traits and document are complete.
        QTest::newRow("validated to provisional") << V << complete(P) << QString();
        QTest::newRow("validated stays validated") << V << complete(V) << QString();
        QTest::newRow("provisional stays provisional") << P << complete(P) << QString();
        QTest::newRow("retrieved to validated on a document") << R << complete(V) << QString();
        QTest::newRow("retrieved to provisional") << R << complete(P) << QString();
        QTest::newRow("retrieved kept") << R << complete(R) << QString();
        // Qualified and retrieved can never be chosen by hand, whatever the starting status; only
        // rows that keep them unchanged pass, and a qualified identity cannot be lowered by hand
        // either.
        QTest::newRow("qualified by hand") << P << complete(Q) << u"Le statut « Qualifiée » n'est jamais"_qs;
        QTest::newRow("qualified by hand from validated")
            << V << complete(Q) << u"Le statut « Qualifiée »"_qs;
        QTest::newRow("retrieved by hand") << P << complete(R) << u"Le statut « Récupérée »"_qs;
        QTest::newRow("qualified kept") << Q << complete(Q) << QString();
        QTest::newRow("qualified to provisional by hand") << Q << complete(P) << u"Une identité qualifiée"_qs;
        QTest::newRow("qualified to validated by hand") << Q << complete(V) << u"Une identité qualifiée"_qs;
    }
    // An empty expected refusal means the change must be allowed; QVERIFY2 prints the actual
    // message whenever a row fails.
    void transitionsByHand()
    {
        QFETCH(IdentityStatus, from);
        QFETCH(NationalIdentity, to);
        QFETCH(QString, refusal);
        const QString got = patients::refusalByHand(from, to);
        if (refusal.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.startsWith(refusal), qPrintable(got));
    }

    // With two things missing, the refusal must name both, so the check collects every failure
    // rather than stopping at the first one.
    void refusalNamesWhatIsMissing()
    {
        NationalIdentity id = complete();
        id.birthplace.clear();
        id.document.clear();
        const QString got = patients::refusalByHand(IdentityStatus::Provisoire, id);
        QVERIFY2(got.contains(u"Lieu de naissance"_qs), qPrintable(got));
        QVERIFY2(got.contains(u"pièce d'identité"_qs), qPrintable(got));
    }

    // The first loop pins that every status, qualified included, falls to provisional after a
    // trait edit. The second walks each of the eight trait members through a pointer-to-member and
    // appends a character, so sameTraits must compare every one of them.
    void anyTraitChangeDropsToProvisional()
    {
        for (IdentityStatus s : {IdentityStatus::Provisoire, IdentityStatus::Recuperee,
                                 IdentityStatus::Validee, IdentityStatus::Qualifiee})
            QCOMPARE(patients::statusAfterTraitChange(s), IdentityStatus::Provisoire);
        const NationalIdentity a = complete();
        for (QString NationalIdentity::*trait :
             {&NationalIdentity::birthName, &NationalIdentity::birthFirstNames,
              &NationalIdentity::firstBirthFirstName, &NationalIdentity::jour, &NationalIdentity::mois,
              &NationalIdentity::annee, &NationalIdentity::sexe, &NationalIdentity::birthplace}) {
            NationalIdentity b = a;
            b.*trait += u"X"_qs;
            QVERIFY(!a.sameTraits(b));
        }
        // Changing only the document and the status must leave the traits equal, so callers can
        // tell a real trait edit from a status or document change.
        NationalIdentity other = a;
        other.document = u"Passeport"_qs;
        other.status = IdentityStatus::Provisoire;
        QVERIFY(a.sameTraits(other)); // the status and the document are no traits
    }

    void storedStatus_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<IdentityStatus>("status");
        // Empty text, as in older records, and any unrecognised word both fall back to
        // provisional.
        QTest::newRow("none stored (older record)") << QString() << IdentityStatus::Provisoire;
        QTest::newRow("unknown word") << u"Sûre"_qs << IdentityStatus::Provisoire;
        // The stored words carry their accents, so these exact spellings are what statusFromText
        // must match.
        QTest::newRow("validated") << u"Validée"_qs << IdentityStatus::Validee;
        QTest::newRow("qualified") << u"Qualifiée"_qs << IdentityStatus::Qualifiee;
        QTest::newRow("retrieved") << u"Récupérée"_qs << IdentityStatus::Recuperee;
    }
    void storedStatus()
    {
        QFETCH(QString, stored);
        QFETCH(IdentityStatus, status);
        QCOMPARE(patients::statusFromText(stored), status);
    }

    // Validated and qualified identities print the birth name and first birth first name;
    // provisional and retrieved print the name in use that the caller passes.
    void namesToPrint_data()
    {
        QTest::addColumn<NationalIdentity>("identity");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prenom");
        NationalIdentity noFirst = complete();
        noFirst.firstBirthFirstName.clear();
        NationalIdentity noBirthName = complete();
        noBirthName.birthName.clear();
        QTest::newRow("validated: birth names") << complete() << u"DURAND"_qs << u"Émilie"_qs;
        QTest::newRow("qualified: birth names")
            << complete(IdentityStatus::Qualifiee) << u"DURAND"_qs << u"Émilie"_qs;
        QTest::newRow("provisional: name used")
            << complete(IdentityStatus::Provisoire) << u"MARTIN"_qs << u"Mimi"_qs;
        QTest::newRow("retrieved: name used")
            << complete(IdentityStatus::Recuperee) << u"MARTIN"_qs << u"Mimi"_qs;
        // When the first birth first name is empty, the first word of the birth first names list
        // stands in for it.
        QTest::newRow("first of the list when the first is empty") << noFirst << u"DURAND"_qs << u"Émilie"_qs;
        // Without a birth name, even a validated identity falls back to the name in use for both
        // the last name and the first name.
        QTest::newRow("no birth name: name used") << noBirthName << u"MARTIN"_qs << u"Mimi"_qs;
    }
    void namesToPrint()
    {
        QFETCH(NationalIdentity, identity);
        QFETCH(QString, nom);
        QFETCH(QString, prenom);
        // The name in use is passed separately because it is not a field of the identity.
        const patients::NamesToPrint names = patients::namesToPrint(u"MARTIN"_qs, u"Mimi"_qs, identity);
        QCOMPARE(names.nom, nom);
        QCOMPARE(names.prenom, prenom);
    }

    void firstOfFirstNames()
    {
        // Leading and doubled spaces are skipped, a hyphen stays inside the name, and a comma also
        // ends the first name; an empty input gives an empty result.
        QCOMPARE(patients::firstOfFirstNames(u"  Jean-Marc  Louis "_qs), u"Jean-Marc"_qs);
        QCOMPARE(patients::firstOfFirstNames(u"Marie, Anne"_qs), u"Marie"_qs);
        QCOMPARE(patients::firstOfFirstNames(QString()), QString());
    }
};

// Runs the tests without a GUI application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(NationalIdentityTest)

#include "tst_nationalidentity.moc"
