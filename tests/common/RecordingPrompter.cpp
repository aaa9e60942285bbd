/*
 * Logs each box and file request and then answers from queues, so that a test scripts the replies
 * beforehand and reads the log afterwards; one mutex covers both.
 */
#include "common/RecordingPrompter.h"

Prompter::Answer RecordingPrompter::ask(const QString& text, const QString& caption, Icon icon,
                                        Buttons buttons)
{
    std::lock_guard l(m_mutex);
    m_boxes.append({text, caption, icon, buttons});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // With no queued answer, Ok and OkCancel boxes get Ok, the other button sets Yes.
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

std::optional<QString> RecordingPrompter::chooseFile(const FileRequest& request)
{
    std::lock_guard l(m_mutex);
    m_fileRequests.append(request);
    return m_files.isEmpty() ? std::nullopt : m_files.dequeue();
}

QList<RecordingPrompter::Box> RecordingPrompter::boxes() const
{
    std::lock_guard l(m_mutex);
    return m_boxes;
}

QStringList RecordingPrompter::texts() const
{
    std::lock_guard l(m_mutex);
    QStringList out;
    for (const Box& b : m_boxes)
        out << b.text;
    return out;
}

// Empties only the box log; queued replies and recorded file requests stay.
void RecordingPrompter::clear()
{
    std::lock_guard l(m_mutex);
    m_boxes.clear();
}
