#pragma once

#include <QString>
#include <QByteArray>

#include <exception>

// The one exception type of the program. Every error that code throws on purpose is an Exception
// or derives from it; handlers catch it, log it and show its message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

    // Turns any exception into one of ours; anything that is not an Exception gets an empty
    // message, so that the user sees the standard error box rather than a crash.
    [[nodiscard]] static Exception from(const std::exception_ptr &error);

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that should have been a number (or another typed value) and is not.
class ConversionError : public Exception
{
public:
    using Exception::Exception;
};
