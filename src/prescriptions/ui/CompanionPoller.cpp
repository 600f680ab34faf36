// The request sent to the drug companion and the poll that takes its answer.
#include "CompanionPoller.h"

#include "PrescriptionsPage.h"
#include "data/Table.h"
#include "followup/FollowupTables.h"
#include "followup/Pregnancy.h"
#include "patients/PatientFile.h"
#include "patients/PracticeTables.h"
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

namespace praxo::prescriptions {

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
    patients::PracticeTables &tables = m_services.tables;
    CompanionRequest request;
    if (!followup::hasPatient(tables))
        return request;
    // What the doctor has typed in the bound boxes counts, posted or not.
    for (data::Table *t : {&tables.identity(), &tables.ante(), &tables.stat()})
        t->flushEditors();
    const int year = m_services.clock.today().year();
    request.sex = tables.identity().text(QStringLiteral("Sexe"));
    request.age = patients::ageFor(tables.identity().text(QStringLiteral("Année")), year);
    request.heightHistory = tables.stat().text(followup::fields::Taille);
    request.weightHistory = tables.stat().text(followup::fields::Poids);
    request.pregnancyWeeks =
        followup::pregnancyDisplay(followup::storedPregnancyStart(tables), m_services.clock.today()).semaines;
    request.clearance = tables.stat().text(followup::fields::Clearance);
    request.allergies = tables.ante().text(QStringLiteral("Allergies médicamenteuses"));
    return request;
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
    patients::PracticeTables &tables = m_services.tables;
    if (texts.isEmpty() || !followup::hasPatient(tables))
        return;
    const QString added = recordedAppend(texts);
    try {
        tables.consult().updateStoredText(QStringLiteral("Consultation"),
                                          [&](const QString &stored) { return stored + added; });
        tables.ttt().updateStoredText(QStringLiteral("Traitement général"),
                                      [&](const QString &stored) { return stored + added; });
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

CompanionPoller *makeCompanionLink(PrescriptionsPage &page, patients::PracticeTables &tables,
                                   platform::Launcher &launcher, const platform::Clock &clock,
                                   platform::Prompter &prompter, const QString &program)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *poller = new CompanionPoller({page, tables, launcher, clock, prompter, *clipboard, program}, &page);
    page.vidalButton()->setEnabled(QFileInfo(program).isFile());
    QObject::connect(&page, &PrescriptionsPage::vidalClicked, poller, &CompanionPoller::sendRequest);
    return poller;
}

} // namespace praxo::prescriptions
