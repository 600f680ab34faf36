// The main program's side of the drug companion: the request on the clipboard, the companion started,
// `Timer2` waiting for its answer, the answer appended to the prescription and recorded in the patient's
// notes.
#pragma once

#include "prescriptions/CompanionLink.h"

#include <QObject>
#include <QString>

class QClipboard;
class QTimer;

namespace praxo::platform {
class Clock;
class Launcher;
class Prompter;
} // namespace praxo::platform

namespace praxo::prescriptions::ui {

class PrescriptionsPage;

struct CompanionServices
{
    PrescriptionsPage &page;
    CompanionPatient &patient;
    platform::Launcher &launcher;
    const platform::Clock &clock;
    platform::Prompter &prompter;
    QClipboard &clipboard;
    // The companion program, started with no argument.
    QString program;
};

class CompanionPoller final : public QObject
{
    Q_OBJECT

public:
    explicit CompanionPoller(const CompanionServices &services, QObject *parent = nullptr);

    // `Timer2`: 100 ms, off until the companion is started.
    QTimer *timer() const { return m_timer; }
    bool isWaiting() const;

    // The current patient's request, as his file stands (what the doctor typed included).
    CompanionRequest currentRequest() const;

public Q_SLOTS:
    // A click on `vidal`: the request goes on the clipboard, the companion starts, the poll begins.
    void sendRequest();
    // A tick of `Timer2`.
    void poll();
    // The main window turned to "&Statistiques".
    void stop();

Q_SIGNALS:
    // The companion's lines were appended to the prescription.
    void answerTaken(const QStringList &lines);

private:
    void emptyClipboard(const QString &taken);
    void record(const QStringList &texts);
    void report(const QString &text);

    CompanionServices m_services;
    QTimer *m_timer = nullptr;
    // Empties the clipboard again while it still holds the answer taken (see emptyClipboard).
    QTimer *m_emptyAgain = nullptr;
    QString m_taken;
    int m_emptyTries = 0;
    QString m_request; // the last request put on the clipboard
};

// The path of the companion beside the running program.
QString companionProgram();

// Builds the link for the prescriptions tab: `vidal` is enabled when the companion program is there (looked
// at once, now) and its click sends the request. The poller is a child of `page`.
CompanionPoller *makeCompanionLink(PrescriptionsPage &page, CompanionPatient &patient,
                                   platform::Launcher &launcher, const platform::Clock &clock,
                                   platform::Prompter &prompter, const QString &program = companionProgram());

} // namespace praxo::prescriptions::ui
