#include "platform/data/WorkerGate.h"

#include "platform/data/DataError.h"

namespace {

// The gate the calling thread holds, when it is a command's worker.
thread_local WorkerGate *t_gate = nullptr;

} // namespace

WorkerGate::Hold::Hold(std::shared_ptr<WorkerGate> gate)
    : m_gate(std::move(gate))
{
    m_gate->m_mutex.lock();
    t_gate = m_gate.get();
}

WorkerGate::Hold::~Hold()
{
    // A worker that was given up let go of the gate when it learnt so.
    if (t_gate == m_gate.get()) {
        t_gate = nullptr;
        m_gate->m_mutex.unlock();
    }
}

WorkerGate::Opening::Opening()
    : m_gate(t_gate)
{
    if (m_gate)
        m_gate->m_mutex.unlock();
}

WorkerGate::Opening::~Opening()
{
    if (m_gate) // left without close(): the gate is taken back all the same
        m_gate->m_mutex.lock();
}

void WorkerGate::Opening::close()
{
    WorkerGate *const gate = std::exchange(m_gate, nullptr);
    if (!gate)
        return;
    gate->m_mutex.lock();
    if (!gate->m_abandoned)
        return;
    gate->m_mutex.unlock();
    t_gate = nullptr;
    throw DataError(QStringLiteral("The data source did not answer, and the connection was given up."),
                    QStringLiteral("08S01"), 0, DataError::Kind::Lost);
}

bool WorkerGate::abandon(std::chrono::milliseconds wait)
{
    if (m_abandoned)
        return true;
    if (!m_mutex.try_lock_for(wait))
        return false;
    m_abandoned = true;
    m_mutex.unlock();
    return true;
}
