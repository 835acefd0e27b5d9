#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace spdlog::sinks {
template<typename Mutex> class ringbuffer_sink;
}

class TestEnvironment
{
public:
    // Points HOME, the XDG folders and the ODBC configuration at a temporary folder for the whole
    // process, before the application object exists, so no test touches the real home folder.
    // The D-Bus session is cut off so that secrets go to the per-user key file. The ODBC folder
    // lists the machine's installed ODBC drivers; ODBCSYSINI names it through a link that each
    // IsolatedTest points at its own odbcFolder() (see TestEnvironment.cpp).
    static void isolateProcess();

    // The folder of test fixtures (tests/ in the source tree).
    [[nodiscard]] static QString fixturesFolder();

    // What IsolatedTest::releaseSingletons() calls, in the order added: the product's tests add
    // the release of its process-wide modules and records (tests/support/ProductSingletons.cpp).
    static void addRelease(std::function<void()> release);
    // What IsolatedTest::SetUp() calls once the test has its own folders, in the order added: the
    // product's tests add its start-up steps that prepare those folders.
    static void addSetUp(std::function<void()> setUp);
};

// Every test of this fixture runs with its own HOME, XDG folders and ODBC configuration, and
// leaves no process-wide module or settings record behind.
class IsolatedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] QString home() const { return m_home->path(); }
    [[nodiscard]] QString configHome() const { return home() + QStringLiteral("/.config"); }
    [[nodiscard]] QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    [[nodiscard]] QString stateHome() const { return home() + QStringLiteral("/.local/state"); }
    // Holds odbc.ini (the system data sources) and odbcinst.ini (the machine's drivers at first)
    // that the driver manager and OdbcDataSources read during this test; user data sources go to
    // odbcFolder()/user-odbc.ini (ODBCINI). unixODBC answers a repeated look-up of the same name
    // from a cache for 20 seconds: a test that writes a data source gives it a name of its own.
    [[nodiscard]] QString odbcFolder() const { return home() + QStringLiteral("/odbc"); }

    // Releases the process-wide modules and records the way the program does at exit.
    static void releaseSingletons();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// Collects log records while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] bool contains(const QString &text) const;
    [[nodiscard]] QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink<std::mutex>> m_sink;
};

// Answers the modal message boxes that open while it exists, one answer each, in order, and
// records their texts. A box that opens with no answer left is answered with Escape.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(QList<int> standardButtons = {});
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    [[nodiscard]] const QStringList &texts() const { return *m_texts; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::shared_ptr<QStringList> m_texts;
};

// Processes events until the condition holds or the time is up; returns the condition.
bool WaitFor(const std::function<bool()> &condition, int ms = 5000);
