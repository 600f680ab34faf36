// The key of the social-security number and what a stored number says against the patient's sex.
#include "SocialSecurityNumber.h"

namespace praxo::patients {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<int> socialSecurityKey(QStringView thirteen)
{
    if (thirteen.size() != 13)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < 13; ++i) {
        const QChar c = thirteen[i].toUpper();
        int digit = 0;
        if (isDigit(c)) {
            digit = c.unicode() - u'0';
        } else if (i == 6 && thirteen[5] == u'2' && (c == u'A' || c == u'B')) {
            // "2A" counts as 19 and "2B" as 18: the "2" already added becomes a "1", the letter a 9 or an 8.
            value -= 1;
            digit = c == u'A' ? 9 : 8;
        } else {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return int(97 - value % 97);
}

std::optional<SocialSecurityNumber> splitSocialSecurity(const QString &stored)
{
    QString body, key;
    bool afterSeparator = false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c.isSpace() || c == u'.' || c == u'_')
            continue;
        // The box writes the key after a "-"; a number typed whole ("1480375011001 43", fifteen characters)
        // has its key after the thirteenth.
        if (c == u'-' && !afterSeparator) {
            afterSeparator = true;
            continue;
        }
        if (afterSeparator || body.size() == 13)
            key += c.toUpper();
        else
            body += c.toUpper();
    }
    if (body.isEmpty() && key.isEmpty())
        return std::nullopt;
    return SocialSecurityNumber{body, key};
}

QStringList socialSecurityProblems(const QString &stored, const QString &sexe)
{
    const std::optional<SocialSecurityNumber> nir = splitSocialSecurity(stored);
    if (!nir)
        return {};
    QStringList problems;
    const std::optional<int> expected = socialSecurityKey(nir->body);
    if (nir->body.size() != 13) {
        problems << QStringLiteral("le numéro n'a pas treize caractères avant la clé");
    } else if (!expected) {
        problems << QStringLiteral("le numéro ne peut contenir que des chiffres (et « 2A » ou « 2B » pour un "
                                   "département de Corse)");
    } else if (nir->key.isEmpty()) {
        problems << QStringLiteral("la clé n'est pas saisie : le numéro ne peut pas être vérifié");
    } else {
        bool ok = false;
        const int typed = nir->key.toInt(&ok);
        if (!ok || nir->key.size() != 2 || typed != *expected)
            problems << QStringLiteral(
                            "la clé %1 ne correspond pas au numéro (clé attendue : %2) : un chiffre "
                            "a sans doute été mal saisi")
                            .arg(nir->key, QStringLiteral("%1").arg(*expected, 2, 10, QLatin1Char('0')));
    }
    // The first digit says the sex for a registered person (1 a man, 2 a woman); a temporary number (7, 8)
    // or a number being registered (3, 4) does not say it the same way and is not compared.
    if (!nir->body.isEmpty()) {
        const QChar first = nir->body[0];
        if (first == u'1' && sexe == QLatin1String("Feminin"))
            problems << QStringLiteral("le numéro commence par 1 (homme) alors que le sexe est « Feminin »");
        else if (first == u'2' && sexe == QLatin1String("Masculin"))
            problems << QStringLiteral("le numéro commence par 2 (femme) alors que le sexe est « Masculin »");
    }
    return problems;
}

QString socialSecurityWarning(const QString &stored, const QStringList &problems)
{
    return QStringLiteral("N°SS « %1 » à vérifier : %2.\nLe dossier garde le numéro tel qu'il est saisi ; "
                          "corrigez-le s'il est faux.")
        .arg(stored.trimmed(), problems.join(QStringLiteral(" ; ")));
}

} // namespace praxo::patients
