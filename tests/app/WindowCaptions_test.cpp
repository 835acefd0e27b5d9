#include "app/ApplicationIdentity.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/VlDBConnectDialog.h"
#include "grid/GridExportCommand.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WaitDialog.h"
#include "tests/support/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <string>

// The titles as the window system holds them: what a window manager reads from _NET_WM_NAME. On
// X11, Qt appends the application display name to every title once a program sets one, which no
// offscreen test can see; so the windows are shown on a real X server (Xvfb, started here when
// it is installed) by this test binary started again for the disabled test below.
namespace {

// The window's _NET_WM_NAME as xprop prints it (`_NET_WM_NAME(UTF8_STRING) = "Connect"`).
std::string NetWmName(QWidget &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return "(xprop did not answer)";
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf(QLatin1Char('"'));
    const qsizetype last = out.lastIndexOf(QLatin1Char('"'));
    return (first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : out).toStdString();
}

std::string ShownTitle(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return "(not shown)";
    return NetWmName(window);
}

class CaptionsOnDisplay : public MainWindowOnSqlite
{
protected:
    void SetUp() override
    {
        SetApplicationIdentity(); // as main() does before any window
        MainWindowOnSqlite::SetUp();
    }
};

TEST_F(CaptionsOnDisplay, DISABLED_titles_as_the_window_system_reads_them)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_EQ(NetWmName(*m_window), "Quillon 1.0");

    TVlDBConnectDialog connect(m_window->Database(), m_window.get());
    EXPECT_EQ(ShownTitle(connect), "Connect");
    connect.hide();

    GridExportCommand::DialogRequest request;
    request.title = QStringLiteral("Export");
    request.filters = {QStringLiteral("CSV files (*.csv)")};
    request.folder = QDir::homePath();
    const auto exportDialog = GridExportCommand::CreateExportDialog(m_window.get(), request);
    EXPECT_EQ(ShownTitle(*exportDialog), "Export");
    exportDialog->hide();

    WaitDialog wait(m_window.get());
    wait.show([] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    EXPECT_EQ(NetWmName(wait), "Working...");
    wait.hide();

    QMessageBox box(QMessageBox::Information, Application::Title(), QStringLiteral("Text"), QMessageBox::Ok,
                    m_window.get());
    EXPECT_EQ(ShownTitle(box), "Quillon");
    box.hide();
}

// A free display number: neither its socket nor its lock file exists.
int FreeDisplay()
{
    for (int n = 97; n < 200; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    return -1;
}

TEST(WindowCaptions, the_window_system_reads_each_title_exactly_as_the_window_sets_it)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xprop (packages xvfb and x11-utils)";
    const int display = FreeDisplay();
    ASSERT_GE(display, 0);
    QProcess server;
    server.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(10000))
            server.kill();
    });
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
    for (int waited = 0; !QFileInfo::exists(socket) && server.state() == QProcess::Running && waited < 20000; waited += 50)
        QTest::qWait(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << server.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLON_TEST_DISPLAY"), QStringLiteral(":%1").arg(display));
    environment.insert(QStringLiteral("QUILLON_TEST_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Under AddressSanitizer, the X libraries are not this test's subject: they keep caches to the
    // end of the process (the leak check is the other tests' job), and libxkbcommon-x11 passes
    // strndup() atom names that are not NUL-terminated, which strict string checks report.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":detect_leaks=0:strict_string_checks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CaptionsOnDisplay.DISABLED_titles_as_the_window_system_reads_them"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        child.kill();
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

} // namespace
