// Encryption of the HPRIM text by the Apicrypt library: two files in the practice folder and two timers.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::messaging {

// Hands the clear text to "dllapi.so" through "cryptage.txt" and waits for "cryptage.txt.api". Timer2
// waits for the clear file and calls the library; Timer1 waits for the encrypted file. Only one
// encryption runs at a time: a new start ends the running one and deletes both files first.
//
// Each encryption has a generation; its result is taken only while it is the current one. However it
// ends, the doctor is told when it failed, and the clear text does not stay on disk.
class ApicryptBridge : public QObject
{
    Q_OBJECT

public:
    // From the start of an encryption, or from the library's return, to the encrypted file.
    static constexpr int kWaitLimitSeconds = 30;

    // `apicryptUser` reads the user each time an encryption starts; `clock` times the wait.
    ApicryptBridge(QString folder, std::function<QString()> apicryptUser, platform::Prompter &prompter,
                   const platform::Clock &clock, QObject *parent = nullptr);
    ~ApicryptBridge() override;

    QString libraryPath() const;
    QString clearFile() const;
    QString encryptedFile() const;
    QString keysFolder() const;

    // Starts an encryption of these lines and returns its generation (never 0); 0 when none could start
    // (no usable library, files that could not be prepared): the reason was shown.
    quint64 start(const QStringList &lines);
    // Ends the running encryption, if any: its result is never taken, the clear file is removed.
    void cancel();
    bool isRunning() const { return m_timer1.isActive() || m_timer2.isActive(); }
    quint64 generation() const { return m_generation; }

    // The files an encryption interrupted by the end of a run may have left.
    void removeLeftovers();

    QTimer &timer1() { return m_timer1; }
    QTimer &timer2() { return m_timer2; }

Q_SIGNALS:
    // The encrypted file's text, lines separated by "\n".
    void encryptedTextArrived(quint64 generation, const QString &text);
    // The encryption ended without a result; the reason was shown.
    void encryptionFailed(quint64 generation);

private:
    void Timer2Timer();
    void Timer1Timer();
    QString callLibrary(const QString &user);
    QString unusableLibrary() const;
    void fail(const QString &text);
    bool waitedTooLong() const;

    QString m_folder;
    std::function<QString()> m_apicryptUser;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    QTimer m_timer1;
    QTimer m_timer2;
    quint64 m_generation = 0;
    QDateTime m_deadline;
};

} // namespace praxo::messaging
