#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

// One question at a time to a system service that may be slow to answer (NetworkManager on the
// bus can take seconds when it hangs), asked on a thread of its own so that the window goes on
// painting; the answer is handled afterwards on the thread of the context object.
//
// Meant as a member of that context object: its destructor waits for the question in flight, and
// the answer posted meanwhile dies with the object instead of running.
class BackgroundTask
{
public:
    explicit BackgroundTask(QObject& contesto) : m_contesto(contesto) {}
    ~BackgroundTask() { attendi(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Whether a question is in flight (its answer not yet handled).
    bool occupato() const { return m_occupato; }

    // inLinea: the callee answers at once (the fakes of the tests), so both run here and now.
    // Otherwise domanda runs on its own thread and risposta later on the context's thread.
    // Refused (false) while a question is in flight.
    bool avvia(bool inLinea, std::function<void()> domanda, std::function<void()> risposta)
    {
        if (m_occupato)
            return false;
        if (inLinea) {
            domanda();
            risposta();
            return true;
        }
        attendi();
        m_occupato = true;
        m_thread =
            std::thread([this, domanda = std::move(domanda), risposta = std::move(risposta)]() mutable {
                domanda();
                QMetaObject::invokeMethod(
                    &m_contesto,
                    [this, risposta = std::move(risposta)] {
                        m_occupato = false;
                        risposta();
                    },
                    Qt::QueuedConnection);
            });
        return true;
    }

    // Waits for the thread of the last question (bounded by the callee's own time-outs).
    void attendi()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QObject& m_contesto;
    std::thread m_thread;
    std::atomic<bool> m_occupato = false;
};
