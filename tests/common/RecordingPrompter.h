/*
 * Plays the user in a test: requests are logged, and replies come from two queues that the test
 * fills first. One mutex guards logs and queues, so asking and inspecting may happen on different
 * threads.
 */
#pragma once

#include "records/Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <mutex>

// Remembers every box it was asked to show and answers from a queue (Ok / Yes by default).
class RecordingPrompter : public Prompter
{
public:
    struct Box
    {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };

    Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;

    // Returns a copy made under the lock, so the caller can walk it while further boxes arrive.
    QList<Box> boxes() const;
    QStringList texts() const;
    void clear();
    void queueAnswer(Answer a)
    {
        std::lock_guard l(m_mutex);
        m_answers.enqueue(a);
    }
    // nullopt answers "cancel"
    void queueFile(std::optional<QString> path)
    {
        std::lock_guard l(m_mutex);
        m_files.enqueue(path);
    }
    QList<FileRequest> fileRequests() const
    {
        std::lock_guard l(m_mutex);
        return m_fileRequests;
    }

private:
    // Mutable, so that the const readers can lock it.
    mutable std::mutex m_mutex;
    QList<Box> m_boxes;
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_files;
    QList<FileRequest> m_fileRequests;
};
