/*
 * Checks the logger's text masking, the records that calls on Log() leave behind, and what becomes
 * of an exception that escapes an event handler. The masking cases are plain pairs of strings. The
 * other tests run in an isolated environment and read the records back through a LogCapture, which
 * is created before the calls it has to hear, or from the written file.
 */
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QMessageBox>
#include <QTimer>

namespace {

struct MaskCase
{
    const char *text;
    const char *masked;
};

class SecretMasking : public testing::TestWithParam<MaskCase>
{
};

TEST_P(SecretMasking, hides_password_values_in_parameter_lists_and_connection_strings)
{
    EXPECT_EQ(Logger::maskSecrets(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().masked));
}

// A bare value ends at the first semicolon, so of "s3cr;et" the tail "et" stays. A braced value
// runs to its closing brace, with "}}" standing for one brace: all of {p;w}}x} becomes ***.
INSTANTIATE_TEST_SUITE_P(
    Texts, SecretMasking,
    testing::Values(MaskCase{"User_Name=dba\nPassword=sql\nServer=x", "User_Name=dba\nPassword=***\nServer=x"},
                    MaskCase{"DSN=a;UID=dba;PWD=s3cr;et", "DSN=a;UID=dba;PWD=***;et"},
                    MaskCase{"DRIVER={X};PWD={p;w}}x};HOST=h", "DRIVER={X};PWD=***;HOST=h"},
                    MaskCase{"password = hunter2", "password = ***"},
                    MaskCase{"ODBCAdvanced=DSN=pg;pwd=x;Port=1", "ODBCAdvanced=DSN=pg;pwd=***;Port=1"},
                    MaskCase{"ODBCAdvanced=PWD={a;b};x=1", "ODBCAdvanced=PWD=***;x=1"},
                    MaskCase{"no secrets here", "no secrets here"}));

class Logging : public IsolatedTest
{
};

TEST_F(Logging, records_carry_their_kind_and_no_exit_record_follows_an_exception)
{
    LogCapture log;
    {
        MethodLog method("TableExists()");
        Log().message("col: name");
        Log().property("Server", "alpha");
    }
    try {
        // Unwinding destroys this object before the handler runs, so an exit record would show up
        // ahead of "[exception] boom".
        MethodLog method("Failing()");
        throw Exception("boom");
    } catch (const Exception &e) {
        Log().exception(e);
    }
    Log().message("Password=sql");
    EXPECT_EQ(log.lines(), (QStringList{"[enter] TableExists()", "[message] col: name", "[property] Server = alpha",
                                        "[exit] TableExists()", "[enter] Failing()", "[exception] boom",
                                        "[message] Password=***"}));
}

TEST_F(Logging, writes_to_a_file_that_it_creates_with_its_folder)
{
    const QString file = stateHome() + "/Veltrano/test/quillon.log";
    Log().open(file);
    Log().note("hello file");
    Log().close();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("[note] hello file"));
}

TEST_F(Logging, an_exception_escaping_an_event_handler_is_shown_and_the_program_goes_on)
{
    ASSERT_TRUE(qobject_cast<Application *>(QCoreApplication::instance()));
    LogCapture log;
    ModalAnswerer answers({QMessageBox::Ok});
    bool afterwards = false;
    QObject context;
    QTimer::singleShot(0, &context, [] { throw Exception("The handler failed"); });
    // Fires after the throwing timer, which shows that the event loop still runs.
    QTimer::singleShot(100, &context, [&afterwards] { afterwards = true; });
    EXPECT_TRUE(WaitFor([&] { return afterwards && !answers.texts().isEmpty(); }));
    EXPECT_EQ(answers.texts(), QStringList{"The handler failed"});
    EXPECT_TRUE(log.contains("[exception] The handler failed"));
}

} // namespace
