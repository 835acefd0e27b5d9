#include "tests/support/TestEnvironment.h"

#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "platform/log/Logger.h"
#include "system/DMSystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <mutex>

namespace {

void setHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + "/.local/state").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    const QString odbc = home + "/odbc";
    QDir().mkpath(odbc);
    for (const char *name : {"/odbc.ini", "/odbcinst.ini"}) {
        QFile file(odbc + name);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
    }
    qputenv("ODBCSYSINI", odbc.toLocal8Bit());
    qputenv("ODBCINI", (odbc + "/user-odbc.ini").toLocal8Bit());
}

QTemporaryDir &processHome()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void TestEnvironment::isolateProcess()
{
    setHome(processHome().path());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillon-test-bus");
    qunsetenv("DISPLAY");
    qputenv("LC_ALL", "C.UTF-8");
}

QString TestEnvironment::fixturesFolder()
{
    return qEnvironmentVariable("QUILLON_TEST_FIXTURES");
}

void IsolatedTest::SetUp()
{
    m_home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_home->isValid());
    setHome(m_home->path());
}

void IsolatedTest::TearDown()
{
    releaseSingletons();
    setHome(processHome().path());
    m_home.reset();
}

void IsolatedTest::releaseSingletons()
{
    FreeDBSettings();
    FreeFDConnectionSettings();
    FreeSystemModule();
    FreeAppSettings();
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
