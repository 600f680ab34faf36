// The two flows of the access password and the limit of three wrong entries.
#include "AccessPassword.h"

#include "Pc1Cipher.h"
#include "encoding/Win1252.h"

#include <QList>

namespace praxo::shell {

// An empty stored value, or letters pc1Encipher could not have produced, starts the first-start
// flow, the latter marked unreadable; otherwise the expected password is deciphered once here.
AccessPassword::AccessPassword(const QString &stored, const QString &key) : m_key(key)
{
    if (stored.isEmpty()) {
        m_flow = Flow::FirstStart;
    } else if (!isPc1Letters(stored)) {
        m_flow = Flow::FirstStart;
        m_unreadable = true;
    } else {
        m_flow = Flow::Normal;
        m_expected = pc1Decipher(key, stored);
    }
}

QString AccessPassword::refusalReason(const QString &password)
{
    // Such a character would be stored as "?": the password would never match again, and "?" would.
    QString outside;
    // Each code point is tested alone and listed once, so two of the same emoji are reported a
    // single time.
    for (const char32_t c : password.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!encoding::fitsWin1252(one) && !outside.contains(one))
            outside += one;
    }
    if (!outside.isEmpty())
        return QStringLiteral("Le mot de passe contient des caractères qui ne peuvent pas être "
                              "enregistrés : %1\nChoisissez un mot de passe fait de lettres (accentuées ou "
                              "non), de chiffres et de signes courants.")
            .arg(outside);
    // After the first check every character is a single UTF-16 unit, so size() counts characters.
    if (password.size() > Pc1MaxCharacters)
        return QStringLiteral("Le mot de passe est trop long : %1 caractères au plus.").arg(Pc1MaxCharacters);
    return {};
}

AccessPassword::Outcome AccessPassword::submit(const QString &first, const QString &confirmation)
{
    // First start compares the two boxes with each other; the normal flow compares only the
    // confirmation with the deciphered password.
    const bool right = m_flow == Flow::FirstStart ? confirmation == first : confirmation == m_expected;
    if (right && m_flow == Flow::FirstStart) {
        m_refusal = refusalReason(confirmation);
        if (!m_refusal.isEmpty())
            return Outcome::Refused;
    }
    if (right) {
        m_accepted = true;
        // Two empty boxes on first start are accepted with nothing stored.
        if (m_flow == Flow::FirstStart && !confirmation.isEmpty())
            m_toStore = pc1Encipher(m_key, confirmation);
        return Outcome::Accepted;
    }
    ++m_wrong;
    // Refused never reaches here, so it does not count. Entries 1 to 3 give Wrong; the fourth
    // gives EndProgram.
    return m_wrong > 3 ? Outcome::EndProgram : Outcome::Wrong;
}

} // namespace praxo::shell
