// A marked clipboard text as another program on the display reads it: the text, and the mark that
// clipboard managers read to leave it out of their history.
#include "platform/SecretClipboard.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace praxo;
using namespace Qt::StringLiterals;

class SecretClipboardTest : public QObject
{
    Q_OBJECT

    // xclip in its own process, while this program's event loop answers the X server for the clipboard.
    static QByteArray readAs(const QString &target)
    {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, target, u"-o"_s});
        QDeadlineTimer deadline(10000);
        while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"xclip"_s).isEmpty())
            QSKIP("xclip is needed");
    }

    void markedText_isOfferedWithItsMark()
    {
        QClipboard &clipboard = *QGuiApplication::clipboard();
        const QString text = u"->VIDALCD\r\n1\r\n47\r\nAllergie à la pénicilline\r\n"_s;
        platform::setSecretText(clipboard, text);
        QVERIFY(platform::holdsSecretText(clipboard));
        QCOMPARE(clipboard.text(), text);

        const QList<QByteArray> targets = readAs(u"TARGETS"_s).split('\n');
        QVERIFY2(targets.contains("x-kde-passwordManagerHint"), targets.join(' ').constData());
        QCOMPARE(readAs(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
        QCOMPARE(QString::fromUtf8(readAs(u"UTF8_STRING"_s)), text);

        // Plain text put there by anything else carries no mark.
        clipboard.setText(u"texte ordinaire"_s);
        QVERIFY(!platform::holdsSecretText(clipboard));
        QVERIFY(!readAs(u"TARGETS"_s).split('\n').contains("x-kde-passwordManagerHint"));
    }
};

QTEST_MAIN(SecretClipboardTest)
#include "tst_secretclipboard.moc"
