#include "platform/TerminationSignals.h"

#include "platform/log/Logger.h"
#include "platform/widgets/InputBlocker.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Written by the handler, read on the event loop: the handler itself may call nothing else.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The normal shut-down gives up what does not end within seconds (a server that does not answer);
// should anything still hold the program this long after the signal, it ends without its steps.
constexpr std::chrono::seconds kLastResort{10};

void OnSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log().note(QStringLiteral("Termination signals: no pipe; signals end the program at once"));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::signalled);
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    for (int &end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::signalled()
{
    unsigned char byte = 0;
    int number = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        number = byte;
        Log().note(QStringLiteral("Signal %1: quitting").arg(number));
    }
    static bool lastResortArmed = false;
    if (!std::exchange(lastResortArmed, true)) {
        std::thread([number] {
            std::this_thread::sleep_for(kLastResort);
            Log().note(QStringLiteral("Signal %1: the shut-down did not end within %2 s; ending at once")
                           .arg(number)
                           .arg(kLastResort.count()));
            ::_exit(128 + number);
        }).detach();
    }
    // Long work that watches for Esc (an export, a load) stops as Esc stops it: the event loops
    // end only once it returns.
    InputBlocker::cancelAll();
    // exit(), not quit(): quit() asks the windows to close, and a window may ask the user a
    // question that nobody is there to answer.
    QCoreApplication::exit(0);
}
