#pragma once

#include <QString>

#include <exception>
#include <memory>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
} // namespace spdlog

#include "platform/Exception.h"

// The process-wide log. Records have a kind (enter and exit of a method, message, exception,
// property, note, operating-system error, version information, system information) and a text.
// Every text passes through maskSecrets() first, so a password never reaches a sink in the clear.
// Until open() is called the log has no file and records go only to sinks added for tests.
class Logger
{
public:
    enum class Kind { EnterMethod, ExitMethod, Message, Exception, Property, Note, OsError, Version, System };

    static Logger &instance();

    // Starts writing to a rotating file (5 files of 2 MiB). Creates the folder when missing.
    // A file that cannot be opened leaves the log without a file; the reason goes to stderr.
    void open(const QString &filePath);
    void close();
    [[nodiscard]] QString filePath() const { return m_filePath; }

    void addSink(const std::shared_ptr<spdlog::sinks::sink> &sink);
    void removeSink(const std::shared_ptr<spdlog::sinks::sink> &sink);

    void enterMethod(const QString &name);
    void exitMethod(const QString &name);
    void message(const QString &text);
    void exception(const std::exception &error);
    void exception(const QString &context, const std::exception &error);
    void property(const QString &name, const QString &value);
    void note(const QString &text);
    void osError(const QString &text, int errorCode);
    void version(const QString &text);
    void system(const QString &text);

    void write(Kind kind, const QString &text);

    // Replaces the value of every Password=, PWD= (and similar secret) name=value pair in a
    // parameter list or connection string with ***.
    [[nodiscard]] static QString maskSecrets(const QString &text);

    [[nodiscard]] static const char *kindName(Kind kind);

private:
    Logger();
    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<spdlog::sinks::sink> m_fileSink;
    QString m_filePath;
};

// Writes an enter record now and the exit record when the scope ends normally; when an exception
// leaves the scope the exit record is not written.
class MethodLog
{
public:
    explicit MethodLog(QString name);
    ~MethodLog();
    MethodLog(const MethodLog &) = delete;
    MethodLog &operator=(const MethodLog &) = delete;

private:
    QString m_name;
    int m_uncaught;
};

inline Logger &Log() { return Logger::instance(); }
