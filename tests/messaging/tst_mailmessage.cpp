// Pieces of a sent message: port setting, charset choice, header and body encodings, connection state.
#include "messaging/Connectivity.h"
#include "messaging/MailMessage.h"

#include "TestEnvironment.h"

#include <QTest>

using namespace praxo::messaging;
using praxo::Result;
using namespace Qt::StringLiterals;

class TestMailMessage : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home; // nothing of the real home is touched

private Q_SLOTS:
    // An empty setting means 25 and surrounding blanks are ignored. Text that is not a whole
    // number and numbers outside 1 to 65535 give an error naming the value.
    void port_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty is 25") << QString() << 25 << QString();
        QTest::newRow("587") << u"587"_s << 587 << QString();
        QTest::newRow("blanks around") << u" 465 "_s << 465 << QString();
        QTest::newRow("not a number")
            << u"vingt-cinq"_s << -1 << u"'vingt-cinq' n'est pas une valeur entière correcte"_s;
        QTest::newRow("decimal") << u"25.5"_s << -1 << u"'25.5' n'est pas une valeur entière correcte"_s;
        QTest::newRow("zero") << u"0"_s << -1
                              << u"Le port « 0 » n'est pas un port SMTP valide (de 1 à 65535)."_s;
        QTest::newRow("too large") << u"70000"_s << -1
                                   << u"Le port « 70000 » n'est pas un port SMTP valide (de 1 à 65535)."_s;
    }
    void port()
    {
        QFETCH(QString, setting);
        QFETCH(int, port);
        QFETCH(QString, error);
        // valueOr(-1) yields -1 whenever parsing failed, and error() is empty on success.
        const Result<int> parsed = parsePort(setting);
        QCOMPARE(parsed.valueOr(-1), port);
        QCOMPARE(parsed.error(), error);
    }

    // Text that windows-1252 can hold, including € and œ, keeps that charset. One character
    // outside it, such as β or an emoji, switches the whole text to utf-8.
    void charset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("ascii") << u"Bonjour"_s << QByteArray("windows-1252");
        QTest::newRow("accents, euro, oe") << u"Élodie 15 € cœur"_s << QByteArray("windows-1252");
        QTest::newRow("Greek letter") << u"dose 5 µg, β-bloquant"_s << QByteArray("utf-8");
        QTest::newRow("emoji") << u"merci 🙂"_s << QByteArray("utf-8");
    }
    void charset()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, charset);
        QCOMPARE(charsetFor(text), charset);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QByteArray("abc\r\n") << QByteArray("abc\r\n");
        // '=' becomes =3D and the byte \xe9 becomes =E9, while the space in the middle of the line
        // stays as it is.
        QTest::newRow("equals and 8-bit") << QByteArray("a=b \xe9\r\n") << QByteArray("a=3Db =E9\r\n");
        // A space or tab just before a line end is encoded (=20, =09), and a bare LF is written as
        // CRLF.
        QTest::newRow("blank at line end")
            << QByteArray("fin \r\nx\t\r\n") << QByteArray("fin=20\r\nx=09\r\n");
        QTest::newRow("lone LF is a line end") << QByteArray("a\nb") << QByteArray("a\r\nb");
        // An 80-character line is cut after 75 characters with a soft break "=" and goes on with
        // the remaining 5.
        QTest::newRow("long line") << QByteArray(80, 'x') + "\r\n"
                                   << QByteArray(75, 'x') + "=\r\n" + QByteArray(5, 'x') + "\r\n";
    }
    void quotedPrintable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoded);
        QCOMPARE(praxo::messaging::quotedPrintable(bytes), encoded);
        // Splitting on LF leaves each line's CR in place, so 77 allows 76 characters plus the CR,
        // e.g. 75 'x', then '=', then '\r'.
        for (const QByteArray &line : encoded.split('\n'))
            QVERIFY(line.size() <= 77);
    }

    // The subject contains CRLF followed by a Bcc line. In the header block (everything before the
    // first blank line), the CRLF is turned into two spaces ("Objet  Bcc: …"), so no separate Bcc
    // header appears. No return receipt is requested, so there is no Disposition-Notification-To.
    void headers_cannotBeInjectedThroughTheSubject()
    {
        MailMessage m;
        m.from = u"moi@x.fr"_s;
        m.replyTo = m.from;
        m.to = {u"toi@y.fr"_s};
        m.subject = u"Objet\r\nBcc: espion@z.fr"_s;
        m.bodyLines = {u"texte"_s};
        const QByteArray message = composeMessage(m, QDateTime(QDate(2006, 3, 5), QTime(10, 0)));
        const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
        QVERIFY(!head.contains("\r\nBcc:"));
        QVERIFY(head.contains("Subject: Objet  Bcc: espion@z.fr\r\n"));
        QVERIFY(!head.contains("Disposition-Notification-To"));
    }

    // ASCII text is kept unchanged. Other text starts an encoded word in the charset charsetFor
    // would pick: windows-1252 for accents, utf-8 for β.
    void headerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("ascii kept") << u"Compte rendu"_s << QByteArray("Compte rendu");
        QTest::newRow("accents") << u"Compte rendu d'examen médical"_s << QByteArray("=?windows-1252?B?");
        QTest::newRow("outside the code page") << u"β"_s << QByteArray("=?utf-8?B?zrI=?=");
    }
    void headerText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, start);
        const QByteArray encoded = praxo::messaging::headerText(text);
        QVERIFY2(encoded.startsWith(start), encoded.constData());
        // Each folded piece, once trimmed, must stay within the 75-character limit on an encoded
        // word.
        for (const QByteArray &word : encoded.split('\n'))
            QVERIFY(word.trimmed().size() <= 75);
    }

    void addresses()
    {
        // Both ';' and ',' separate addresses. Blanks are trimmed and empty entries dropped, and
        // an empty input gives an empty list.
        QCOMPARE(splitAddresses(u" a@x.fr; b@y.fr ,, "_s), (QStringList{u"a@x.fr"_s, u"b@y.fr"_s}));
        QCOMPARE(splitAddresses(QString()), QStringList{});
    }

    // Only Disconnected and Local count as not connected. Unknown counts as connected, so an
    // undetermined state does not stop a sending.
    void reachability_data()
    {
        using R = QNetworkInformation::Reachability;
        QTest::addColumn<R>("state");
        QTest::addColumn<bool>("connected");
        QTest::newRow("unknown") << R::Unknown << true;
        QTest::newRow("disconnected") << R::Disconnected << false;
        QTest::newRow("this machine only") << R::Local << false;
        QTest::newRow("practice network") << R::Site << true;
        QTest::newRow("online") << R::Online << true;
    }
    void reachability()
    {
        QFETCH(QNetworkInformation::Reachability, state);
        QFETCH(bool, connected);
        QCOMPARE(countsAsConnected(state), connected);
    }
};

// No widget is used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
