// Typing into a control as a person's keyboard does, for the widget tests.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace praxo::test {

// Types the text key by key; letters outside ASCII (É, °) arrive as a key carrying their text, as an
// input method sends them.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace praxo::test
