// The two flows of the access password and the limit of three wrong entries.
#include "AccessPassword.h"

#include "Pc1Cipher.h"

namespace praxo::shell {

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

AccessPassword::Outcome AccessPassword::submit(const QString &first, const QString &confirmation)
{
    const bool right = m_flow == Flow::FirstStart ? confirmation == first : confirmation == m_expected;
    if (right) {
        m_accepted = true;
        if (m_flow == Flow::FirstStart && !confirmation.isEmpty()) m_toStore = pc1Encipher(m_key, confirmation);
        return Outcome::Accepted;
    }
    ++m_wrong;
    return m_wrong > 3 ? Outcome::EndProgram : Outcome::Wrong;
}

} // namespace praxo::shell
