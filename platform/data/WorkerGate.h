#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

// The line between a command's worker and the thread that waits for it, so that the waiting
// thread can give the worker up while the worker waits for a data source that does not answer.
//
// The worker holds the gate whenever it runs code of its own (code that may touch what its caller
// lent it by reference) and opens it only inside driver calls that wait for the data source
// (WaitForDataSource). The waiting thread gives the worker up by taking the gate, which it can do
// only while the worker waits in such a call; from then on the worker touches nothing of its
// caller's: once the driver call returns, WaitForDataSource throws and the work unwinds. What the
// worker unwinds through must therefore be its own or shared with it (a backend, a statement, a
// result set it fills), never the caller's.
class WorkerGate
{
public:
    // Held by the worker for the duration of its work (on the worker's thread).
    class Hold
    {
    public:
        explicit Hold(std::shared_ptr<WorkerGate> gate);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        std::shared_ptr<WorkerGate> m_gate;
    };

    // Around a driver call of the worker that may wait for the server; does nothing on a thread
    // that holds no gate.
    class Opening
    {
    public:
        Opening();
        ~Opening();
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;
        // Takes the gate back; throws DataError of kind Lost when the worker was given up meanwhile.
        void close();

    private:
        WorkerGate *m_gate = nullptr;
    };

    // On the waiting thread: true when the worker was given up. False when the worker did not come
    // to a waiting driver call within wait (it is busy with code of its own, or waits in a call that
    // does not open the gate); it then goes on as before.
    [[nodiscard]] bool abandon(std::chrono::milliseconds wait);
    [[nodiscard]] bool abandoned() const { return m_abandoned; }

private:
    std::timed_mutex m_mutex;
    std::atomic<bool> m_abandoned = false;
};

// Runs call, a driver call that may wait for the server, with the worker's gate open. Throws
// DataError of kind Lost when the worker was given up while the call waited.
template <typename Call> auto WaitForDataSource(Call &&call) -> decltype(call())
{
    WorkerGate::Opening opening;
    auto result = call();
    opening.close();
    return result;
}
