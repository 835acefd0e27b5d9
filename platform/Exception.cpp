/*
 * Keeps a UTF-8 copy of the message, because the pointer what() returns must stay valid as long as
 * the exception.
 */
#include "platform/Exception.h"

#include <utility>

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

Exception Exception::from(const std::exception_ptr &error)
{
    // Rethrowing gives access to the type behind the pointer, which must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e;
    } catch (const std::exception &) {
        return Exception(QString());
    } catch (...) { // converted, not swallowed: the caller shows the result
        return Exception(QString());
    }
}
