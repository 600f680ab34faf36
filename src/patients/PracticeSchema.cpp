// Field lists, sizes and orders of the practice tables.
#include "PracticeSchema.h"

#include "data/DataError.h"

namespace praxo::patients {

using data::FieldDef;
using data::FieldType;
using data::TableDef;

namespace {

FieldDef text(const char16_t *name, int size, bool required = false)
{
    return {QString::fromUtf16(name), FieldType::Text, size, required};
}
FieldDef number(const char16_t *name, bool required = false)
{
    return {QString::fromUtf16(name), FieldType::Number, 0, required};
}
FieldDef memo(const char16_t *name, int size)
{
    return {QString::fromUtf16(name), FieldType::Memo, size, false};
}
FieldDef formatted(const char16_t *name, int size)
{
    return {QString::fromUtf16(name), FieldType::FormattedMemo, size, false};
}

QList<TableDef> build()
{
    const QString link = FileNumber;
    QList<TableDef> t;
    t << TableDef{tables::Donnees,
                  QStringLiteral("donnees.db"),
                  {text(u"NomPrénom", 101), text(u"Nom", 50, true), text(u"Prénom", 50, true),
                   number(u"N°Dossier", true), text(u"Téléphone", 15), memo(u"Adresse", 1),
                   text(u"Profession", 50), number(u"Jour"), number(u"Mois"), number(u"Année", true),
                   memo(u"Medecins spécialistes", 1), text(u"Sexe", 10), text(u"SS", 25)},
                  {browseOrder(), {QStringLiteral("NomPrénom")}, {link}},
                  {}};
    t << TableDef{tables::Numero, QStringLiteral("NUMERO.DB"), {number(u"N°Dossier")}, {}, {}};
    t << TableDef{tables::Ante,
                  QStringLiteral("ANTE.DB"),
                  {number(u"N°Dossier"), memo(u"Antécédents médicaux", 60), memo(u"Bilans", 60),
                   memo(u"Antécédents chirugicaux", 60), memo(u"Allergies médicamenteuses", 60)},
                  {},
                  link};
    t << TableDef{tables::Consult,
                  QStringLiteral("CONSULT.DB"),
                  {number(u"N°Dossier"), text(u"Nomprénom", 100), memo(u"Consultation", 240)},
                  {},
                  link};
    t << TableDef{tables::Ttt,
                  QStringLiteral("TTT.DB"),
                  {number(u"N°Dossier"), memo(u"Traitement général", 60), memo(u"Vaccinations", 60)},
                  {},
                  link};
    t << TableDef{tables::Stat,
                  QStringLiteral("stat.DB"),
                  {number(u"N°Dossier"), memo(u"GR", 10), memo(u"GB", 10), memo(u"Hb", 10),
                   memo(u"HbA1c", 10), memo(u"VS", 10), memo(u"TP", 10), memo(u"Chol", 10),
                   memo(u"Glycémies", 10), memo(u"Taille", 10), memo(u"Poids", 10), memo(u"Max", 10),
                   memo(u"Min", 10), FieldDef{QStringLiteral("Début grossesse"), FieldType::Date, 0, false},
                   text(u"Clearance", 10)},
                  {},
                  link};
    t << TableDef{tables::Arch,
                  QStringLiteral("ARCH.DB"),
                  {number(u"N°Dossier"), text(u"Nomprénom", 100), formatted(u"Prescription", 100),
                   FieldDef{QStringLiteral("Copies"), FieldType::Short, 0, false},
                   formatted(u"Consultation", 100)},
                  {{link}},
                  link};
    t << TableDef{
        tables::Am, QStringLiteral("am.db"), {number(u"N°Dossier"), text(u"Type d'AM", 10)}, {}, link};
    t << TableDef{
        tables::MotsMed, QStringLiteral("MOTSMED.DB"), {text(u"Mots", 50)}, {{QStringLiteral("Mots")}}, {}};
    t << TableDef{
        tables::Motif, QStringLiteral("MOTIF.DB"), {text(u"Motif", 60)}, {{QStringLiteral("Motif")}}, {}};
    t << TableDef{
        tables::Examen, QStringLiteral("Examen.DB"), {text(u"Laf", 60)}, {{QStringLiteral("Laf")}}, {}};
    t << TableDef{tables::Praxo,
                  QStringLiteral("Praxo.DB"),
                  {text(u"Marque", 50), text(u"Posologie", 50), text(u"Classe", 50)},
                  {{QStringLiteral("Marque")}},
                  {}};
    // Every change to a patient's records goes into the journal: the identity table and the per-patient ones.
    for (TableDef &def : t)
        if (def.name == tables::Donnees || !def.linkField.isEmpty())
            def.journalField = link;
    return t;
}

QList<TableDef> added()
{
    QList<TableDef> t;
    // Several per patient, so not linked one to one; found by laboratory, request number and sample date.
    t << TableDef{
        tables::Resultats,
        QStringLiteral("RESULTATS.DB"),
        {text(u"Laboratoire", 100), text(u"N°Demande", 40),
         FieldDef{QStringLiteral("Date prélèvement"), FieldType::Date, 0, false}, number(u"N°Dossier"),
         text(u"Empreinte", 64), text(u"Fichier", 255), text(u"Classé le", 19)},
        {{QStringLiteral("Laboratoire"), QStringLiteral("N°Demande"), QStringLiteral("Date prélèvement")}},
        {}};
    return t;
}

} // namespace

QStringList browseOrder()
{
    return {QStringLiteral("NomPrénom"), QStringLiteral("Nom"), QStringLiteral("Prénom"), FileNumber};
}

const QList<TableDef> &practiceTables()
{
    static const QList<TableDef> all = build() + added();
    return all;
}

const QList<TableDef> &paradoxTables()
{
    static const QList<TableDef> former = build();
    return former;
}

const TableDef &practiceTable(const QString &name)
{
    QString wanted = name;
    if (wanted.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        wanted.chop(3);
    for (const TableDef &t : practiceTables())
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    throw data::DataError(QStringLiteral("Table inconnue : %1").arg(name));
}

} // namespace praxo::patients
