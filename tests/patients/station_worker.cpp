// One workstation driven line by line through the real main window, for tests that need two of them.
// Reads commands on its input and answers each with one line: "ok" followed by what the program told the
// doctor meanwhile (notices joined by " | "), or the text asked for.
//   tab N                    the doctor clicks tab N (the tab-change steps run)
//   type OBJECT TEXT...      types TEXT at the end of the box named OBJECT ("\n" presses Enter)
//   key F10|PageDown|PageUp  a key pressed in the window
//   text OBJECT              answers the box's text (line breaks as "\n")
// Usage: station_worker DATABASE-URL
#include "RecordingLauncher.h"
#include "app/MainProgram.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "shell/ui/TPraxo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QtTest>

using namespace praxo;

namespace {

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    platform::ScriptedPrompter prompter;
    platform::SystemClock clock;
    test::RecordingLauncher launcher;
    app::MainProgram program(QString::fromLocal8Bit(argv[1]), app::Services{&prompter, &clock, &launcher});
    program.setRunPasswordOnShow(false);
    shell::ui::TPraxo &window = program.window();
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return 3;

    QTextStream in(stdin), out(stdout);
    out << "ready\n";
    out.flush();
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        prompter.clear();
        const QStringList words = line.split(QLatin1Char(' '));
        const QString &command = words.value(0);
        QString answer = QStringLiteral("ok");
        if (command == QLatin1String("tab")) {
            window.findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))
                ->setCurrentIndex(words.value(1).toInt());
        } else if (command == QLatin1String("type")) {
            auto *box = window.findChild<QWidget *>(words.value(1));
            if (!box) {
                out << "error no box " << words.value(1) << '\n';
                out.flush();
                continue;
            }
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            const QStringList lines = words.mid(2).join(QLatin1Char(' ')).split(QStringLiteral("\\n"));
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(box, Qt::Key_Return);
                QTest::keyClicks(box, lines[i]);
            }
        } else if (command == QLatin1String("key")) {
            const QString name = words.value(1);
            const Qt::Key key = name == QLatin1String("F10")        ? Qt::Key_F10
                                : name == QLatin1String("PageDown") ? Qt::Key_PageDown
                                                                    : Qt::Key_PageUp;
            QTest::keyClick(window.windowHandle(), key);
        } else if (command == QLatin1String("text")) {
            QWidget *box = window.findChild<QWidget *>(words.value(1));
            QString text;
            if (auto *edit = qobject_cast<QLineEdit *>(box))
                text = edit->text();
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(box))
                text = memo->toPlainText();
            out << text.replace(QLatin1Char('\n'), QStringLiteral("\\n")) << '\n';
            out.flush();
            continue;
        }
        QApplication::processEvents();
        const QStringList told = prompter.notices();
        if (!told.isEmpty())
            answer += QLatin1Char(' ') +
                      told.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << answer << '\n';
        out.flush();
    }
    return 0;
}
