// Lines of texts written by memos, the clipboard and other programs, whatever their line breaks.
#include "platform/TextLines.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks that every kind of line break splits lines the same way and that a trailing break adds no
// line.
class TextLinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // No text gives no lines, not one empty line.
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("no break") << u"a"_s << QStringList{u"a"_s};
        // A lone break is one empty line, since the final break closes it rather than opening
        // another.
        QTest::newRow("one empty line") << u"\n"_s << QStringList{QString()};
        QTest::newRow("final break") << u"a\r\n"_s << QStringList{u"a"_s};
        QTest::newRow("empty line kept before the final break")
            << u"a\n\n"_s << QStringList{u"a"_s, QString()};
        QTest::newRow("mixed breaks") << u"a\r\nb\nc\rd"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // CR followed by CRLF counts as two breaks, which leaves an empty line between a and b.
        QTest::newRow("CR CR LF is two breaks") << u"a\r\r\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
        // LF then CR is not read as one pair; it is two breaks, so an empty line appears.
        QTest::newRow("LF CR is two breaks") << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("spaces kept") << u"  a \r\n b  "_s << QStringList{u"  a "_s, u" b  "_s};
    }
    // Each case is checked twice: on the text as given, and on its lines written back with CRLF
    // after each. For example {a, ""} becomes "a\r\n\r\n" and must split into the same two lines.
    void textLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(praxo::platform::textLines(text), lines);
        QString crLf;
        for (const QString &line : lines)
            crLf += line + u"\r\n"_s;
        QCOMPARE(praxo::platform::textLines(crLf), lines);
    }
};

QTEST_GUILESS_MAIN(TextLinesTest)
#include "tst_textlines.moc"
