// The request sent to the drug companion and the poll that takes its answer.
#include "CompanionPoller.h"

#include "PrescriptionsPage.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/SecretClipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

namespace praxo::prescriptions::ui {

CompanionPoller::CompanionPoller(const CompanionServices &services, QObject *parent)
    : QObject(parent), m_services(services), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("Timer2"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CompanionPoller::poll);
    m_emptyAgain = new QTimer(this);
    m_emptyAgain->setInterval(100);
    connect(m_emptyAgain, &QTimer::timeout, this, [this] {
        if (++m_emptyTries > 20 || m_services.clipboard.text() != m_taken) {
            m_emptyAgain->stop();
            return;
        }
        m_services.clipboard.clear();
    });
}

bool CompanionPoller::isWaiting() const
{
    return m_timer->isActive();
}

CompanionRequest CompanionPoller::currentRequest() const
{
    return m_services.patient.companionRequest(m_services.clock.today());
}

void CompanionPoller::sendRequest()
{
    CompanionRequest request;
    try {
        request = currentRequest();
    } catch (const std::exception &e) {
        // Without the patient's values the companion would check products against a wrong profile.
        report(QString::fromUtf8(e.what()));
        return;
    }
    m_request = requestBlock(request);
    platform::setSecretText(m_services.clipboard, m_request);
    m_services.launcher.launchProgram(m_services.program);
    m_timer->start();
    m_services.page.companionStarted();
}

void CompanionPoller::poll()
{
    const QString text = m_services.clipboard.text();
    const std::optional<QStringList> lines = answerLines(text);
    if (!lines)
        return;
    m_timer->stop();
    m_services.page.appendToMemo(*lines);
    emptyClipboard(text);
    // Every hyphenated line of the whole prescription, the ones written before the answer included.
    record(recordedTexts(m_services.page.memoLines()));
    Q_EMIT answerTaken(*lines);
}

void CompanionPoller::emptyClipboard(const QString &taken)
{
    m_services.clipboard.clear();
    // On X11 the emptying carries the time of the last event this program received; when the answer was put
    // on the clipboard later than that, the X server keeps it there. Reading the clipboard brings a newer
    // time, so the emptying is tried again for a little while, as long as the clipboard still holds the
    // answer taken.
    m_taken = taken;
    m_emptyTries = 0;
    m_emptyAgain->start();
}

void CompanionPoller::stop()
{
    m_timer->stop();
    // The exchange is over: a request nobody read does not stay on the clipboard.
    if (!m_request.isEmpty() && m_services.clipboard.text() == m_request)
        m_services.clipboard.clear();
    m_request.clear();
}

void CompanionPoller::record(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    try {
        m_services.patient.recordInNotes(recordedAppend(texts));
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    }
}

void CompanionPoller::report(const QString &text)
{
    m_services.prompter.notify(applicationCaption(), text, platform::Icon::Critical);
}

QString companionProgram()
{
    return platform::executableFolder() + QStringLiteral("/drugdesk");
}

CompanionPoller *makeCompanionLink(PrescriptionsPage &page, CompanionPatient &patient,
                                   platform::Launcher &launcher, const platform::Clock &clock,
                                   platform::Prompter &prompter, const QString &program)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *poller =
        new CompanionPoller({page, patient, launcher, clock, prompter, *clipboard, program}, &page);
    page.vidalButton()->setEnabled(QFileInfo(program).isFile());
    QObject::connect(&page, &PrescriptionsPage::vidalClicked, poller, &CompanionPoller::sendRequest);
    return poller;
}

} // namespace praxo::prescriptions::ui
