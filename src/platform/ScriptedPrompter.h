// A Prompter that answers from a script and records what was asked: tests use it so no dialog ever blocks.
#pragma once

#include "Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace praxo::platform {

class ScriptedPrompter final : public Prompter
{
public:
    struct Asked
    {
        QString kind; // "yesno", "dialogue", "notice", "input", "secret"
        QString caption;
        QString text;
        Icon icon = Icon::Information;
        Answer byDefault = Answer::Yes; // the button Enter would press (questions only)
    };

    // Answers are consumed in order; when none is queued a question answers No and an input box cancels.
    void queueYes(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_answers.enqueue(true);
    }
    void queueNo(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_answers.enqueue(false);
    }
    void queueInput(const std::optional<QString> &text) { m_inputs.enqueue(text); }
    void queueSecret(const std::optional<QString> &text) { m_secrets.enqueue(text); }

    // Runs as each question is asked (a test looks at the window then).
    std::function<void()> onAsk;

    bool yesNo(const QString &caption, const QString &text, Icon icon, Answer byDefault) override
    {
        if (onAsk)
            onAsk();
        m_asked.append({QStringLiteral("yesno"), caption, text, icon, byDefault});
        return m_answers.isEmpty() ? false : m_answers.dequeue();
    }
    bool askDialogue(const QString &caption, const QString &question) override
    {
        m_asked.append({QStringLiteral("dialogue"), caption, question, Icon::Question});
        return m_answers.isEmpty() ? false : m_answers.dequeue();
    }
    void notify(const QString &caption, const QString &text, Icon icon) override
    {
        m_asked.append({QStringLiteral("notice"), caption, text, icon});
    }
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &) override
    {
        m_asked.append({QStringLiteral("input"), caption, prompt, Icon::Question});
        return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
    }
    std::optional<QString> inputSecret(const QString &caption, const QString &prompt) override
    {
        m_asked.append({QStringLiteral("secret"), caption, prompt, Icon::Question});
        return m_secrets.isEmpty() ? std::nullopt : m_secrets.dequeue();
    }

    const QList<Asked> &asked() const { return m_asked; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &a : m_asked)
            out << a.text;
        return out;
    }
    QStringList notices() const
    {
        QStringList out;
        for (const auto &a : m_asked)
            if (a.kind == QLatin1String("notice"))
                out << a.text;
        return out;
    }
    void clear()
    {
        onAsk = nullptr;
        m_asked.clear();
        m_answers.clear();
        m_inputs.clear();
        m_secrets.clear();
    }
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    QQueue<bool> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<std::optional<QString>> m_secrets;
    QList<Asked> m_asked;
};

} // namespace praxo::platform
