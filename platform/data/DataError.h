#pragma once

#include "platform/Exception.h"

// Every error of the data-access layer: the data source's own message, its SQLSTATE (empty when
// the source has none), its native error code and what kind of failure it was.
class DataError : public Exception
{
public:
    enum class Kind { Other, Lost, Cancelled, Timeout };

    explicit DataError(QString message, QString sqlState = {}, int nativeCode = 0, Kind kind = Kind::Other);

    [[nodiscard]] const QString &sqlState() const noexcept { return m_sqlState; }
    [[nodiscard]] int nativeCode() const noexcept { return m_nativeCode; }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    QString m_sqlState;
    int m_nativeCode;
    Kind m_kind;
};
