// Field lists, sizes and orders of the practice tables.
#include "PracticeSchema.h"

#include "data/DataError.h"

namespace praxo::patients {

using data::FieldDef;
using data::FieldType;
using data::TableDef;

namespace {

// Text fields carry their size; required defaults to false.
FieldDef text(const char16_t *name, int size, bool required = false)
{
    return {QString::fromUtf16(name), FieldType::Text, size, required};
}
// Number fields have size 0.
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

// The tables as the Paradox folder lays them out: practiceTables adds to this list, and
// paradoxTables returns it unchanged.
QList<TableDef> build()
{
    const QString link = FileNumber;
    QList<TableDef> t;
    // Three orders on the identity table: the browse order, the sort name alone, and the file
    // number.
    t << TableDef{tables::Donnees,
                  QStringLiteral("donnees.db"),
                  {text(u"NomPrénom", 101), text(u"Nom", 50, true), text(u"Prénom", 50, true),
                   number(u"N°Dossier", true), text(u"Téléphone", 15), memo(u"Adresse", 1),
                   text(u"Profession", 50), number(u"Jour"), number(u"Mois"), number(u"Année", true),
                   memo(u"Medecins spécialistes", 1), text(u"Sexe", 10), text(u"SS", 25)},
                  {browseOrder(), {QStringLiteral("NomPrénom")}, {link}},
                  {}};
    // The file-number counter: one field, no order, no link.
    t << TableDef{tables::Numero, QStringLiteral("NUMERO.DB"), {number(u"N°Dossier")}, {}, {}};
    // The per-patient tables end with the file-number link.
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
    // Among the linked tables, only the archive also has an order on the file number.
    t << TableDef{tables::Arch,
                  QStringLiteral("ARCH.DB"),
                  {number(u"N°Dossier"), text(u"Nomprénom", 100), formatted(u"Prescription", 100),
                   FieldDef{QStringLiteral("Copies"), FieldType::Short, 0, false},
                   formatted(u"Consultation", 100)},
                  {{link}},
                  link};
    t << TableDef{
        tables::Am, QStringLiteral("am.db"), {number(u"N°Dossier"), text(u"Type d'AM", 10)}, {}, link};
    // The word lists have one field each, are ordered by it, and have no link.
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

// The identity the national health identity asks for, beside the name used: the birth name and first names
// as on the identity document, the birthplace's INSEE code, how far the identity was checked and on which
// document. Not in a Paradox folder; an older practice gets them, its records "Provisoire".
void addNationalIdentity(TableDef &identity)
{
    // Appended after the Paradox fields of the identity table.
    identity.fields << text(u"Nom de naissance", 100) << text(u"Prénoms de naissance", 100)
                    << text(u"Premier prénom de naissance", 50) << text(u"Lieu de naissance", 5);
    FieldDef status = text(u"Statut de l'identité", 10);
    // Records without a value take "Provisoire".
    status.filledWith = QStringLiteral("Provisoire");
    identity.fields << status << text(u"Pièce d'identité", 20);
    // A further order, on the birth name.
    identity.orders << QStringList{fields::NomNaissance};
}

QList<TableDef> added()
{
    // No link and no journal field are set for the results table.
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
    // Several per patient too; journalled like his other records.
    const auto date = [](const char16_t *name, bool required = false) {
        return FieldDef{QString::fromUtf16(name), FieldType::Date, 0, required};
    };
    // The file number, date and act are required, ordered by file number then date, and journalled
    // by file number.
    t << TableDef{tables::Actes,
                  QStringLiteral("ACTES.DB"),
                  {number(u"N°Dossier", true), date(u"Date", true), text(u"Acte", 100, true),
                   text(u"Valences", 100), text(u"Règle", 30),
                   FieldDef{QStringLiteral("N°Dose"), FieldType::Short, 0, false}, text(u"Lot", 40),
                   date(u"Péremption"), text(u"Voie", 30), text(u"Site", 40), text(u"Fait par", 60),
                   text(u"Remarque", 255)},
                  {{FileNumber, QStringLiteral("Date")}},
                  {},
                  FileNumber};
    // Series kept as stat.DB keeps its own (date, value, date, value...), beside it rather than in it: the
    // Paradox tables keep the layout they always had.
    t << TableDef{tables::Suivi,
                  QStringLiteral("SUIVI.DB"),
                  {number(u"N°Dossier"), memo(u"Créatinine", 10), memo(u"DFG", 10), memo(u"LDL", 10),
                   memo(u"TSH", 10), memo(u"INR", 10), memo(u"PSA", 10), memo(u"Ferritine", 10)},
                  {},
                  FileNumber};
    // Only the follow-up series table gets its journal field here, after construction.
    t.last().journalField = FileNumber;
    return t;
}

} // namespace

QStringList browseOrder()
{
    // The same four fields, in the same order, as ChosenPatient and goToChosen's findKey.
    return {QStringLiteral("NomPrénom"), QStringLiteral("Nom"), QStringLiteral("Prénom"), FileNumber};
}

const QList<TableDef> &practiceTables()
{
    // Built once on the first call: the Paradox tables, the national-identity fields added to the
    // identity table, then the added tables at the end.
    static const QList<TableDef> all = [] {
        QList<TableDef> t = build();
        for (TableDef &def : t)
            if (def.name == tables::Donnees)
                addNationalIdentity(def);
        return t + added();
    }();
    return all;
}

const QList<TableDef> &paradoxTables()
{
    // Built once, without the national-identity fields or the added tables.
    static const QList<TableDef> former = build();
    return former;
}

const TableDef &practiceTable(const QString &name)
{
    // A ".db" ending in any case is dropped, and names are compared case-insensitively, so a name
    // given with that ending finds the table named without it.
    QString wanted = name;
    if (wanted.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        wanted.chop(3);
    for (const TableDef &t : practiceTables())
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    // An unknown name throws DataError instead of returning a definition.
    throw data::DataError(QStringLiteral("Table inconnue : %1").arg(name));
}

namespace {

struct Title
{
    const char16_t *file; // the table's file name; empty: any table
    const char16_t *name; // the field's; empty: the table itself
    const char16_t *title;
};

// The tables (rows without a field) and the fields whose names are not a person's words already; the first
// row that matches wins.
constexpr Title titles[] = {
    {u"donnees.db", u"", u"Identité"},
    {u"NUMERO.DB", u"", u"Numéros de dossier"},
    {u"ANTE.DB", u"", u"Antécédents et bilans"},
    {u"CONSULT.DB", u"", u"Consultation"},
    {u"TTT.DB", u"", u"Traitements et vaccinations"},
    {u"stat.DB", u"", u"Mesures et résultats"},
    {u"ARCH.DB", u"", u"Archives"},
    {u"am.db", u"", u"Assurance maladie"},
    {u"RESULTATS.DB", u"", u"Comptes rendus classés"},
    {u"ACTES.DB", u"", u"Vaccinations et dépistages faits"},
    {u"donnees.db", u"NomPrénom", u"Nom et prénom (ordre alphabétique)"},
    {u"ARCH.DB", u"Consultation", u"Consultations archivées"},
    {u"ARCH.DB", u"Prescription", u"Dernière ordonnance"},
    {u"CONSULT.DB", u"Consultation", u"Notes de consultation"},
    {u"", u"Nomprénom", u"Nom et prénom"},
    {u"", u"N°Dossier", u"N° de dossier"},
    {u"", u"Jour", u"Jour de naissance"},
    {u"", u"Mois", u"Mois de naissance"},
    {u"", u"Année", u"Année de naissance"},
    {u"", u"Medecins spécialistes", u"Médecins spécialistes"},
    {u"", u"SS", u"N° de sécurité sociale"},
    {u"", u"Antécédents chirugicaux", u"Antécédents chirurgicaux"},
    {u"", u"Traitement général", u"Traitements"},
    {u"", u"GR", u"Globules rouges"},
    {u"", u"GB", u"Globules blancs"},
    {u"", u"Hb", u"Hémoglobine"},
    {u"", u"VS", u"Vitesse de sédimentation"},
    {u"", u"Chol", u"Cholestérol"},
    {u"", u"Max", u"Tension maximale"},
    {u"", u"Min", u"Tension minimale"},
    {u"", u"Début grossesse", u"Début de grossesse"},
    {u"", u"Clearance", u"Clairance"},
    {u"", u"Type d'AM", u"Régime d'assurance maladie"},
    {u"", u"Lieu de naissance", u"Lieu de naissance (code INSEE)"},
    {u"", u"N°Demande", u"N° de demande"},
    {u"", u"Date prélèvement", u"Date de prélèvement"},
    {u"ACTES.DB", u"Règle", u"Règle du calendrier"},
    {u"ACTES.DB", u"Lot", u"N° de lot"},
    {u"ACTES.DB", u"N°Dose", u"N° de dose"},
};

} // namespace

QString tableTitle(const QString &fileName)
{
    // Only table rows (empty field name) count, and the file name is compared case-insensitively.
    // An unknown file returns its own name.
    for (const Title &t : titles)
        if (t.name[0] == u'\0' && fileName.compare(QString::fromUtf16(t.file), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(t.title);
    return fileName;
}

QString fieldTitle(const QString &fileName, const QString &field)
{
    // Rows for a given file come before the rows with an empty file, so the first match lets a
    // table override the general title: fieldTitle("arch.db", "Consultation") gives "Consultations
    // archivées". The field name is compared case-sensitively, so "Nomprénom" and "NomPrénom"
    // reach different rows.
    for (const Title &t : titles) {
        const QString file = QString::fromUtf16(t.file);
        if ((file.isEmpty() || fileName.compare(file, Qt::CaseInsensitive) == 0) &&
            field == QString::fromUtf16(t.name))
            return QString::fromUtf16(t.title);
    }
    // An unknown field comes back unchanged. An empty field name with a file that has a table row
    // returns that table's title.
    return field;
}

} // namespace praxo::patients
