#include "tests/support/TestEnvironment.h"

#include "platform/log/Logger.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

QTemporaryDir &processHome()
{
    static QTemporaryDir dir;
    return dir;
}

// The machine's installed ODBC drivers (odbcinst.ini of the folder the driver manager would read
// without the tests' ODBCSYSINI), read before the process points ODBCSYSINI elsewhere.
QByteArray &machineOdbcDrivers()
{
    static QByteArray drivers;
    return drivers;
}

void readMachineOdbcDrivers()
{
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    QFile file(folder + QStringLiteral("/odbcinst.ini"));
    if (file.open(QIODevice::ReadOnly))
        machineOdbcDrivers() = file.readAll();
}

// unixODBC fixes the folder of its configuration (ODBCSYSINI) at its first use in a process and
// reads odbcinst.ini and the system odbc.ini from there ever after. The tests therefore hand it one
// path for the whole process, a symbolic link, and point the link at the ODBC folder of the test
// that runs: the driver manager sees each test's own files although it never rereads ODBCSYSINI.
QString odbcFolderLink()
{
    return processHome().path() + QStringLiteral("/odbc-current");
}

void pointOdbcFolderLink(const QString &folder)
{
    // A new link renamed over the old one: the path never dangles.
    const std::filesystem::path link = QFile::encodeName(odbcFolderLink()).toStdString();
    std::filesystem::path fresh = link;
    fresh += ".new";
    std::error_code error;
    std::filesystem::remove(fresh, error);
    std::filesystem::create_directory_symlink(QFile::encodeName(folder).toStdString(), fresh, error);
    if (!error)
        std::filesystem::rename(fresh, link, error);
    if (error)
        qWarning("Cannot point %s at %s: %s", qPrintable(odbcFolderLink()), qPrintable(folder),
                 error.message().c_str());
}

void setHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + "/.local/state").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    // The stand-in engines' sockets: each test has its own, so that engines of tests running side
    // by side never meet under one server name.
    qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home + "/standin-run").toLocal8Bit());
    const QString odbc = home + "/odbc";
    QDir().mkpath(odbc);
    QFile dataSources(odbc + "/odbc.ini");
    if (!dataSources.exists() && dataSources.open(QIODevice::WriteOnly))
        dataSources.close();
    // Each folder lists the machine's drivers (the SQLite and PostgreSQL ODBC drivers among them);
    // a test may write its own odbcinst.ini over it.
    QFile drivers(odbc + "/odbcinst.ini");
    if (!drivers.exists() && drivers.open(QIODevice::WriteOnly))
        drivers.write(machineOdbcDrivers());
    pointOdbcFolderLink(odbc);
    qputenv("ODBCSYSINI", odbcFolderLink().toLocal8Bit());
    qputenv("ODBCINI", (odbc + "/user-odbc.ini").toLocal8Bit());
}

} // namespace

void TestEnvironment::isolateProcess()
{
    readMachineOdbcDrivers();
    setHome(processHome().path());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillon-test-bus");
    qunsetenv("DISPLAY");
    qputenv("LC_ALL", "C.UTF-8");
}

QString TestEnvironment::fixturesFolder()
{
    return qEnvironmentVariable("QUILLON_TEST_FIXTURES");
}

namespace {

std::vector<std::function<void()>> &SetUps()
{
    static std::vector<std::function<void()>> setUps;
    return setUps;
}

std::vector<std::function<void()>> &Releases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void IsolatedTest::SetUp()
{
    m_home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_home->isValid());
    setHome(m_home->path());
    for (const std::function<void()> &setUp : SetUps())
        setUp();
}

void IsolatedTest::TearDown()
{
    releaseSingletons();
    setHome(processHome().path());
    m_home.reset();
}


void TestEnvironment::addSetUp(std::function<void()> setUp)
{
    SetUps().push_back(std::move(setUp));
}

void TestEnvironment::addRelease(std::function<void()> release)
{
    Releases().push_back(std::move(release));
}

void IsolatedTest::releaseSingletons()
{
    for (const std::function<void()> &release : Releases())
        release();
}

LogCapture::LogCapture()
    : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096))
{
    Log().addSink(m_sink);
}

LogCapture::~LogCapture()
{
    Log().removeSink(m_sink);
}

QStringList LogCapture::lines() const
{
    QStringList result;
    for (const auto &line : m_sink->last_formatted())
        result << QString::fromStdString(line).trimmed();
    return result;
}

bool LogCapture::contains(const QString &text) const
{
    return all().contains(text);
}

struct ModalAnswerer::State
{
    QList<int> answers;
    QTimer timer;
    QWidget *lastAnswered = nullptr;
};

ModalAnswerer::ModalAnswerer(QList<int> standardButtons)
    : m_state(std::make_shared<State>())
    , m_texts(std::make_shared<QStringList>())
{
    m_state->answers = std::move(standardButtons);
    m_state->timer.setInterval(20);
    auto *state = m_state.get();
    auto texts = m_texts;
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer, [state, texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts->append(box->text());
        if (state->answers.isEmpty()) {
            box->reject();
            return;
        }
        const auto button = static_cast<QMessageBox::StandardButton>(state->answers.takeFirst());
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    });
    m_state->timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

bool WaitFor(const std::function<bool()> &condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
