// Files, timers and the call into the Apicrypt library.
#include "Apicrypt.h"

#include "HprimText.h"
#include "MailMessage.h"
#include "platform/Prompter.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSaveFile>

namespace praxo::messaging {
namespace {

const QString kCaption = QStringLiteral("HPRIM");

// The library's export, C calling convention: clear file, user, folder ending with "/", three null
// texts and 0.
using Crypter2 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                         int);

} // namespace

ApicryptBridge::ApicryptBridge(QString folder, std::function<QString()> apicryptUser,
                               platform::Prompter &prompter, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_apicryptUser(std::move(apicryptUser)),
      m_prompter(prompter)
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    for (QTimer *t : {&m_timer1, &m_timer2})
        t->setInterval(100);
    connect(&m_timer2, &QTimer::timeout, this, &ApicryptBridge::Timer2Timer);
    connect(&m_timer1, &QTimer::timeout, this, &ApicryptBridge::Timer1Timer);
}

QString ApicryptBridge::libraryPath() const
{
    return m_folder + QStringLiteral("/dllapi.so");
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

bool ApicryptBridge::start(const QStringList &lines)
{
    if (!QFileInfo::exists(libraryPath()))
        return false;
    // A stale encrypted file left in place would be taken for this text's encryption.
    for (const QString &path : {encryptedFile(), clearFile()}) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            m_prompter.notify(kCaption,
                              QStringLiteral("Le fichier « %1 » ne peut pas être supprimé: %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()),
                              platform::Icon::Warning);
            return false;
        }
    }
    // Written whole under a temporary name, so the library never meets half a text.
    const QString text = crlfText(lines);
    QSaveFile file(clearFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeIn(charsetFor(text), text)) < 0 ||
        !file.commit()) {
        m_prompter.notify(kCaption,
                          QStringLiteral("Le fichier « %1 » ne peut pas être écrit: %2")
                              .arg(QDir::toNativeSeparators(clearFile()), file.errorString()),
                          platform::Icon::Warning);
        return false;
    }
    m_timer2.start();
    return true;
}

void ApicryptBridge::Timer2Timer()
{
    if (!QFileInfo::exists(clearFile()))
        return;
    if (!QFileInfo(keysFolder()).isDir()) {
        m_timer2.stop();
        m_prompter.notify(kCaption, QStringLiteral("Le répertoire <Clefs> d'Apicrypt n'existe pas"),
                          platform::Icon::Warning);
        return;
    }
    const QString user = m_apicryptUser ? m_apicryptUser() : QString();
    m_timer2.stop();
    if (!user.isEmpty()) {
        callLibrary(user);
    } else {
        m_prompter.notify(kCaption, QStringLiteral("Il n'y a pas d'utilisateur enregistré pour Apicrypt"),
                          platform::Icon::Warning);
    }
    m_timer1.start();
}

void ApicryptBridge::callLibrary(const QString &user)
{
    // Loaded by its full path only, never searched for; it stays loaded for the rest of the run.
    QLibrary library(libraryPath());
    const auto crypter = reinterpret_cast<Crypter2>(library.resolve("APICcrypter2"));
    if (!crypter)
        return;
    const QByteArray file = QFile::encodeName(clearFile());
    const QByteArray name = user.toUtf8();
    const QByteArray folder = QFile::encodeName(m_folder + QLatin1Char('/'));
    crypter(file.constData(), name.constData(), folder.constData(), nullptr, nullptr, nullptr, 0);
}

void ApicryptBridge::Timer1Timer()
{
    QFile file(encryptedFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    m_timer1.stop();
    Q_EMIT encryptedTextArrived(memoText(platform::textLines(QString::fromUtf8(file.readAll()))));
}

} // namespace praxo::messaging
