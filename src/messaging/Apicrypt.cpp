// Files, timers and the call into the Apicrypt library.
#include "Apicrypt.h"

#include "HprimText.h"
#include "MailMessage.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/SystemWords.h"
#include "platform/TextLines.h"
#include "platform/TrustedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace praxo::messaging {
namespace {

// The caption of every message this bridge shows.
const QString kCaption = QStringLiteral("HPRIM");

// The library's export, C calling convention: clear file, user, folder ending with "/", three null
// texts and 0. 0 means the encrypted file was written.
using Crypter2 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                         int);

// Adds the sentence saying that nothing was sent to each failure that happens before encryption.
QString nothingSent(const QString &why)
{
    return why + QStringLiteral("\nLe message n'a pas été chiffré : rien n'a été envoyé.");
}

} // namespace

// Both timers poll every 100 ms but are not started here. Timer2 waits for the clear file and then
// calls the library; Timer1 then waits for the encrypted file.
ApicryptBridge::ApicryptBridge(QString folder, std::function<QString()> apicryptUser,
                               platform::Prompter &prompter, const platform::Clock &clock, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_apicryptUser(std::move(apicryptUser)),
      m_prompter(prompter), m_clock(clock)
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    for (QTimer *t : {&m_timer1, &m_timer2})
        t->setInterval(100);
    connect(&m_timer2, &QTimer::timeout, this, &ApicryptBridge::Timer2Timer);
    connect(&m_timer1, &QTimer::timeout, this, &ApicryptBridge::Timer1Timer);
}

// A run still going when the bridge is destroyed is cancelled, and its files are removed.
ApicryptBridge::~ApicryptBridge()
{
    cancel();
}

// When neither file exists, the practice folder's path is returned, so the missing-library message
// names that path.
QString ApicryptBridge::libraryPath() const
{
    // A library the practice put in its folder comes first; else the one installed with the program.
    const QString own = m_folder + QStringLiteral("/dllapi.so");
    if (QFileInfo::exists(own))
        return own;
    const QString installed = platform::programLibraryFolder() + QStringLiteral("/dllapi.so");
    return QFileInfo::exists(installed) ? installed : own;
}
QString ApicryptBridge::clearFile() const
{
    return m_folder + QStringLiteral("/cryptage.txt");
}
QString ApicryptBridge::encryptedFile() const
{
    return m_folder + QStringLiteral("/cryptage.txt.api");
}
QString ApicryptBridge::keysFolder() const
{
    return m_folder + QStringLiteral("/clefs");
}

// An empty result means the library can be used; otherwise it holds the reason for refusing it.
QString ApicryptBridge::unusableLibrary() const
{
    if (!QFileInfo::exists(libraryPath()))
        return QStringLiteral("La bibliothèque de chiffrement « %1 » est absente.")
            .arg(QDir::toNativeSeparators(libraryPath()));
    return platform::untrustedLibraryReason(libraryPath());
}

// Writes the clear text and starts polling. It returns the new run's generation number, or 0 when
// refused; the signals carry this number so a receiver can match them to the call.
quint64 ApicryptBridge::start(const QStringList &lines)
{
    // A run already going is stopped, and its files removed, before a new one begins.
    cancel();
    // Refused before the clear text is ever written.
    if (const QString why = unusableLibrary(); !why.isEmpty()) {
        // Refusal is shown as a warning and returns 0 without touching the folder.
        m_prompter.notify(kCaption, nothingSent(why), platform::Icon::Warning);
        return 0;
    }
    // A stale encrypted file left in place would be taken for this text's encryption.
    for (const QString &path : {encryptedFile(), clearFile()}) {
        // Both files must be gone before writing; if either cannot be removed, the start is
        // refused.
        QFile file(path);
        if (file.exists() && !file.remove()) {
            m_prompter.notify(
                kCaption,
                nothingSent(QStringLiteral("Le fichier « %1 » ne peut pas être supprimé: %2")
                                .arg(QDir::toNativeSeparators(path), platform::fileErrorText(file))),
                platform::Icon::Warning);
            return 0;
        }
    }
    // The whole letter in clear: readable by this account alone, and only until the library has read it.
    const QString text = crlfText(lines);
    // The bytes use the charset that charsetFor chooses for this text.
    const QByteArray bytes = encodeIn(charsetFor(text), text);
    QFile file(clearFile());
    // NewOnly fails when the file already exists, so the write never lands in a file that appeared
    // after the removal. The permissions give owner read and write only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = platform::fileErrorText(file);
        file.close();
        // A partly written clear file is removed before the failure is reported.
        QFile::remove(clearFile());
        m_prompter.notify(kCaption,
                          nothingSent(QStringLiteral("Le fichier « %1 » ne peut pas être écrit: %2")
                                          .arg(QDir::toNativeSeparators(clearFile()), error)),
                          platform::Icon::Warning);
        return 0;
    }
    file.close();
    // The generation only advances once the file is fully written; a refused start keeps the
    // previous number.
    ++m_generation;
    m_deadline = m_clock.now().addSecs(kWaitLimitSeconds);
    // The deadline gives the library kWaitLimitSeconds to find the clear file before Timer2 gives
    // up.
    m_timer2.start();
    return m_generation;
}

void ApicryptBridge::cancel()
{
    // Leftover files are removed only when isRunning() held before the timers were stopped, so a
    // cancel with nothing running leaves the folder untouched.
    const bool running = isRunning();
    m_timer1.stop();
    m_timer2.stop();
    if (running)
        removeLeftovers();
}

void ApicryptBridge::removeLeftovers()
{
    // Removing a file that is not there is harmless, so both paths are tried every time.
    for (const QString &path : {clearFile(), encryptedFile()})
        QFile::remove(path);
}

// True once the clock reaches the deadline set by the latest start or hand-over to Timer1.
bool ApicryptBridge::waitedTooLong() const
{
    return m_clock.now() >= m_deadline;
}

// Every failure after the start goes through here: it stops both timers, removes both files, shows
// the text and emits the current generation.
void ApicryptBridge::fail(const QString &text)
{
    m_timer1.stop();
    m_timer2.stop();
    removeLeftovers();
    m_prompter.notify(kCaption, text, platform::Icon::Warning);
    Q_EMIT encryptionFailed(m_generation);
}

// On each tick, a missing clear file keeps it waiting until the deadline. A missing keys folder or
// an empty user ends the run at once; otherwise the library is called and the wait for the
// encrypted file begins.
void ApicryptBridge::Timer2Timer()
{
    if (!QFileInfo::exists(clearFile())) {
        if (waitedTooLong())
            fail(nothingSent(QStringLiteral("Le fichier « %1 » a disparu avant le chiffrement.")
                                 .arg(QDir::toNativeSeparators(clearFile()))));
        return;
    }
    if (!QFileInfo(keysFolder()).isDir()) {
        fail(QStringLiteral("Le répertoire <Clefs> d'Apicrypt n'existe pas"));
        return;
    }
    // Without a user function, the user is empty and the run fails with the message below.
    const QString user = m_apicryptUser ? m_apicryptUser() : QString();
    if (user.isEmpty()) {
        fail(QStringLiteral("Il n'y a pas d'utilisateur enregistré pour Apicrypt"));
        return;
    }
    // Timer2 is stopped before the call, so the library is called once per start.
    m_timer2.stop();
    if (const QString why = callLibrary(user); !why.isEmpty()) {
        fail(nothingSent(why));
        return;
    }
    // A fresh deadline gives the encrypted file its own kWaitLimitSeconds.
    m_deadline = m_clock.now().addSecs(kWaitLimitSeconds);
    m_timer1.start();
}

// Returns an empty string when the export ran and returned 0; otherwise it returns the message to
// show.
QString ApicryptBridge::callLibrary(const QString &user)
{
    // Checked again right before loading: the file may have changed since the start.
    if (const QString why = unusableLibrary(); !why.isEmpty())
        return why;
    // Loaded by its full path only, never searched for; it stays loaded for the rest of the run.
    QLibrary library(libraryPath());
    // On failure, the message joins the library path with the loader's error text.
    if (!library.load())
        return QStringLiteral("La bibliothèque de chiffrement « %1 » ne peut pas être chargée: %2")
            .arg(QDir::toNativeSeparators(libraryPath()), platform::systemText(library.errorString()));
    // A missing export gives a null pointer, which is reported rather than called.
    const auto crypter = reinterpret_cast<Crypter2>(library.resolve("APICcrypter2"));
    if (!crypter)
        return QStringLiteral("La bibliothèque de chiffrement « %1 » n'offre pas la fonction APICcrypter2.")
            .arg(QDir::toNativeSeparators(libraryPath()));
    const QByteArray file = QFile::encodeName(clearFile());
    const QByteArray name = user.toUtf8();
    // The folder is passed with its trailing slash, as the export expects.
    const QByteArray folder = QFile::encodeName(m_folder + QLatin1Char('/'));
    const int result =
        crypter(file.constData(), name.constData(), folder.constData(), nullptr, nullptr, nullptr, 0);
    // Any result other than 0 is reported with the code and the Apicrypt user it was called with.
    if (result != 0)
        return QStringLiteral("La bibliothèque Apicrypt a refusé de chiffrer le message (code %1). Vérifiez "
                              "l'utilisateur Apicrypt « %2 » et ses clés dans le répertoire <Clefs>.")
            .arg(result)
            .arg(user);
    return {};
}

// On each tick, a missing or unopenable encrypted file keeps it waiting until the deadline. Once
// the file is read, polling stops, both files are removed, and the text is emitted.
void ApicryptBridge::Timer1Timer()
{
    QFile file(encryptedFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        if (waitedTooLong())
            fail(nothingSent(QStringLiteral("Le message crypté n'est pas arrivé dans les %1 secondes.")
                                 .arg(kWaitLimitSeconds)));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_timer1.stop();
    removeLeftovers();
    // The bytes are decoded as UTF-8 and split into lines before memoText; the generation lets the
    // receiver compare the text with the number start returned.
    Q_EMIT encryptedTextArrived(m_generation, memoText(platform::textLines(QString::fromUtf8(bytes))));
}

} // namespace praxo::messaging
