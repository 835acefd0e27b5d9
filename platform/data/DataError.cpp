/*
 * Passes the message to the base exception and keeps the other details unchanged.
 */
#include "platform/data/DataError.h"

#include <utility>

DataError::DataError(QString message, QString sqlState, int nativeCode, Kind kind)
    : Exception(std::move(message))
    , m_sqlState(std::move(sqlState))
    , m_nativeCode(nativeCode)
    , m_kind(kind)
{
}
