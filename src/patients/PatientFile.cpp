// Patient file commands.
#include "PatientFile.h"

#include "PracticeSchema.h"
#include "PracticeTables.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QRegularExpression>

namespace praxo::patients {

namespace {

const QString Caption = QStringLiteral("PRAXO 2006");

std::optional<int> digits(const QString &line, int from, int count)
{
    const QString part = line.mid(from - 1, count);
    if (part.size() != count) return std::nullopt;
    for (QChar c : part)
        if (!c.isDigit()) return std::nullopt;
    return part.toInt();
}

// Restores the default cursor however the command ends.
struct BusyScope
{
    explicit BusyScope(PatientFileView &v) : view(v) { view.setBusy(true); }
    ~BusyScope() { view.setBusy(false); }
    PatientFileView &view;
};

} // namespace

CardData readCardText(const QString &text)
{
    CardData card;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.size() >= 1) card.nom = lines[0].mid(7);
    if (lines.size() >= 2) card.prenom = lines[1].mid(10);
    if (lines.size() < 5) {
        card.problems << QStringLiteral("le texte de la carte a moins de cinq lignes : la date de naissance "
                                        "n'a pas pu être lue");
        return card;
    }
    const QString &line5 = lines[4];
    card.jour = digits(line5, 14, 2);
    card.mois = digits(line5, 17, 2);
    card.annee = digits(line5, 20, 4);
    if (!card.jour || !card.mois || !card.annee)
        card.problems << QStringLiteral("la date de naissance de la carte n'est pas lisible (« %1 »)")
                             .arg(line5.mid(13, 10));
    return card;
}

QString ageFor(const QString &yearText, int currentYear)
{
    bool ok = false;
    const int year = yearText.trimmed().toInt(&ok);
    if (!ok || year > currentYear) return {};
    return QString::number(currentYear - year);
}

PatientFile::PatientFile(PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
                         PatientFileView &view)
    : m_tables(tables), m_prompter(prompter), m_clock(clock), m_view(view)
{
}

void PatientFile::plainNewFile(bool focusOnName)
{
    m_view.showIdentityTab();
    m_tables.saveNotesAndMeasures();
    data::Table &ident = m_tables.identity();
    ident.refresh();
    ident.insert();
    // The counter is read and incremented in one transaction: two workstations never share a number.
    const qint64 number =
        m_tables.database().incrementCounter(practiceTable(tables::Numero), FileNumber);
    ident.setValue(FileNumber, double(number));
    m_view.showIdentityTab();
    if (focusOnName) {
        m_view.clearPrescription();
        m_view.focusName();
    }
}

void PatientFile::newFile()
{
    m_memo1 = m_view.clipboardText();
    if (!m_prompter.askYesNo(Caption, QStringLiteral("Nouveau Dossier ?"), platform::Icon::Information)) return;
    const QString firstLine = m_memo1.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    if (!firstLine.contains(QStringLiteral("Nom")) ||
        !m_prompter.askYesNo(Caption, QStringLiteral("Voulez-vous récupérer les informations de la carte Vitale ?"),
                             platform::Icon::Information)) {
        plainNewFile(true);
        return;
    }
    plainNewFile(false);
    const CardData card = readCardText(m_memo1);
    data::Table &ident = m_tables.identity();
    ident.setValue(QStringLiteral("Nom"), card.nom);
    ident.setValue(QStringLiteral("Prénom"), card.prenom);
    ident.setValue(QStringLiteral("NomPrénom"), card.nom + QLatin1Char(' ') + card.prenom);
    if (card.jour) ident.setValue(QStringLiteral("Jour"), double(*card.jour));
    if (card.mois) ident.setValue(QStringLiteral("Mois"), double(*card.mois));
    if (card.annee) ident.setValue(QStringLiteral("Année"), double(*card.annee));
    m_view.clearClipboard();
    if (!card.problems.isEmpty())
        m_prompter.notify(Caption,
                          QStringLiteral("Carte Vitale incomplète : %1.\nLe nouveau dossier reprend ce qui a pu être "
                                         "lu ; complétez-le avant de le valider.")
                              .arg(card.problems.join(QStringLiteral(" ; "))),
                          platform::Icon::Warning);
    m_view.focusAddress();
}

void PatientFile::afterMove()
{
    m_view.focusTabControl();
    m_view.showIdentityTab();
    m_view.clearPrescription();
}

void PatientFile::previous()
{
    m_tables.saveNotesAndMeasures();
    m_tables.identity().refresh();
    m_tables.identity().prior();
    afterMove();
}

void PatientFile::next()
{
    m_tables.saveNotesAndMeasures();
    m_tables.identity().refresh();
    m_tables.identity().next();
    afterMove();
}

void PatientFile::validate()
{
    m_view.showIdentityTab();
    data::Table &ident = m_tables.identity();
    ident.edit();
    ident.post();
    m_prompter.notify(Caption, QStringLiteral("Enregistrement Validé"), platform::Icon::Information);
    m_view.focusTabControl();
    m_view.showIdentityTab();
}

bool PatientFile::confirmDelete()
{
    return m_prompter.askYesNo(Caption, QStringLiteral("Attention!!.Voulez-vous vraiment supprimer ce dossier?"),
                               platform::Icon::Warning) &&
           m_prompter.askYesNo(Caption,
                               QStringLiteral("Attention!! La suppression est irrémédiable. Voulez-vous continuer?"),
                               platform::Icon::Warning);
}

void PatientFile::deleteFile()
{
    if (confirmDelete()) {
        m_view.showIdentityTab();
        m_tables.identity().remove();
    }
    afterMove();
}

void PatientFile::deleteFromMenu()
{
    if (confirmDelete()) m_tables.identity().remove();
}

void PatientFile::searchByName()
{
    const auto answer = m_prompter.inputText(QStringLiteral("Nom du patient"), QStringLiteral("tapez le nom"));
    if (!answer || answer->isEmpty()) return;
    data::Table &ident = m_tables.identity();
    ident.setOrder({QStringLiteral("NomPrénom")});
    ident.findNearest({*answer});
}

void PatientFile::searchByNumber()
{
    const auto answer = m_prompter.inputText(QStringLiteral("Recherche par numéro de dossier"),
                                             QStringLiteral("Taper un numéro"));
    if (!answer || answer->isEmpty()) return;
    bool ok = false;
    const double number = answer->trimmed().toDouble(&ok);
    if (!ok) {
        m_prompter.notify(Caption, QStringLiteral("« %1 » n'est pas un numéro de dossier.").arg(*answer),
                          platform::Icon::Warning);
        return;
    }
    BusyScope busy(m_view);
    m_tables.identity().locate(FileNumber, number);
}

void PatientFile::goToChosen(const QString &nomPrenom, const QString &nom, const QString &prenom, double number)
{
    BusyScope busy(m_view);
    m_tables.saveNotesAndMeasures();
    data::Table &ident = m_tables.identity();
    ident.refresh();
    ident.setOrder(browseOrder());
    ident.findKey({nomPrenom, nom, prenom, number});
    afterMove();
}

void PatientFile::composeSortName()
{
    data::Table &ident = m_tables.identity();
    if (!m_tables.hasCurrentPatient()) return;
    const QString composed = ident.text(QStringLiteral("Nom")) + QLatin1Char(' ') + ident.text(QStringLiteral("Prénom"));
    if (ident.text(QStringLiteral("NomPrénom")) != composed) ident.setValue(QStringLiteral("NomPrénom"), composed);
}

} // namespace praxo::patients
