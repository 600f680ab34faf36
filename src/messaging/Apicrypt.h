// Encryption of the HPRIM text by the Apicrypt library: two files in the practice folder and two timers.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace praxo::platform {
class Prompter;
}

namespace praxo::messaging {

// Hands the clear text to "dllapi.so" through "cryptage.txt" and waits, without time limit, for
// "cryptage.txt.api". Timer2 waits for the clear file and calls the library; Timer1 waits for the
// encrypted file. Only one encryption runs at a time: a new start deletes both files first.
class ApicryptBridge : public QObject
{
    Q_OBJECT

public:
    // `apicryptUser` reads the user each time an encryption starts.
    ApicryptBridge(QString folder, std::function<QString()> apicryptUser, platform::Prompter &prompter,
                   QObject *parent = nullptr);

    QString libraryPath() const;
    QString clearFile() const;
    QString encryptedFile() const;
    QString keysFolder() const;

    // Starts an encryption of these lines when the library is there; false when it is not (nothing
    // then happens) or when the files could not be prepared (the reason was shown).
    bool start(const QStringList &lines);

    QTimer &timer1() { return m_timer1; }
    QTimer &timer2() { return m_timer2; }

Q_SIGNALS:
    // The encrypted file's text, lines separated by "\n".
    void encryptedTextArrived(const QString &text);

private:
    void Timer2Timer();
    void Timer1Timer();
    void callLibrary(const QString &user);

    QString m_folder;
    std::function<QString()> m_apicryptUser;
    platform::Prompter &m_prompter;
    QTimer m_timer1;
    QTimer m_timer2;
};

} // namespace praxo::messaging
