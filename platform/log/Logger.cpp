/*
 * Formats log records and hands them to the sinks of one shared spdlog logger. The public record
 * methods only choose a kind and build a text, and write() masks the text and passes it on. open()
 * and close() add and remove the file sink in the same list that addSink() fills, so other sinks
 * keep receiving records while the file changes. MethodLog ties an enter and an exit record to a
 * scope.
 */
#include "platform/log/Logger.h"

#include "platform/Exception.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

Logger &Logger::instance()
{
    static Logger logger;
    return logger;
}

Logger::Logger()
    : m_logger(std::make_shared<spdlog::logger>("quillon"))
{
    m_logger->set_level(spdlog::level::trace);
    m_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
    // Flushes after each record, so the records written before a crash are already out of the
    // process's buffers.
    m_logger->flush_on(spdlog::level::trace);
}

void Logger::open(const QString &filePath)
{
    // Without this a second open() would leave the earlier file's sink in the list, and records
    // would go to both files.
    close();
    PrivateFiles::makePath(QFileInfo(filePath).absolutePath());
    try {
        // Every file of the rotation, the new one after each rotation too, is the owner's alone.
        spdlog::file_event_handlers events;
        events.after_open = [](const spdlog::filename_t &, std::FILE *stream) { ::fchmod(::fileno(stream), 0600); };
        // The constructor opens the file and throws spdlog_ex on failure. The false means no
        // rotation on opening: an existing file is appended to until it reaches the size limit.
        m_fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(filePath.toStdString(),
                                                                           2 * 1024 * 1024, 5, false, events);
        m_fileSink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
        m_logger->sinks().push_back(m_fileSink);
        // Set only after success, so filePath() stays empty after a failed open().
        m_filePath = filePath;
    } catch (const spdlog::spdlog_ex &e) {
        std::fprintf(stderr, "quillon: cannot open the log file %s: %s\n", qPrintable(filePath), e.what());
        m_fileSink.reset();
    }
}

void Logger::close()
{
    if (m_fileSink) {
        m_fileSink->flush();
        removeSink(m_fileSink);
        m_fileSink.reset();
        m_filePath.clear();
    }
}

void Logger::addSink(const std::shared_ptr<spdlog::sinks::sink> &sink)
{
    // Replaces the sink's own pattern: it receives just "[note] text", without time and thread.
    sink->set_pattern("%v");
    m_logger->sinks().push_back(sink);
}

void Logger::removeSink(const std::shared_ptr<spdlog::sinks::sink> &sink)
{
    auto &sinks = m_logger->sinks();
    std::erase(sinks, sink);
}

const char *Logger::kindName(Kind kind)
{
    switch (kind) {
    case Kind::EnterMethod: return "enter";
    case Kind::ExitMethod: return "exit";
    case Kind::Message: return "message";
    case Kind::Exception: return "exception";
    case Kind::Property: return "property";
    case Kind::Note: return "note";
    case Kind::OsError: return "os-error";
    case Kind::Version: return "version";
    case Kind::System: return "system";
    }
    // Reached only by a value that is no enumerator.
    return "message";
}

void Logger::write(Kind kind, const QString &text)
{
    if (m_logger->sinks().empty())
        return;
    const auto level = kind == Kind::Exception || kind == Kind::OsError ? spdlog::level::err
                                                                        : spdlog::level::info;
    // The text is an argument and not the format string, so braces in it are logged as they are.
    m_logger->log(level, "[{}] {}", kindName(kind), maskSecrets(text).toStdString());
}

void Logger::enterMethod(const QString &name) { write(Kind::EnterMethod, name); }
void Logger::exitMethod(const QString &name) { write(Kind::ExitMethod, name); }
void Logger::message(const QString &text) { write(Kind::Message, text); }
void Logger::note(const QString &text) { write(Kind::Note, text); }
void Logger::version(const QString &text) { write(Kind::Version, text); }
void Logger::system(const QString &text) { write(Kind::System, text); }

void Logger::property(const QString &name, const QString &value)
{
    write(Kind::Property, name + QStringLiteral(" = ") + value);
}

void Logger::exception(const std::exception &error)
{
    exception(QString(), error);
}

void Logger::exception(const QString &context, const std::exception &error)
{
    // An Exception carries its message as a QString; what() of other exceptions is bytes, read in
    // the local encoding.
    const auto *own = dynamic_cast<const Exception *>(&error);
    QString text = own ? own->message() : QString::fromLocal8Bit(error.what());
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    write(Kind::Exception, text);
}

void Logger::osError(const QString &text, int errorCode)
{
    write(Kind::OsError,
          QStringLiteral("%1 (%2: %3)").arg(text).arg(errorCode).arg(QString::fromLocal8Bit(std::strerror(errorCode))));
}

// The braced form is tried first, so "PWD={x;y}}z};Database=b" becomes "PWD=***;Database=b". An
// unbraced value runs to the next ';' or line end.
QString Logger::maskSecrets(const QString &text)
{
    // name=value pairs in parameter lists (one per line or ';'-separated in connection strings);
    // a braced ODBC value may itself contain ';' and doubled '}}'.
    static const QRegularExpression pair(
        QStringLiteral(R"((\b(?:Password|PWD|NewPassword|EncryptionKey|EncryptedPassword)\s*=\s*)(\{(?:[^}]|\}\})*\}|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(pair, QStringLiteral("\\1***"));
    return masked;
}

MethodLog::MethodLog(QString name)
    : m_name(std::move(name))
    , m_uncaught(std::uncaught_exceptions())
{
    Log().enterMethod(m_name);
}

MethodLog::~MethodLog()
{
    // Compares counts rather than testing for an exception in flight, so a MethodLog created by a
    // destructor during unwinding still writes its exit record.
    if (std::uncaught_exceptions() == m_uncaught)
        Log().exitMethod(m_name);
}
