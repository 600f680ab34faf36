// The sample-header guard of the print commands.
#include "SampleHeader.h"

#include "Composer.h"
#include "SettingsGroups.h"
#include "platform/Prompter.h"

namespace praxo::prescriptions {

// Each identity line is compared with a default-constructed HeaderSettings, and equal lines are
// collected in order: identifiant, diplome, securite, ville, residence, telephone, then the two
// numbers. An empty list means nothing needs questioning.
QStringList sampleIdentityLines(const shell::HeaderSettings &header)
{
    static const shell::HeaderSettings sample;
    QStringList out;
    for (QString shell::HeaderSettings::*line :
         {&shell::HeaderSettings::identifiant, &shell::HeaderSettings::diplome,
          &shell::HeaderSettings::securite, &shell::HeaderSettings::ville, &shell::HeaderSettings::residence,
          &shell::HeaderSettings::telephone})
        if (header.*line == sample.*line)
            out << header.*line;
    // The numbers print under labels of their own; the quote says which is which.
    if (header.rpps == sample.rpps)
        out << QStringLiteral("N° RPPS : ") + header.rpps;
    if (header.assuranceMaladie == sample.assuranceMaladie)
        out << QStringLiteral("N° Assurance Maladie : ") + header.assuranceMaladie;
    return out;
}

// The join puts each quoted line on its own line inside the outer guillemets.
QString sampleHeaderNotice(const QStringList &sampleLines)
{
    // Only what is still the sample's is quoted: a line the doctor has replaced is his.
    return QStringLiteral("L'en-tête des ordonnances et des certificats porte encore ces lignes de "
                          "l'exemple livré avec le programme :\n« %1 »\n\nSaisissez vos propres lignes dans "
                          "la fenêtre « EnTête Ordonnance » qui va s'ouvrir et confirmez-les par OK : "
                          "l'impression se fera ensuite.")
        .arg(sampleLines.join(QStringLiteral(" »\n« ")));
}

// The stored confirmation is read once, here. Later confirmations update only m_confirmed and the
// settings.
SampleHeaderGuard::SampleHeaderGuard(platform::Prompter &prompter, const shell::HeaderSettings &header,
                                     QSettings &settings, std::function<bool()> editHeader)
    : m_prompter(prompter), m_header(header), m_settings(settings), m_editHeader(std::move(editHeader)),
      m_confirmed(readHeaderConfirmed(settings))
{
}

bool SampleHeaderGuard::readyToPrint()
{
    // m_header is a reference, so each call and the recheck after editing read whatever the
    // referenced header holds at that moment.
    if (m_confirmed || sampleIdentityLines(m_header).isEmpty())
        return true;

    m_prompter.notify(applicationCaption(), sampleHeaderNotice(sampleIdentityLines(m_header)),
                      platform::Icon::Information);
    // A cancelled editor leaves m_confirmed false, so the next print goes through the same steps
    // again.
    if (!m_editHeader()) {
        m_prompter.notify(applicationCaption(),
                          QStringLiteral("L'en-tête n'a pas été confirmé : rien n'a été imprimé."),
                          platform::Icon::Information);
        return false;
    }

    const QStringList kept = sampleIdentityLines(m_header);
    if (!kept.isEmpty()) {
        const QString question =
            QStringLiteral(
                "Ces lignes de l'en-tête sont encore celles de l'exemple :\n« %1 »\n\nLes imprimer "
                "telles quelles sur vos ordonnances et certificats ?")
                .arg(kept.join(QStringLiteral(" »\n« ")));
        // Answering No returns false without confirming, so the question comes back at the next
        // print.
        if (!m_prompter.askYesNo(applicationCaption(), question, platform::Icon::Warning))
            return false;
    }

    // Set before writing, so the confirmation holds for the session even when the settings file
    // cannot be written.
    m_confirmed = true;
    if (!writeHeaderConfirmed(m_settings))
        m_prompter.notify(applicationCaption(),
                          QStringLiteral("La confirmation de l'en-tête n'a pas pu être enregistrée dans les "
                                         "réglages ; elle vaut jusqu'à la fermeture du programme."),
                          platform::Icon::Warning);
    return true;
}

} // namespace praxo::prescriptions
