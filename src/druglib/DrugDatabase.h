// The imported drug database as the library reads it: search index and clinical tables in memory,
// product sheets and generic groups from the file.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

struct AllergyMatch
{
    QString code;   // 8 characters; "00000000" when nothing was recognised
    QString label;  // what was recognised, as our tables or the compositions write it
    QString detail; // what it stands for
};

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

    const Product *product(const QString &cip7) const;
    // Active presentations whose name starts with the folded text, then those whose name contains it.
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
    // Texts of the renal, pregnancy and allergy alerts for a product; empty when none applies.
    QString renalAlert(const Product &product, double clearance) const;
    QString pregnancyAlert(const Product &product, int weeks) const;
    QString allergyAlert(const Product &product, const QStringList &codes) const;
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
    struct AllergyTerm
    {
        QString term;
        QStringList words;
        std::vector<int> targets;
    };

    bool load(QString *error);
    const std::vector<int> &agentsOf(const QString &cis) const;
    QStringList substanceNames(const QString &cis) const;
    void loadSubstances() const;

    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    QHash<QString, QString> m_meta;
    std::vector<Product> m_products;
    QHash<QString, qsizetype> m_byCip7;
    std::vector<qsizetype> m_index; // active products sorted by key
    QByteArray m_keys;              // the index's keys in UTF-8, one a line, for the "contains" pass
    std::vector<qsizetype> m_keyStarts;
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
};

} // namespace praxo::druglib
