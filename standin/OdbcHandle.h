#pragma once

#include "standin/OdbcDiagnostics.h"

#include <cstdint>

namespace standin {

// What every ODBC handle of the driver has: a tag by which the entry points recognise it and its
// diagnostic records.
class OdbcHandle
{
public:
    enum class Kind : std::uint32_t {
        Environment = 0x51454E56,
        Connection = 0x5144424C,
        Statement = 0x51535431
    };

    explicit OdbcHandle(Kind kind)
        : m_kind(kind)
    {
    }
    virtual ~OdbcHandle() { m_kind = Kind{0}; }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    [[nodiscard]] bool is(Kind kind) const { return m_kind == kind; }
    [[nodiscard]] OdbcDiagnostics &diagnostics() { return m_diagnostics; }

private:
    Kind m_kind;
    OdbcDiagnostics m_diagnostics;
};

} // namespace standin
