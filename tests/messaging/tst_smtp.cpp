// Sending through a real SMTP server on loopback: AUTH only under TLS, a relay in clear, STARTTLS with the
// practice's own certificate authority, implicit TLS, errors.
#include "messaging/MailMessage.h"
#include "messaging/SmtpSender.h"

#include "MessagingFixtures.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>

using namespace praxo;
using namespace praxo::messaging;
using namespace Qt::StringLiterals;
using Tls = test::SmtpTestServer::Tls;
using Auth = test::SmtpTestServer::Auth;

class TestSmtp : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home; // nothing of the real home is touched

    // The account fields come in this order: host, port, user, password, authority file. The
    // authority is passed only when the server wrote a certificate file, so TLS servers are
    // verified against their own authority.
    static SmtpAccount account(const test::SmtpTestServer &server)
    {
        // A server without TLS has no authority file to give.
        return {server.host(), server.port(), QString::fromUtf8(test::SmtpTestServer::user),
                QString::fromUtf8(test::SmtpTestServer::password),
                QFile::exists(server.certificate()) ? server.certificate() : QString()};
    }
    // Reply-To and the read-receipt address are both set to the sender, and there are two
    // recipients. This lets the header checks tell each field apart.
    static MailMessage letter(const QStringList &body)
    {
        MailMessage m;
        m.from = u"jean.dupont@cabinet.fr"_s;
        m.replyTo = m.from;
        m.to = {u"cardio@hopital.fr"_s, u"copie@hopital.fr"_s};
        m.subject = u"Compte rendu d'examen médical"_s;
        m.bodyLines = body;
        m.receiptTo = m.from;
        return m;
    }
    // The French reason of a failed sending; empty when it went.
    static QString send(const SmtpAccount &acc, const MailMessage &m)
    {
        // A fixed date of 5 March 2006 at 10:30 keeps the composed text the same on every run. The
        // envelope sender and recipients are passed apart from the composed text.
        return sendMail(acc, m.from, m.to, composeMessage(m, QDateTime(QDate(2006, 3, 5), QTime(10, 30))))
            .error();
    }

private Q_SLOTS:
    // There are two rows: a relay reached in clear without a login, and STARTTLS with a login. The
    // charset column is what the server reports after decoding. It is utf-8 for the row whose body
    // holds β, a character outside windows-1252.
    void sent_isReceivedAsComposed_data()
    {
        QTest::addColumn<Tls>("tls");
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QString>("charset");
        // The empty first line, the line that starts with a dot and the 90-character line check
        // that the body survives the SMTP transfer unchanged. The dot tests dot-stuffing and the
        // long line tests that no wrapping is added.
        const QStringList french{QString(),
                                 u"MARTIN"_s,
                                 u"Élodie"_s,
                                 u"Traitement: 1 cp = 500 mg, cœur"_s,
                                 u".ligne commençant par un point"_s,
                                 QString(90, u'x'),
                                 u"****FIN****"_s};
        const QStringList greek{u"β-bloquant 5 µg"_s, u"fin"_s};
        QTest::newRow("relay in clear, no user, Windows-1252")
            << Tls::None << false << french << u"windows-1252"_s;
        QTest::newRow("STARTTLS, user, UTF-8") << Tls::StartTls << true << greek << u"utf-8"_s;
    }
    void sent_isReceivedAsComposed()
    {
        QFETCH(Tls, tls);
        QFETCH(bool, withUser);
        QFETCH(QStringList, body);
        QFETCH(QString, charset);
        test::SmtpTestServer server;
        // Port 0 lets the system pick a free port. Auth::Relay accepts mail without a login, while
        // Auth::Required demands one.
        const QString started = server.start(tls, u"127.0.0.1"_s, 0, withUser ? Auth::Required : Auth::Relay);
        QVERIFY2(started.isEmpty(), qPrintable(started));

        const MailMessage m = letter(body);
        SmtpAccount acc = account(server);
        // With no user the sender must not attempt AUTH, and the relay row then expects
        // "authenticated" to be false.
        if (!withUser)
            acc.user.clear();
        QCOMPARE(send(acc, m), QString());
        QVERIFY(server.waitForMessages(1));
        const QJsonObject got = server.received().first();
        QCOMPARE(got[u"authenticated"_s].toBool(), withUser);
        if (withUser)
            QCOMPARE(got[u"login"_s].toString(), QString::fromUtf8(test::SmtpTestServer::user));
        QCOMPARE(got[u"tls"_s].toBool(), tls != Tls::None);
        QCOMPARE(got[u"mail_from"_s].toString(), m.from);
        // Both recipients appear in the envelope, in the order of m.to.
        QCOMPARE(got[u"rcpt_tos"_s].toArray().toVariantList(), QVariantList({m.to[0], m.to[1]}));
        const QJsonObject headers = got[u"headers"_s].toObject();
        QCOMPARE(headers[u"From"_s].toString(), m.from);
        QCOMPARE(headers[u"Reply-To"_s].toString(), m.from);
        QCOMPARE(headers[u"To"_s].toString(), u"cardio@hopital.fr, copie@hopital.fr"_s);
        QCOMPARE(headers[u"Subject"_s].toString(), m.subject);
        QCOMPARE(headers[u"Disposition-Notification-To"_s].toString(), m.from);
        QVERIFY(!headers[u"Date"_s].toString().isEmpty());
        QVERIFY(!headers[u"Message-ID"_s].toString().isEmpty());
        QCOMPARE(got[u"content_type"_s].toString(), u"text/plain"_s);
        QCOMPARE(got[u"charset"_s].toString(), charset);
        // The expected body ends every line, the last one included, with CRLF.
        QString expected;
        for (const QString &line : body)
            expected += line + u"\r\n"_s;
        QCOMPARE(got[u"body"_s].toString(), expected);
        // Any AUTH attempt the server recorded must have taken place under TLS.
        for (const QJsonObject &attempt : server.authAttempts())
            QVERIFY(attempt[u"tls"_s].toBool());
    }

    // The account still has a user and a password, but the server offers no STARTTLS. Sending must
    // stop before AUTH.
    void userWithoutTls_passwordIsNeverSent()
    {
        // A server that does not offer STARTTLS, as one whose offer an attacker strips from the answer.
        test::SmtpTestServer server;
        const QString started = server.start(Tls::None);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString error = send(account(server), letter({u"Compte rendu"_s}));
        QVERIFY2(error.contains(u"ne propose pas de connexion chiffrée"_s), qPrintable(error));
        QVERIFY(error.contains(u"le mot de passe n'a pas été transmis"_s));
        // The error text never echoes the password.
        QVERIFY(!error.contains(QString::fromUtf8(test::SmtpTestServer::password)));
        // The pause gives any late AUTH command time to reach the server before the test checks
        // that none was recorded.
        QTest::qWait(200);
        QCOMPARE(server.authAttempts(), QList<QJsonObject>{});
        QVERIFY(server.received().isEmpty());
    }

    void implicitTls_onPort465()
    {
        // A loopback address of its own keeps port 465 free of any other test.
        const QString host = u"127.%1.%2.%3"_s.arg(QRandomGenerator::global()->bounded(1, 250))
                                 .arg(QRandomGenerator::global()->bounded(1, 250))
                                 .arg(QRandomGenerator::global()->bounded(2, 250));
        test::SmtpTestServer server;
        const QString started = server.start(Tls::Implicit, host, 465);
        // Binding a low port can be refused on some systems, so this case is skipped rather than
        // failed.
        if (!started.isEmpty())
            QSKIP(qPrintable(u"port 465 not available here: "_s + started));
        QCOMPARE(send(account(server), letter({u"chiffré dès le premier octet"_s})), QString());
        QVERIFY(server.waitForMessages(1));
        QVERIFY(server.received().first()[u"tls"_s].toBool());
    }

    // Each row names one change to a working account and a fragment the error must contain. TLS
    // and connection failures share the general prefix, followed by the client's own text.
    void failures_comeBackWithTheClientsText_data()
    {
        QTest::addColumn<Tls>("tls");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        QTest::newRow("wrong password")
            << Tls::StartTls << u"password"_s << u"L'envoi du message a échoué: "_s;
        // Without an authority file, the server's self-made certificate would have to be trusted
        // by the system store, and it is not.
        QTest::newRow("certificate not trusted by the system")
            << Tls::StartTls << u"ca"_s << u"L'envoi du message a échoué: "_s;
        QTest::newRow("another authority's file")
            << Tls::StartTls << u"otherca"_s << u"L'envoi du message a échoué: "_s;
        // A path to a missing authority file gets its own message, not the general prefix.
        QTest::newRow("authority file missing")
            << Tls::StartTls << u"noca"_s << u"Le fichier du certificat de l'autorité"_s;
        QTest::newRow("nobody listening") << Tls::None << u"port"_s << u"L'envoi du message a échoué: "_s;
        QTest::newRow("server name with a path")
            << Tls::None << u"host"_s << u"n'est pas un nom de serveur SMTP valide"_s;
        QTest::newRow("no server") << Tls::None << u"nohost"_s << u"Aucun serveur SMTP"_s;
    }
    void failures_comeBackWithTheClientsText()
    {
        QFETCH(Tls, tls);
        QFETCH(QString, change);
        QFETCH(QString, said);
        test::SmtpTestServer server;
        const QString started = server.start(tls);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // The second server is started only for "otherca". It supplies a valid certificate from an
        // authority unrelated to the first server.
        test::SmtpTestServer other;
        SmtpAccount acc = account(server);
        if (change == u"password")
            acc.password = u"faux"_s;
        if (change == u"ca")
            acc.caFile.clear();
        if (change == u"otherca") {
            const QString otherStarted = other.start(Tls::StartTls);
            QVERIFY2(otherStarted.isEmpty(), qPrintable(otherStarted));
            acc.caFile = other.certificate();
        }
        if (change == u"noca")
            acc.caFile = server.certificate() + u".absent"_s;
        if (change == u"port") {
            // Stopping the server leaves nothing listening on the account's port.
            server.stop();
        }
        // A host with a slash and an "@" is rejected as an invalid server name.
        if (change == u"host")
            acc.host = u"127.0.0.1/evil@other"_s;
        if (change == u"nohost")
            acc.host.clear();
        const QString error = send(acc, letter({u"x"_s}));
        QVERIFY2(error.contains(said), qPrintable(error));
        QVERIFY(!error.contains(QString::fromUtf8(test::SmtpTestServer::password)));
        // No row may deliver a message.
        QVERIFY(server.received().isEmpty());
        // The password never went to a server whose certificate was not verified.
        if (change != u"password")
            QCOMPARE(server.authAttempts(), QList<QJsonObject>{});
    }
};

QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
