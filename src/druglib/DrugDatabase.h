// The imported drug database as the library reads it: search index and clinical tables in memory,
// product sheets and generic groups from the file.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "druglib/ActiveMoieties.h"
#include "druglib/ClinicalTables.h"

#include <optional>
#include <vector>

namespace praxo::druglib {

struct Product
{
    QString cip7;
    QString cis;
    QString name;  // the specialty's name ("dénomination")
    QString label; // the presentation
    QString cip13;
    QString key; // the name folded for search
    bool active = true;
    bool marketed = true; // active, and neither the presentation nor the specialty withdrawn from the market
    QString state;        // for a product not marketed: why, in the agency's words
};

struct InteractionFound
{
    int level = 0;
    QString newSide;   // protagonist held by the product being added
    QString otherSide; // protagonist held by the other product
    QString risk;
    QString conduct;
    const Product *other = nullptr;
    int count = 0; // interactions reaching the level, all pairs together
};

struct DuplicateFound
{
    QString substance; // as the composition of the product being added names it
    const Product *other = nullptr;
};

struct AllergyMatch
{
    QString code;   // 8 characters; "00000000" when nothing was recognised
    QString label;  // what was recognised, as our tables or the compositions write it
    QString detail; // what it stands for
};

// The product's page on the agency's public drug database site; `cis` must be a CIS code (8 digits).
QString agencyPageUrl(const QString &cis);

class DrugDatabase
{
public:
    DrugDatabase();
    ~DrugDatabase();
    DrugDatabase(const DrugDatabase &) = delete;
    DrugDatabase &operator=(const DrugDatabase &) = delete;

    // Opens read-only and loads what the checks need; false (with the reason) when the file is
    // missing, not a database, or of another layout.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_open; }
    QString name() const { return m_meta.value(QStringLiteral("name")); }
    QString meta(const QString &key) const { return m_meta.value(key); }

    // Where each clinical table in use came from, in the order of the table set; empty for a database
    // imported before the tables stated their source.
    std::vector<TableSource> clinicalSources() const;

    const Product *product(const QString &cip7) const;
    // Marketed presentations whose name starts with the folded text, then those whose name contains it; when
    // none matches, the presentations no longer marketed, in the same order.
    std::vector<const Product *> search(const QString &text, int maxResults) const;

    // The product sheet; `dosageOnly` gives the dosage section alone. Empty for an unknown product.
    QString sheetHtml(const Product &product, bool dosageOnly) const;

    struct GenericOffer
    {
        QString groupId, groupLabel;
        int ownType = 0;
        QString cis, name, cip7;
        int type = 0;
    };
    // A generic (type 1 or 4) of the product's group, other than the product itself.
    std::optional<GenericOffer> genericOf(const Product &product) const;

    // The strongest interaction between `added` and any of `others` reaching `minLevel`.
    std::optional<InteractionFound> strongestInteraction(const Product &added,
                                                         const std::vector<const Product *> &others,
                                                         int minLevel) const;
    // The product's common-name wording ("PARACÉTAMOL 1000 mg, comprimé"); empty when neither its
    // composition nor a generic group gives one.
    QString commonName(const Product &product) const;
    // The first of `others` holding an active substance of `added`, salts matched to their base; the same
    // product given twice holds it too.
    std::optional<DuplicateFound> duplicateSubstance(const Product &added,
                                                     const std::vector<const Product *> &others) const;
    // Texts of the renal, pregnancy and allergy alerts for a product; empty when none applies.
    QString renalAlert(const Product &product, double clearance) const;
    // The highest renal limit of the product, whatever the patient's clearance; empty when it has none.
    QString renalLimit(const Product &product) const;
    QString pregnancyAlert(const Product &product, int weeks) const;
    // What of the product matches the allergy codes, one text per allergy; empty when nothing does.
    QStringList allergyMatches(const Product &product, const QStringList &codes) const;
    AllergyMatch matchAllergy(const QString &line) const;

private:
    struct Agent
    {
        QString name;
        bool isClass = false;
        QStringList words;
    };
    struct Interaction
    {
        int a = 0, b = 0, level = 0;
        QString risk, conduct;
    };
    struct Limit
    {
        int agent = 0;
        double value = 0; // clearance for the kidney, first week for pregnancy
        QString note;
    };
    // The highest limit of the product's substances and classes above `clearance`; null when none is.
    const Limit *renalLimitAbove(const Product &product, double clearance) const;
    struct AllergyTerm
    {
        QString term;
        QStringList words;
        std::vector<int> targets;
    };

    // A name-sorted index of products and their folded names laid end to end, for the "contains" pass.
    struct SearchIndex
    {
        std::vector<qsizetype> entries;
        QByteArray keys;
        std::vector<qsizetype> starts;
    };
    // A brand as doctors write it in an allergy line ("Augmentin"): the words of the specialty names before
    // their dosage, and the specialties bearing it.
    struct Brand
    {
        QString name;
        QStringList words;
        QStringList cis;
    };

    bool load(QString *error);
    void buildIndex(SearchIndex &index, bool marketed);
    void searchIn(const SearchIndex &index, const QString &needle, int maxResults,
                  std::vector<const Product *> &out) const;
    void loadBrands() const;
    QStringList compositionSubstances(const QStringList &cis) const;
    const std::vector<int> &agentsOf(const QString &cis) const;
    QStringList substanceNames(const QString &cis) const;
    std::vector<ActiveMoiety> moietiesOf(const QString &cis) const;
    void loadSubstances() const;

    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    QHash<QString, QString> m_meta;
    std::vector<Product> m_products;
    QHash<QString, qsizetype> m_byCip7;
    SearchIndex m_offered;       // marketed presentations
    SearchIndex m_withdrawn;     // the others, offered only when nothing marketed matches
    std::vector<Agent> m_agents; // id = index + 1
    QHash<QString, std::vector<int>> m_cisAgents;
    std::vector<Interaction> m_interactions;
    QHash<quint64, std::vector<qsizetype>> m_interactionsByPair;
    std::vector<Limit> m_renal;
    std::vector<Limit> m_pregnancy;
    std::vector<AllergyTerm> m_allergyTerms;
    // Substance names of the compositions, read the first time an allergy needs them.
    mutable bool m_substancesLoaded = false;
    mutable QHash<qint64, QString> m_substanceByCode; // the agency's substance codes are numbers
    mutable std::vector<std::pair<qint64, QStringList>> m_substanceWords;
    mutable QHash<QString, std::vector<size_t>> m_substancesByFirstWord; // their first word, without plural
    mutable bool m_brandsLoaded = false;
    mutable std::vector<Brand> m_brands; // code "B" + index + 1
    mutable QHash<QString, std::vector<size_t>> m_brandsByFirstWord;
};

} // namespace praxo::druglib
