// The product sheet: the agency's data for one product as an HTML page, with its source and date.
#include "druglib/DrugDatabase.h"

#include "druglib/BdpmReader.h"
#include "druglib/Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

namespace praxo::druglib {
namespace {

// Delegates to htmlText, which turns control characters into spaces before HTML-escaping, so every
// database value stays on one line and cannot inject markup.
QString esc(const QString &text)
{
    return htmlText(text);
}

// The agency writes line breaks as <br> inside some texts: only those survive the escaping.
QString escKeepingBreaks(const QString &text)
{
    // The pattern is matched after escaping, so it looks for the escaped form: "&lt;br&gt;",
    // "&lt;br/&gt;" and "&lt;BR /&gt;" all become a real <br>. Any other tag stays escaped. The
    // static regex is compiled once.
    static const QRegularExpression br(QStringLiteral("&lt;br\\s*/?&gt;"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = esc(text);
    out.replace(br, QStringLiteral("<br>"));
    return out;
}

// A null value means the price was not a number, so the text as the agency wrote it is shown
// instead. Otherwise the amount gets two decimals in French form with a non-breaking space before
// the euro sign, for example 3.5 gives "3,50 €".
QString euros(const QVariant &value, const QString &asWritten)
{
    if (value.isNull())
        return esc(asWritten);
    return esc(QLocale(QLocale::French, QLocale::France).toString(value.toDouble(), 'f', 2) +
               QStringLiteral("\u00A0€"));
}

// Splits a semicolon list, trims each part and drops empty ones, so "orale; ;cutanée" becomes
// "orale, cutanée"; the result is already escaped.
QString listed(const QString &semicolonList)
{
    QStringList parts;
    for (const QString &p : semicolonList.split(u';', Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    return esc(parts.join(QStringLiteral(", ")));
}

// Generic group types 0, 1, 2 and 4 get French names; any other value is shown as "type N" rather
// than hidden.
QString genericType(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("princeps (spécialité de référence)");
    case 1:
        return QStringLiteral("générique");
    case 2:
        return QStringLiteral("générique par complémentarité posologique");
    case 4:
        return QStringLiteral("générique substituable");
    default:
        return QStringLiteral("type %1").arg(type);
    }
}

// An empty value adds no row, so missing fields leave no blank line in the table. The label is
// escaped here; the value must already be HTML.
void row(QString &html, const QString &label, const QString &valueHtml)
{
    if (valueHtml.isEmpty())
        return;
    html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(esc(label), valueHtml);
}

} // namespace

QString agencyPageUrl(const QString &cis)
{
    return QStringLiteral("https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid=") + cis;
}

// One forward-only query is re-prepared for each section in turn. With dosageOnly, only the
// heading, the label line, the dosage section and the source notes are written.
QString DrugDatabase::sheetHtml(const Product &product, bool dosageOnly) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The product name fills %1 twice, as the page title and as the first heading.
    QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
            "<style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse}"
            "th,td{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}"
            "h1{font-size:12pt}h2{font-size:11pt;margin-top:12pt}.source{color:#555;font-size:"
            "9pt}</style>\n</head>\n<body>\n<h1>%1</h1>\n")
            .arg(esc(product.name));
    html += QStringLiteral("<p>%1 &#8212; CIP %2</p>\n").arg(esc(product.label), esc(product.cip7));

    if (!dosageOnly) {
        q.prepare(QStringLiteral(
            "SELECT form, routes, holders, auth_status, procedure, auth_date, marketed, bdm_status, "
            "monitoring, atc, eu_number FROM specialty WHERE cis = ?"));
        q.addBindValue(product.cis);
        html += QStringLiteral("<h2 id=\"identification\">Identification</h2>\n<table>\n");
        // When the specialty row is missing, the identification table still holds the CIS code
        // row, so it is never empty.
        if (q.exec() && q.next()) {
            row(html, QStringLiteral("Forme pharmaceutique"), esc(q.value(0).toString()));
            row(html, QStringLiteral("Voies d'administration"), listed(q.value(1).toString()));
            row(html, QStringLiteral("Titulaire(s)"), listed(q.value(2).toString()));
            row(html, QStringLiteral("Statut de l'AMM"), esc(q.value(3).toString()));
            row(html, QStringLiteral("Procédure"), esc(q.value(4).toString()));
            row(html, QStringLiteral("Date d'AMM"), esc(q.value(5).toString()));
            row(html, QStringLiteral("Commercialisation"), esc(q.value(6).toString()));
            row(html, QStringLiteral("Statut BDM"), esc(q.value(7).toString()));
            row(html, QStringLiteral("Surveillance renforcée"), esc(q.value(8).toString()));
            row(html, QStringLiteral("Code ATC"), esc(q.value(9).toString()));
            row(html, QStringLiteral("Numéro d'autorisation européenne"), esc(q.value(10).toString()));
        }
        row(html, QStringLiteral("Code CIS"), esc(product.cis));
        html += QStringLiteral("</table>\n");

        q.prepare(QStringLiteral(
            "SELECT element, substance, dosage, reference, nature FROM composition WHERE cis = ? "
            "ORDER BY line"));
        q.addBindValue(product.cis);
        html += QStringLiteral(
            "<h2 id=\"composition\">Composition</h2>\n<table>\n<tr><th>Élément</th><th>Substance</th>"
            "<th>Dosage</th><th>Référence</th><th>Nature</th></tr>\n");
        // Composition rows keep the file's line order. The natures SA and FT are spelled out, and
        // any other code is shown as stored.
        if (q.exec())
            while (q.next()) {
                const QString nature = q.value(4).toString();
                html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                            .arg(esc(q.value(0).toString()), esc(q.value(1).toString()),
                                 esc(q.value(2).toString()), esc(q.value(3).toString()),
                                 esc(nature == u"SA"   ? QStringLiteral("substance active")
                                     : nature == u"FT" ? QStringLiteral("fraction thérapeutique")
                                                       : nature));
            }
        html += QStringLiteral("</table>\n");

        // Active presentations come first, then each group is sorted by CIP7.
        q.prepare(QStringLiteral(
            "SELECT cip7, cip13, label, status, marketing, rates, price, price_text, public_price, "
            "public_price_text, fee, fee_text, hospital, indications FROM presentation WHERE cis = ? "
            "ORDER BY active DESC, cip7"));
        q.addBindValue(product.cis);
        html += QStringLiteral(
            "<h2 id=\"presentations\">Présentations</h2>\n<table>\n<tr><th>CIP7</th><th>CIP13</th>"
            "<th>Présentation</th><th>Statut</th><th>Commercialisation</th><th>Taux de "
            "remboursement</th><th>Prix</th><th>Prix public (honoraires inclus)</th><th>Honoraires "
            "de dispensation</th><th>Agrément aux collectivités</th></tr>\n");
        QStringList indications;
        if (q.exec())
            while (q.next()) {
                html +=
                    QStringLiteral(
                        "<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                        "<td>%8</td><td>%9</td><td>%10</td></tr>\n")
                        .arg(esc(q.value(0).toString()), esc(q.value(1).toString()),
                             esc(q.value(2).toString()), esc(q.value(3).toString()),
                             esc(q.value(4).toString()),
                             esc(q.value(5).toString().isEmpty() ? QStringLiteral("non remboursable")
                                                                 : q.value(5).toString()),
                             euros(q.value(6), q.value(7).toString()),
                             euros(q.value(8), q.value(9).toString()),
                             euros(q.value(10), q.value(11).toString()), esc(q.value(12).toString()));
                // Reimbursable indications are gathered per presentation and shown after the
                // table, under a heading that appears only when at least one presentation has
                // them. Only their <br> line breaks survive.
                if (!q.value(13).toString().isEmpty())
                    indications.append(
                        QStringLiteral("<p>CIP %1 : %2</p>\n")
                            .arg(esc(q.value(0).toString()), escKeepingBreaks(q.value(13).toString())));
            }
        html += QStringLiteral("</table>\n");
        if (!indications.isEmpty())
            html += QStringLiteral("<h3>Indications remboursables</h3>\n") + indications.join(QString());

        q.prepare(QStringLiteral("SELECT condition FROM prescribing_condition WHERE cis = ? ORDER BY line"));
        q.addBindValue(product.cis);
        QString conditions;
        if (q.exec())
            while (q.next())
                conditions += QStringLiteral("<li>%1</li>\n").arg(esc(q.value(0).toString()));
        html += QStringLiteral("<h2 id=\"conditions\">Conditions de prescription et de délivrance</h2>\n");
        // With no prescribing condition, a sentence says so instead of an empty list.
        html += conditions.isEmpty() ? QStringLiteral("<p>Aucune condition particulière dans la base.</p>\n")
                                     : QStringLiteral("<ul>\n%1</ul>\n").arg(conditions);

        html += QStringLiteral("<h2 id=\"generique\">Groupe générique</h2>\n");
        // Only the first generic group row for this CIS (by line) chooses the group and this
        // product's type. A second query then lists every member of that group, by type, then sort
        // order, then line.
        q.prepare(QStringLiteral(
            "SELECT group_id, label, type FROM generic_group WHERE cis = ? ORDER BY line LIMIT 1"));
        q.addBindValue(product.cis);
        if (q.exec() && q.next()) {
            const QString group = q.value(0).toString();
            html += QStringLiteral("<p>%1 &#8212; ce produit : %2</p>\n<ul>\n")
                        .arg(esc(q.value(1).toString()), esc(genericType(q.value(2).toInt())));
            QSqlQuery members(m_db);
            // The LEFT JOIN keeps members whose CIS has no specialty row; those get an empty name
            // and are shown as "CIS …, absent de la base".
            members.prepare(
                QStringLiteral("SELECT g.cis, s.name, g.type FROM generic_group g LEFT JOIN specialty s ON "
                               "s.cis = g.cis WHERE g.group_id = ? ORDER BY g.type, g.sort, g.line"));
            members.addBindValue(group);
            if (members.exec())
                while (members.next()) {
                    const QString name = members.value(1).toString();
                    html += QStringLiteral("<li>%1 (%2)</li>\n")
                                .arg(name.isEmpty() ? esc(QStringLiteral("CIS %1, absent de la base")
                                                              .arg(members.value(0).toString()))
                                                    : esc(name),
                                     esc(genericType(members.value(2).toInt())));
                }
            html += QStringLiteral("</ul>\n");
        } else {
            html += QStringLiteral("<p>Ce produit n'appartient à aucun groupe générique.</p>\n");
        }

        q.prepare(QStringLiteral("SELECT start, end, text FROM important_info WHERE cis = ? ORDER BY line"));
        q.addBindValue(product.cis);
        QString infos;
        // Both dates go through displayDate, and the whole section is left out when the product
        // has no important information.
        if (q.exec())
            while (q.next())
                infos += QStringLiteral("<li>%1 (du %2 au %3)</li>\n")
                             .arg(esc(q.value(2).toString()), esc(displayDate(q.value(0).toString())),
                                  esc(displayDate(q.value(1).toString())));
        if (!infos.isEmpty())
            html += QStringLiteral("<h2 id=\"informations\">Informations importantes</h2>\n<ul>\n%1</ul>\n")
                        .arg(infos);

        // Opinions are grouped by kind in descending order, newest first within each kind; a
        // non-empty label is added after a line break.
        q.prepare(QStringLiteral(
            "SELECT kind, value, date, reason, label FROM opinion WHERE cis = ? ORDER BY kind DESC, "
            "date DESC"));
        q.addBindValue(product.cis);
        QString opinions;
        if (q.exec())
            while (q.next())
                opinions += QStringLiteral("<li>%1 : %2 (avis du %3, %4)%5</li>\n")
                                .arg(esc(q.value(0).toString()), esc(q.value(1).toString()),
                                     esc(displayDate(q.value(2).toString())), esc(q.value(3).toString()),
                                     q.value(4).toString().isEmpty()
                                         ? QString()
                                         : QStringLiteral("<br>") + esc(q.value(4).toString()));
        if (!opinions.isEmpty())
            html += QStringLiteral("<h2 id=\"avis\">Avis de la Haute Autorité de santé</h2>\n<ul>\n%1</ul>\n")
                        .arg(opinions);
    }

    // The dosage section is written in both modes; when the table holds no text for the product, a
    // sentence says so.
    q.prepare(QStringLiteral("SELECT text FROM dosage WHERE cis = ? ORDER BY line"));
    q.addBindValue(product.cis);
    QString dosage;
    if (q.exec())
        while (q.next())
            dosage += QStringLiteral("<p>%1</p>\n").arg(esc(q.value(0).toString()));
    html += QStringLiteral("<h2 id=\"posologie\">Posologie</h2>\n");
    if (dosage.isEmpty()) {
        html += QStringLiteral("<p>Pas de texte de posologie dans la base pour ce produit.</p>\n");
    } else {
        html += dosage;
        // The source note is added only when the clinical sources include praxo-posologies.tsv. A
        // sample table is named with its edition, any other table with its title and edition.
        for (const TableSource &t : clinicalSources())
            if (t.file == u"praxo-posologies.tsv")
                html += QStringLiteral("<p class=\"source\">Texte de la table des posologies : %1.</p>\n")
                            .arg(esc(t.sample ? QStringLiteral("échantillon livré avec Praxo, ") + t.edition
                                              : t.title + QStringLiteral(", ") + t.edition));
    }
    // The agency's files hold neither: the doctor is sent to the product's page on the agency's site.
    html += QStringLiteral(
        "<p>Les fichiers de la base publique des médicaments ne contiennent ni la posologie ni "
        "les indications de ce produit (seules y figurent les indications ouvrant droit à un "
        "remboursement particulier). Lisez-les dans sa notice et son résumé des "
        "caractéristiques du produit");
    // The link to the agency's page is offered only when the product's code passes isCisCode, so
    // agencyPageUrl never gets a code that fails it.
    if (isCisCode(product.cis))
        html += QStringLiteral(
                    ", sur sa fiche de la base de données publique des médicaments : <a href=\"%1\">%1</a>")
                    .arg(agencyPageUrl(product.cis));
    html += QStringLiteral(".</p>\n");

    const std::vector<TableSource> sources = clinicalSources();
    // When no clinical source is listed, the summary stored in the database metadata under
    // clinical_tables is used instead.
    const QString tables =
        sources.empty() ? meta(QStringLiteral("clinical_tables")) : clinicalTablesSummary(sources, true);
    html +=
        QStringLiteral(
            "<hr>\n<p class=\"source\">Source : base de données publique des médicaments, Agence nationale "
            "de sécurité du médicament et des produits de santé (ANSM) &#8212; fichiers mis à jour le "
            "%1, données reprises sans modification. Posologie et alertes : %2.</p>\n</body>\n</html>\n")
            .arg(esc(meta(QStringLiteral("source_date"))), esc(tables));
    return html;
}

} // namespace praxo::druglib
