// One workstation making new files through the real main window: F8, the name typed, the year, F10.
// Says "ready", waits for "go" on its input, then prints each file number it was given, one per line.
// Usage: newfile_worker DATABASE-URL COUNT TAG
#include "RecordingLauncher.h"
#include "app/MainProgram.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "shell/ui/TPraxo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QtTest>

using namespace praxo;

namespace {

void press(int key)
{
    // Through the native window, as a typed key comes: the main window sees it before the control.
    QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), Qt::Key(key));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    const QString tag = QString::fromLocal8Bit(argv[3]);
    QTextStream out(stdout), err(stderr);

    platform::ScriptedPrompter prompter;
    platform::SystemClock clock;
    test::RecordingLauncher launcher;
    app::MainProgram program(url, app::Services{&prompter, &clock, &launcher});
    program.setRunPasswordOnShow(false);
    shell::ui::TPraxo &window = program.window();
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return 3;
    auto *number = window.findChild<QLineEdit *>(QStringLiteral("EditNDossier"));
    // Both workstations start numbering together: wait for the word on standard input.
    out << "ready\n";
    out.flush();
    QTextStream in(stdin);
    if (in.readLine() != QLatin1String("go"))
        return 5;

    for (int i = 0; i < count; ++i) {
        prompter.clear();
        prompter.queueYes(); // "Nouveau Dossier ?"
        QTest::keyClick(window.windowHandle(), Qt::Key_F8);
        QTest::keyClicks(QApplication::focusWidget(), tag + QString::number(i)); // "&Nom"
        QTest::qWait(10); // the time a doctor takes to type, in which the other workstation numbers its file
        press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("patient")); // "&Prénom"
        for (int k = 0; k < 3; ++k)
            press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1970")); // "Année"
        const QString given = number->text();
        press(Qt::Key_F10);
        if (prompter.notices() != QStringList{QStringLiteral("Enregistrement Validé")}) {
            err << "file " << i << " not stored: " << prompter.notices().join(QStringLiteral(" | ")) << '\n';
            return 4;
        }
        out << given << '\n';
        out.flush();
    }
    return 0;
}
