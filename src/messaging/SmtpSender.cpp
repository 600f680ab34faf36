// libcurl SMTP: URL built part by part, TLS required before any password, certificate checked, handle
// always freed.
#include "SmtpSender.h"

#include "platform/SystemWords.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace praxo::messaging {
namespace {

// State of one upload: `data` is read from offset `sent`, so the referenced message must outlive
// curl_easy_perform.
struct Upload
{
    const QByteArray &data;
    qsizetype sent = 0;
};

// libcurl's read callback copies at most size*count bytes from the offset and returns that count,
// and 0 marks the end of the message. A 10000-byte message read through 4096-byte buffers gives
// 4096, 4096, 1808, then 0.
size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *up = static_cast<Upload *>(user);
    const size_t left = size_t(up->data.size() - up->sent);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, up->data.constData() + up->sent, n);
    up->sent += qsizetype(n);
    return n;
}

// These deleters let each early return below free the libcurl objects made so far.
struct EasyDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); } // sends QUIT and closes the connection
};
struct ListDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct UrlDeleter
{
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

// Trims the address and wraps it in angle brackets, the form MAIL FROM and RCPT TO take: " a@b "
// gives "<a@b>".
QByteArray bracketed(const QString &address)
{
    return '<' + address.trimmed().toUtf8() + '>';
}

} // namespace

Result<void> sendMail(const SmtpAccount &account, const QString &envelopeFrom, const QStringList &recipients,
                      const QByteArray &message)
{
    static std::once_flag once;
    // curl_global_init runs once per process, and a concurrent first call waits for it to finish.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // These checks come before any handle or connection is made.
    if (account.host.trimmed().isEmpty())
        return Error{QStringLiteral("Aucun serveur SMTP n'est indiqué dans les paramètres de messagerie.")};
    if (recipients.isEmpty())
        return Error{QStringLiteral("Aucune adresse de destinataire n'est indiquée.")};
    if (!account.caFile.isEmpty() && !QFileInfo(account.caFile).isReadable())
        return Error{
            QStringLiteral("Le fichier du certificat de l'autorité « %1 » est introuvable ou illisible.")
                .arg(account.caFile)};

    // The URL is assembled by parts, so a server name typed with "/" or "@" cannot reshape it.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // Only 465 selects the smtps scheme. Ports such as 25 or 587 use smtp, and TLS then depends on
    // CURLOPT_USE_SSL below.
    const bool implicitTls = account.port == 465;
    const QByteArray host = account.host.trimmed().toUtf8();
    if (curl_url_set(url.get(), CURLUPART_SCHEME, implicitTls ? "smtps" : "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(account.port).constData(), 0) !=
            CURLUE_OK) {
        return Error{QStringLiteral("« %1 » n'est pas un nom de serveur SMTP valide.").arg(account.host)};
    }

    // Declared after `url`, the handle is destroyed before the URL object it reads from.
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return Error{QStringLiteral("Le client de messagerie n'a pas pu être initialisé.")};
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QString &r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), bracketed(r).constData()));

    // libcurl writes its detailed error text here during perform, so the buffer must live until
    // then.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Upload upload{message};
    const QByteArray from = bracketed(envelopeFrom);
    const QByteArray user = account.user.toUtf8();
    // Not const, because it is overwritten with zeros once the transfer ends.
    QByteArray password = account.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(account.caFile);

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // A password goes only through an encrypted connection: an attacker who strips STARTTLS from the
    // server's answer must get a refusal, not the password. Without one, TLS is taken when offered.
    const bool authenticates = !user.isEmpty();
    // With CURLUSESSL_ALL, a server without STARTTLS makes perform return CURLE_USE_SSL_FAILED,
    // which is reported below with its own message.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(authenticates ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // The sending blocks the window: a server that never answers must not hold it for ever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next line, this aborts a transfer that stays under 1 byte per second for
    // 120 seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // The size is announced beforehand, and readChunk delivers exactly that many bytes.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    const CURLcode result = curl_easy_perform(c);
    curl.reset(); // disconnect before anything else, whatever happened
    // This copy of the password is overwritten whatever the result.
    password.fill('\0');
    if (result == CURLE_OK)
        return {};
    if (result == CURLE_USE_SSL_FAILED)
        return Error{
            QStringLiteral("Le serveur SMTP « %1 » (port %2) ne propose pas de connexion chiffrée "
                           "(STARTTLS) : le message n'a pas été envoyé et le mot de passe n'a pas été "
                           "transmis. Avec un identifiant de messagerie, la connexion doit être chiffrée "
                           ": utilisez le port 465 ou un serveur qui offre STARTTLS.")
                .arg(account.host.trimmed(), QString::number(account.port))};
    // libcurl's own detail is preferred, and the generic text for the code serves when the buffer
    // stayed empty.
    const QString detail =
        errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
    return Error{QStringLiteral("L'envoi du message a échoué: %1").arg(platform::systemText(detail))};
}

} // namespace praxo::messaging
