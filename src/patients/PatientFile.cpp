// Patient file commands.
#include "PatientFile.h"

#include "IdentityWatch.h"
#include "PracticeSchema.h"
#include "PracticeTables.h"
#include "SocialSecurityNumber.h"
#include "data/Database.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace praxo::patients {

namespace {

// Title of every question and notice these commands show.
const QString Caption = QStringLiteral("PRAXO 2006");

// Characters `from` to `from + count - 1` (counted from 1) as a number; spaces around the digits are allowed,
// anything else (a letter, a line too short) means the value cannot be read.
std::optional<int> digits(const QString &line, int from, int count)
{
    // QString::mid counts from 0, hence from - 1. A line that ends inside the span gives fewer
    // than count characters, which the size check rejects. For example, digits(line, 14, 2) reads
    // characters 14 and 15: " 7" gives 7, while a line of only 14 characters gives nothing.
    const QString raw = line.mid(from - 1, count);
    const QString part = raw.trimmed();
    if (raw.size() != count || part.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass, so a sign, a letter or a space between two digits ("1 2") makes the
    // value unreadable, and toInt cannot fail afterwards.
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return part.toInt();
}

// Restores the default cursor however the command ends.
struct BusyScope
{
    explicit BusyScope(PatientFileView &v) : view(v) { view.setBusy(true); }
    ~BusyScope() { view.setBusy(false); }
    // Held by reference: the view must outlive the scope.
    PatientFileView &view;
};

// A social-security number on a line of the card text, after its caption ("N° : 1 48 03 75 011 001 43"):
// thirteen characters (Corsica's "2A"/"2B" among them) and the key, spaces allowed between them.
QString cardNumber(const QString &line)
{
    // Built once: five digits, then two digits or 2A/2B, then six digits make the thirteen
    // characters of capture 1, followed by an optional two-digit key in capture 2.
    // Case-insensitive, so "2a" is accepted and upper-cased below.
    static const QRegularExpression pattern(QStringLiteral("([0-9]{5}(?:[0-9]{2}|2[AB])[0-9]{6})([0-9]{2})?"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the text after the last colon counts; a line without a colon is taken whole.
    QString compact = line.section(QLatin1Char(':'), -1);
    compact.remove(QRegularExpression(QStringLiteral("[\\s.]")));
    const QRegularExpressionMatch m = pattern.match(compact);
    // The match must cover the whole compacted text, so stray digits or letters reject the line
    // instead of giving part of a number. Traced: " 1 48 03 75 011 001 43" compacts to fifteen
    // digits, capture 1 is "1480375011001", capture 2 is "43", and the result is
    // "1480375011001-43". Without a key the result has no hyphen.
    if (!m.hasMatch() || m.capturedLength(0) != compact.size())
        return {};
    return m.captured(1).toUpper() + (m.hasCaptured(2) ? QLatin1Char('-') + m.captured(2) : QString());
}

} // namespace

CardData readCardText(const QString &text)
{
    CardData card;
    // All three line endings split, so the same card text gives the same lines whichever ending it
    // was copied with.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The name is the first line after its first seven characters, and the first name is the
    // second line after its first ten; those leading characters are not checked.
    if (lines.size() >= 1)
        card.nom = lines[0].mid(7);
    if (lines.size() >= 2)
        card.prenom = lines[1].mid(10);
    // The number is looked for on the third line, and on the fourth only when the third gave none;
    // the first one found wins.
    for (int i = 2; i < qMin(4, int(lines.size())) && card.ss.isEmpty(); ++i)
        card.ss = cardNumber(lines[i]);
    // Blankness is judged after trimming, but the untrimmed text stays in the card.
    if (card.nom.trimmed().isEmpty())
        card.problems << QStringLiteral("le nom n'a pas pu être lu");
    if (card.prenom.trimmed().isEmpty())
        card.problems << QStringLiteral("le prénom n'a pas pu être lu");
    // Under five lines the date is not tried, and the card returns with the problems found so far.
    if (lines.size() < 5) {
        card.problems << QStringLiteral("le texte de la carte a moins de cinq lignes : la date de naissance "
                                        "n'a pas pu être lue");
        return card;
    }
    const QString &line5 = lines[4];
    // Day at characters 14–15, month at 17–18, year at 20–23. The quoted text, characters 14 to
    // 23, shows the doctor what was read. One unreadable part gives a single problem, while the
    // readable parts stay set.
    card.jour = digits(line5, 14, 2);
    card.mois = digits(line5, 17, 2);
    card.annee = digits(line5, 20, 4);
    if (!card.jour || !card.mois || !card.annee)
        card.problems << QStringLiteral("la date de naissance de la carte n'est pas lisible (« %1 »)")
                             .arg(line5.mid(13, 10));
    return card;
}

bool pasteAddressNeedsQuestion(bool addressOnScreen, const QString &address)
{
    // Pasting without a question happens only when the address is on screen and blank; a hidden
    // address, or one holding any non-space text, asks first.
    return !addressOnScreen || !address.trimmed().isEmpty();
}

QString pasteAddressQuestion(const QString &patient, const QString &clipboard, const QString &address)
{
    // Whitespace runs fold to single spaces. Above 80 characters the text keeps its first 79 plus
    // an ellipsis, so each quote is at most 80 characters.
    const auto shortened = [](const QString &text) {
        const QString flat = text.simplified();
        return flat.size() > 80 ? flat.left(79) + QChar(0x2026) : flat;
    };
    QString question = QStringLiteral("Coller « %1 » dans l'adresse de %2 ?")
                           .arg(shortened(clipboard), patient.simplified());
    // The second paragraph appears only when the address already holds text, telling that the
    // paste adds to it.
    if (!address.trimmed().isEmpty())
        question += QStringLiteral("\n\nL'adresse contient déjà « %1 » : le texte collé s'y ajoutera.")
                        .arg(shortened(address));
    return question;
}

QString ageFor(const QString &yearText, int currentYear)
{
    bool ok = false;
    const int year = yearText.trimmed().toInt(&ok);
    // Text toInt cannot read, a negative year, or a year after currentYear gives an empty age. A
    // year equal to currentYear gives "0", and one 30 below it gives "30".
    if (!ok || year < 0 || year > currentYear)
        return {};
    return QString::number(currentYear - year);
}

// The identity watch shares the tables and the prompter and lives exactly as long as this object.
PatientFile::PatientFile(PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
                         PatientFileView &view)
    : m_tables(tables), m_prompter(prompter), m_clock(clock), m_view(view),
      m_watch(std::make_unique<IdentityWatch>(tables, prompter))
{
}

PatientFile::~PatientFile() = default;

void PatientFile::plainNewFile(bool focusOnName)
{
    m_view.showIdentityTab();
    // Saved while the identity cursor still stands on the patient being left, before insert moves
    // it.
    m_tables.saveNotesAndMeasures();
    data::Table &ident = m_tables.identity();
    ident.refresh();
    // The number is set right after insert, so the new record carries it before it can be posted.
    ident.insert();
    ident.setValue(FileNumber, double(takeFileNumber()));
    // Nothing of a new file's identity is checked yet.
    ident.setValue(fields::StatutIdentite, statusText(IdentityStatus::Provisoire));
    m_view.showIdentityTab();
    // From a card text, newFile passes false and moves the focus to the address once the card is
    // taken.
    if (focusOnName) {
        m_view.clearPrescription();
        m_view.focusName();
    }
}

qint64 PatientFile::takeFileNumber()
{
    data::Database &db = m_tables.database();
    // One write transaction: the counter is read, incremented and stored while no other workstation can
    // number a file, so two workstations never share a number.
    data::WriteTransaction tx(db);
    qint64 number = db.incrementCounter(practiceTable(tables::Numero), FileNumber);
    // A counter left behind the files (a restored or partly imported practice) must not hand out a number
    // that a patient, or the records a deleted patient left in the per-patient tables, already carries: that
    // patient's notes would show in the new file.
    QStringList highest;
    // Each of the seven tables adds one "highest file number" row; UNION ALL joins them and the
    // outer MAX picks the largest.
    for (const QString &name : {tables::Donnees, tables::Ante, tables::Consult, tables::Ttt, tables::Stat,
                                tables::Arch, tables::Am})
        highest << QStringLiteral("SELECT MAX(%1) AS m FROM %2")
                       .arg(data::Database::quote(FileNumber), data::Database::quote(name));
    QSqlQuery &q = db.prepared(
        QStringLiteral("SELECT MAX(m) FROM (%1) AS used").arg(highest.join(QStringLiteral(" UNION ALL "))));
    db.exec(q);
    // When every table is empty, MAX gives NULL, read as 0. Values are read as doubles and
    // truncated to whole numbers.
    const qint64 used = q.next() && !q.value(0).isNull() ? qint64(q.value(0).toDouble()) : 0;
    q.finish();
    // Example: the counter gives 40 while 57 is in use, so 58 is handed out and stored back, and
    // the next call counts on from there.
    if (number <= used) {
        number = used + 1;
        QSqlQuery &u =
            db.prepared(QStringLiteral("UPDATE %1 SET %2 = ?")
                            .arg(data::Database::quote(tables::Numero), data::Database::quote(FileNumber)));
        u.addBindValue(double(number));
        db.exec(u);
        u.finish();
    }
    // Committed last, so the increment, the check and the correction are stored together.
    tx.commit();
    return number;
}

void PatientFile::newFile()
{
    // The clipboard is read before the first question and kept for memo1(), even when the doctor
    // answers no.
    m_memo1 = m_view.clipboardText();
    if (!m_prompter.askYesNo(Caption, QStringLiteral("Nouveau Dossier ?"), platform::Icon::Information))
        return;
    const QString firstLine = m_memo1.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    // The card path needs both a first line containing "Nom" and the doctor's yes; otherwise a
    // plain file opens with the focus on the name.
    if (!firstLine.contains(QStringLiteral("Nom")) ||
        !m_prompter.askYesNo(Caption,
                             QStringLiteral("Voulez-vous récupérer les informations de la carte Vitale ?"),
                             platform::Icon::Information)) {
        plainNewFile(true);
        return;
    }
    // The file is numbered first, so the card fills the new record rather than the patient left.
    plainNewFile(false);
    const CardData card = readCardText(m_memo1);
    m_tables.currentPatient().takeCardIdentity(card);
    m_view.clearClipboard();
    // The number is checked even when the card gave none. Any problem is shown, then reported to
    // the watch with an empty second value.
    const QStringList numberProblems = socialSecurityProblems(card.ss, QString());
    if (!numberProblems.isEmpty()) {
        m_prompter.notify(Caption, socialSecurityWarning(card.ss, numberProblems), platform::Icon::Warning);
        m_watch->told(card.ss, QString());
    }
    // All reading problems go into one notice, after the number's warning.
    if (!card.problems.isEmpty())
        m_prompter.notify(
            Caption,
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
    // Saved before the cursor moves off the current patient.
    m_tables.saveNotesAndMeasures();
    m_tables.identity().refreshThenPrior();
    afterMove();
}

void PatientFile::next()
{
    m_tables.saveNotesAndMeasures();
    m_tables.identity().refreshThenNext();
    afterMove();
}

void PatientFile::validate()
{
    m_view.showIdentityTab();
    data::Table &ident = m_tables.identity();
    // With no patient at all, edit would start a record without a file number that could never be posted.
    if (!m_tables.currentPatient().isOpen()) {
        m_prompter.notify(Caption,
                          QStringLiteral("Aucun dossier à valider : créez d'abord un nouveau dossier (F8)."),
                          platform::Icon::Warning);
        m_view.focusTabControl();
        return;
    }
    // Edit then post stores the current record's pending changes, whether it is new or existing.
    ident.edit();
    ident.post();
    m_prompter.notify(Caption, QStringLiteral("Enregistrement Validé"), platform::Icon::Information);
    m_view.focusTabControl();
    m_view.showIdentityTab();
}

bool PatientFile::confirmDelete()
{
    // The second question is asked only after a yes to the first. Both default to No, so accepting
    // the default twice keeps the file.
    return m_prompter.askYesNo(Caption,
                               QStringLiteral("Attention!!.Voulez-vous vraiment supprimer ce dossier?"),
                               platform::Icon::Warning, platform::Answer::No) &&
           m_prompter.askYesNo(
               Caption, QStringLiteral("Attention!! La suppression est irrémédiable. Voulez-vous continuer?"),
               platform::Icon::Warning, platform::Answer::No);
}

void PatientFile::deleteFile()
{
    if (confirmDelete()) {
        m_view.showIdentityTab();
        m_tables.identity().remove();
    }
    // Runs even when the deletion is declined.
    afterMove();
}

void PatientFile::deleteFromMenu()
{
    // Removes the identity cursor's current record, with no tab switch, focus or prescription
    // step.
    if (confirmDelete())
        m_tables.identity().remove();
}

void PatientFile::searchByName()
{
    const auto answer =
        m_prompter.inputText(QStringLiteral("Nom du patient"), QStringLiteral("tapez le nom"));
    // Cancel (no answer) and an empty text both leave the cursor where it is.
    if (!answer || answer->isEmpty())
        return;
    data::Table &ident = m_tables.identity();
    // The sort-name order is set first, so findNearest searches in that order.
    ident.setOrder({QStringLiteral("NomPrénom")});
    ident.findNearest({*answer});
}

void PatientFile::searchByNumber()
{
    const auto answer = m_prompter.inputText(QStringLiteral("Recherche par numéro de dossier"),
                                             QStringLiteral("Taper un numéro"));
    if (!answer || answer->isEmpty())
        return;
    // File numbers are whole numbers: "12.5", "1e3" or "douze" name no file.
    bool ok = false;
    // Trimmed first, so spaces around the digits are accepted.
    const qint64 number = answer->trimmed().toLongLong(&ok);
    if (!ok) {
        m_prompter.notify(Caption,
                          QStringLiteral("« %1 » n'est pas un numéro de dossier : tapez un nombre entier.")
                              .arg(answer->trimmed()),
                          platform::Icon::Warning);
        return;
    }
    BusyScope busy(m_view);
    m_tables.identity().locate(FileNumber, double(number));
}

void PatientFile::goToChosen(const QString &nomPrenom, const QString &nom, const QString &prenom,
                             double number)
{
    BusyScope busy(m_view);
    m_tables.saveNotesAndMeasures();
    data::Table &ident = m_tables.identity();
    ident.refresh();
    ident.setOrder(browseOrder());
    // The four values follow browseOrder: NomPrénom, Nom, Prénom, then the file number.
    ident.findKey({nomPrenom, nom, prenom, number});
    afterMove();
}

void PatientFile::composeSortName()
{
    data::Table &ident = m_tables.identity();
    // Without an open patient, nothing is read or written.
    if (!m_tables.currentPatient().isOpen())
        return;
    const QString composed =
        ident.text(QStringLiteral("Nom")) + QLatin1Char(' ') + ident.text(QStringLiteral("Prénom"));
    // Written only when it differs, so leaving an unchanged first name does not modify the record.
    // "DUPONT" and "Marie" compose "DUPONT Marie".
    if (ident.text(QStringLiteral("NomPrénom")) != composed)
        ident.setValue(QStringLiteral("NomPrénom"), composed);
}

QString PatientFile::takeNationalIdentity(NationalIdentity identity)
{
    CurrentPatient &patient = m_tables.currentPatient();
    patient.requireOpen();
    const NationalIdentity stored = patient.nationalIdentity();
    // The date and the sex are the identity boxes': the dialog only shows them.
    identity.jour = stored.jour;
    identity.mois = stored.mois;
    identity.annee = stored.annee;
    identity.sexe = stored.sexe;
    // Normalised before the comparison, so the traits are compared in their stored form:
    // upper-case birth name and birthplace, inner spaces of the first names collapsed.
    identity.birthName = identity.birthName.trimmed().toUpper();
    identity.birthFirstNames = identity.birthFirstNames.simplified();
    identity.firstBirthFirstName = identity.firstBirthFirstName.trimmed();
    identity.birthplace = identity.birthplace.trimmed().toUpper();
    // Changed traits are no longer the identity that was checked: it starts again from "Provisoire", and
    // only a new validation on a document raises it.
    const bool traitsChanged = !identity.sameTraits(stored);
    const IdentityStatus from = traitsChanged ? statusAfterTraitChange(stored.status) : stored.status;
    // Judged from the status the record would have after any trait change. A refusal returns
    // before anything is written.
    const QString refusal = refusalByHand(from, identity);
    if (!refusal.isEmpty())
        return refusal;
    // A provisional identity keeps no document.
    if (identity.status == IdentityStatus::Provisoire)
        identity.document.clear();
    {
        // The watch is in its applying state exactly while the identity is written, and leaves it
        // before the post.
        const IdentityWatch::Applying applying(*m_watch);
        patient.setNationalIdentity(identity);
    }
    m_tables.identity().post();
    return {};
}

} // namespace praxo::patients
