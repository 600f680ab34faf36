// Texts of the companion window.
#include "Prescription.h"

#include "DrugLibrary.h"
#include "PatientRequest.h"
#include "platform/TextLines.h"

#include <algorithm>

namespace praxo::drugdesk {
namespace {

template <std::size_t N>
QString itemOf(const std::array<QStringView, N> &items, const std::optional<int> &chosen)
{
    // A choice that is unset or outside the array gives an empty string, which dosageLine treats
    // as nothing chosen and productLine leaves blank after " : ".
    if (!chosen || *chosen < 0 || std::size_t(*chosen) >= N)
        return {};
    return items[std::size_t(*chosen)].toString();
}

// The twelve fields of an interaction record; the line feed ending field 11 is not part of it.
QStringList recordFields(const QString &answer)
{
    const qsizetype end = answer.indexOf(QLatin1Char('\n'));
    // Only the first line is split, so text after the first line feed never becomes a field.
    return (end < 0 ? answer : answer.left(end)).split(QLatin1Char('\t'));
}

bool namesInteraction(const QString &answer)
{
    // More than four fields are needed because the messages read fields 2 to 4 at least; "Pas
    // d'interaction." never counts.
    return answer != noInteraction() && recordFields(answer).size() > 4;
}

} // namespace

QString databaseStatus(const QString &dataBaseName)
{
    // The library's fixed "Fin d'exploitation." answer in place of a name is shown as an
    // uninitialised database.
    if (dataBaseName == endOfService())
        return QStringLiteral("Base non initialisée");
    return QStringLiteral("Base initialisée: ") + dataBaseName;
}

QString productCode(const QString &productLine)
{
    // A line of 8 characters or fewer gives an empty string, and one shorter than 15 gives a
    // shorter code.
    return productLine.mid(8, 7);
}

QString resultEntry(const QString &productLine)
{
    const qsizetype colon = productLine.indexOf(QLatin1Char(':'));
    // No colon (-1) or a colon before position 16 gives an empty entry; otherwise the text from 16
    // up to the colon, spaces included.
    if (colon < 16)
        return {};
    return productLine.mid(16, colon - 16);
}

QStringList answerLines(const QString &answer)
{
    return platform::textLines(answer);
}

QList<ResultItem> resultItems(const QStringList &productLines)
{
    QList<ResultItem> items;
    QStringList presentations;
    for (const QString &line : productLines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString presentation = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        const QString entry = resultEntry(line);
        // A presentation starting with '[' is shown in full from the start, while other items show
        // only the entry until a clash below.
        const bool withdrawn = presentation.startsWith(QLatin1Char('['));
        const QString whole =
            presentation.isEmpty() ? entry : entry + QStringLiteral(" \u2014 ") + presentation;
        items.append({entry, withdrawn ? whole : entry, whole});
        presentations << presentation;
    }
    // Entries that read the same are told apart by their presentation, and by their code as a last resort.
    auto same = [&items](qsizetype i) {
        for (qsizetype j = 0; j < items.size(); ++j)
            if (j != i && items.at(j).shown == items.at(i).shown)
                return true;
        return false;
    };
    // All repeat flags are taken before any text changes, so both members of a clashing pair get
    // their presentation, not just the first.
    QList<bool> repeated;
    for (qsizetype i = 0; i < items.size(); ++i)
        repeated << same(i);
    // Bracketed or empty presentations are skipped: the first are already shown, the second add
    // nothing.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (repeated.at(i) && !presentations.at(i).isEmpty() &&
            !presentations.at(i).startsWith(QLatin1Char('[')))
            items[i].shown += QStringLiteral(" \u2014 ") + presentations.at(i);
    // Flags are taken again on the new texts: "DOLIPRANE 500 mg" twice with "comprimé" and
    // "gélule" now differs, but two with the same presentation still clash and both get their CIP
    // code.
    repeated.clear();
    for (qsizetype i = 0; i < items.size(); ++i)
        repeated << same(i);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (repeated.at(i))
            items[i].shown += QStringLiteral(" \u2014 CIP ") + productCode(productLines.at(i));
    return items;
}

std::optional<QString> agencyPageUrl(const QString &cis)
{
    // Only exactly eight ASCII digits pass, so the query string never carries other characters.
    if (cis.size() != 8 ||
        !std::all_of(cis.begin(), cis.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return QStringLiteral("https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid=") + cis;
}

std::optional<QString> coverageNotice(const QString &clinicalTablesAnswer)
{
    // The tables the four checks rest on; the dosage texts are not a check.
    static const std::pair<const char *, const char16_t *> checkTables[] = {
        {"praxo-interactions.tsv", u"interactions"},
        {"praxo-classes.tsv", u"classes de substances"},
        {"praxo-insuffisance-renale.tsv", u"insuffisance rénale"},
        {"praxo-grossesse.tsv", u"grossesse"},
        {"praxo-allergies.tsv", u"allergies"},
    };
    QStringList sample;
    bool unknown = false;
    bool listed = false;
    for (const QString &line : answerLines(clinicalTablesAnswer)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // A table whose origin is "inconnue" marks the whole base unknown, "cabinet" is left out,
        // and any other origin counts as sample; lines naming no check table are ignored.
        for (const auto &[file, name] : checkTables)
            if (f.value(0) == QLatin1String(file)) {
                listed = true;
                if (f.value(1) == QLatin1String("inconnue"))
                    unknown = true;
                else if (f.value(1) != QLatin1String("cabinet"))
                    sample << QString::fromUtf16(name);
            }
    }
    if (!listed)
        return std::nullopt; // no database open: the checks themselves say they cannot be made
    const QString scope = QStringLiteral(
        "les vérifications des interactions, de l'insuffisance rénale, de la grossesse et des allergies ne "
        "portent que sur les quelques substances de cet échantillon : l'absence d'alerte ne veut pas dire "
        "l'absence de risque.");
    // An unknown origin is reported before, and instead of, any list of sample tables.
    if (unknown)
        return QStringLiteral(
                   "La base des médicaments ne dit pas d'où viennent ses tables cliniques (elle a été "
                   "importée par une version précédente) : si ce sont celles de l'échantillon livré "
                   "avec Praxo, ") +
               scope + QStringLiteral("\nRéimportez la base pour le savoir.");
    if (sample.isEmpty())
        return std::nullopt;
    // All five tables from the sample give the general sentence; when only some are, they are
    // named, as in "(interactions, grossesse)".
    if (sample.size() == qsizetype(std::size(checkTables)))
        return QStringLiteral("Les tables cliniques sont celles de l'échantillon livré avec Praxo : ") +
               scope;
    return QStringLiteral("Les tables cliniques (%1) sont celles de l'échantillon livré avec Praxo : ")
               .arg(sample.join(QStringLiteral(", "))) +
           scope;
}

QString genericShown(const QString &answer)
{
    if (answer == noAnswer())
        return answer;
    const QStringList fields = answer.split(QLatin1Char('\t'));
    // The fourth field is taken only when the answer has five or more; a shorter answer gives an
    // empty string.
    return fields.size() >= 5 ? fields.at(3) : QString();
}

QString interactionMessage(const QString &levelEightAnswer, const QString &levelAnswer)
{
    // The level-eight answer is used when it names an interaction or when the level answer does
    // not either; only a level answer naming one beside a silent level eight replaces it. Missing
    // fields read as empty.
    const QStringList f =
        recordFields(namesInteraction(levelEightAnswer) || !namesInteraction(levelAnswer) ? levelEightAnswer
                                                                                          : levelAnswer);
    return QStringLiteral("Contre-indication: ") + f.value(2) + QLatin1Char('-') + f.value(3) +
           QStringLiteral(": ") + f.value(4);
}

std::optional<ProductNotice> lowerInteractionNotice(const QString &levelTwoAnswer)
{
    if (!namesInteraction(levelTwoAnswer))
        return std::nullopt;
    const QStringList f = recordFields(levelTwoAnswer);
    ProductNotice n;
    n.heading = QStringLiteral("Interaction sous le niveau d'alerte, produit ajouté");
    n.body = QStringLiteral("%1 : %2 et %3 (avec %4) : %5")
                 .arg(f.value(1), f.value(2), f.value(3), f.value(9), f.value(4));
    if (!f.value(5).isEmpty())
        n.body += QStringLiteral(" Conduite à tenir : ") + f.value(5);
    // Field 10 counts the interactions including this one: "3" adds "(et 2 autres interactions de
    // niveau inférieur)"; a non-number reads as 0, giving -1 and no addition.
    const int others = f.value(10).toInt() - 1;
    if (others == 1)
        n.body += QStringLiteral(" (et 1 autre interaction de niveau inférieur)");
    else if (others > 1)
        n.body += QStringLiteral(" (et %1 autres interactions de niveau inférieur)").arg(others);
    // The status bar has room for the name without its form ("IBUDÉMO 400 mg").
    n.brief = QStringLiteral("Interaction : %1 avec %2 (voir la fiche)")
                  .arg(f.value(1), f.value(9).section(QStringLiteral(", "), 0, 0));
    return n;
}

std::optional<ProductNotice> renalNotCheckedNotice(const QString &renalLimitAnswer)
{
    // An empty answer or "Pas de réponse" means no renal limit to report, so no notice.
    if (renalLimitAnswer == noAnswer() || renalLimitAnswer.isEmpty())
        return std::nullopt;
    return ProductNotice{
        QStringLiteral("Insuffisance rénale non vérifiée, produit ajouté"),
        QStringLiteral("la clairance du patient n'est pas connue. ") + renalLimitAnswer,
        QStringLiteral("Insuffisance rénale non vérifiée : clairance inconnue (voir la fiche)")};
}

QString sheetWithNotices(const QString &html, const QList<ProductNotice> &notices)
{
    if (notices.isEmpty())
        return html;
    QString block =
        QStringLiteral("<div id=\"avis\" style=\"border:2px solid #b35900;background:#fff4e5;padding:4px\">");
    // Heading and body are escaped, so a '<' or '&' in the library's texts shows as text instead
    // of breaking the page.
    for (const ProductNotice &n : notices)
        block += QStringLiteral("<p><b>%1</b></p><p>%2</p>")
                     .arg(n.heading.toHtmlEscaped(), n.body.toHtmlEscaped());
    block += QStringLiteral("</div>\n");
    // After the opening of the body, so that the sheet's title follows; a page without one gets it first.
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    // The search for "<body" is case-sensitive; a page with no such tag, or no '>' after it, gets
    // the block in front of everything.
    const qsizetype at = body < 0 ? -1 : html.indexOf(QLatin1Char('>'), body);
    if (at < 0)
        return block + html;
    return html.left(at + 1) + QLatin1Char('\n') + block + html.mid(at + 1);
}

QString renalAlertMessage()
{
    return QStringLiteral("Contre-indication du produit liée à l'insuffisance rénale");
}

QString pregnancyAlertMessage()
{
    return QStringLiteral("Contre-indication du produit liée à la grossesse");
}

QString allergyAlertMessage()
{
    return QStringLiteral("Allergie au produit");
}

bool namesRecognisedAllergy(const QString &allergyAnswer)
{
    // Recognised here means only that the answer contains the literal "allergie « ".
    return allergyAnswer.contains(QStringLiteral("allergie « "));
}

QString unrecognisedAllergyMessage(const QStringList &lines)
{
    QStringList quoted;
    for (const QString &line : lines)
        quoted << QStringLiteral("« %1 »").arg(line);
    return QStringLiteral("Allergie non reconnue, non vérifiée : %1.\nLe produit n'est pas ajouté : écrivez "
                          "l'allergie par le nom de la substance, de la classe ou du médicament sur l'onglet "
                          "Patient (Paramètres, « Voir la fiche Patient ») puis cliquez sur OK.")
        .arg(quoted.join(QStringLiteral(", ")));
}

QString brandOf(const QString &productName)
{
    QStringList kept;
    for (const QString &word :
         productName.section(QLatin1Char(','), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // SkipEmptyParts leaves no empty word, so front() always has a character; words stop at
        // the first one starting with a digit: "DOLIPRANE 1000 mg, comprimé" gives "DOLIPRANE".
        if (word.front().isDigit())
            break;
        kept << word;
    }
    return kept.join(QLatin1Char(' '));
}

QString prescribedName(const QString &entry, const QString &commonNameAnswer, bool brandAfter)
{
    const QString wording = commonNameAnswer.trimmed();
    // An empty or "Pas de réponse" wording keeps the entry as the prescribed name.
    if (wording.isEmpty() || wording == noAnswer())
        return entry;
    const QString brand = brandAfter ? brandOf(entry) : QString();
    // With entry "DOLIPRANE 1000 mg, comprimé" and wording "PARACÉTAMOL 1000 mg, comprimé" the
    // result is "PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE)"; an entry starting with a digit has no
    // brand, leaving the wording alone.
    return brand.isEmpty() ? wording : wording + QStringLiteral(" (") + brand + QLatin1Char(')');
}

QString duplicateSubstanceMessage(const QString &duplicateAnswer)
{
    if (duplicateAnswer.isEmpty() || duplicateAnswer == noAnswer())
        return {};
    const QStringList f = duplicateAnswer.split(QLatin1Char('\t'));
    const QString substance = f.value(0);
    const QString added = f.value(1);
    const QString other = f.value(2);
    // When the added product is itself the other one, the product already in the prescription is
    // named once; otherwise both are, the other first.
    const QString which = added == other
                              ? QStringLiteral("%1 figure déjà dans l'ordonnance").arg(added)
                              : QStringLiteral("%1 et %2 en contiennent tous deux").arg(other, added);
    return QStringLiteral("Même substance prescrite deux fois : %1.\n%2.\nLe produit n'est pas ajouté ; "
                          "pour le prescrire quand même, mettez le niveau d'alerte à 0.")
        .arg(substance, which);
}

QString productLine(const QString &entry, const DosageChoices &choices)
{
    // An unset quantity leaves the line ending in " : ".
    return QStringLiteral("- ") + entry + QStringLiteral(" : ") + itemOf(quantityItems, choices.quantity);
}

std::optional<QString> dosageLine(const DosageChoices &choices, bool fromSheet, const QString &clipboardText)
{
    const QString period = itemOf(periodItems, choices.period);
    // From the sheet only the clipboard text is required and the period is optional; built from
    // the lists, number, time and period must all be chosen.
    if (fromSheet) {
        if (clipboardText.isEmpty())
            return std::nullopt;
        return period.isEmpty() ? clipboardText : clipboardText + QLatin1Char(' ') + period;
    }
    const QString number = itemOf(numberItems, choices.number);
    const QString time = itemOf(timeItems, choices.time);
    if (number.isEmpty() || time.isEmpty() || period.isEmpty())
        return std::nullopt;
    return number + QLatin1Char(' ') + time + QLatin1Char(' ') + period;
}

QStringList productLines(const QString &entry, const DosageChoices &choices, bool fromSheet,
                         const QString &clipboardText)
{
    // Always product line, blank, optional dosage, blank: 3 or 4 lines, the blank ones being what
    // productLineAt passes over.
    QStringList lines{productLine(entry, choices), QString()};
    if (const std::optional<QString> dosage = dosageLine(choices, fromSheet, clipboardText))
        lines << *dosage;
    lines << QString();
    return lines;
}

QString emptyPrescription()
{
    return QStringLiteral("\n");
}

QString answerBlock(const QString &memoText, bool withMarker)
{
    QStringList lines = platform::textLines(memoText);
    if (withMarker) {
        // A leading empty line is replaced by the marker rather than kept below it.
        if (!lines.isEmpty() && lines.first().isEmpty())
            lines.first() = answerMarker();
        else
            lines.prepend(answerMarker());
    }
    QString out;
    // Every line, the last included, is ended with "\r\n".
    for (const QString &line : std::as_const(lines))
        out += line + QStringLiteral("\r\n");
    return out;
}

} // namespace praxo::drugdesk
