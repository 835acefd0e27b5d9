#pragma once

#include "standin/StandinError.h"

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace standin {

// The diagnostic records of one ODBC handle, as SQLGetDiagRec reads them. Every ODBC call except
// the diagnostic ones starts by clearing them.
class OdbcDiagnostics
{
public:
    struct Record
    {
        std::string sqlState;
        int nativeCode = 0;
        std::string message;
    };

    void clear() { m_records.clear(); }
    void add(const std::string &sqlState, int nativeCode, const std::string &message);
    // Adds the error with the driver's prefix and answers SQL_ERROR.
    SQLRETURN fail(const StandinError &error);
    SQLRETURN fail(const std::string &sqlState, const std::string &message);
    [[nodiscard]] const std::vector<Record> &records() const { return m_records; }

    // Prefix of every message: "[Quillon][<driver name> stand-in]".
    std::string prefix = "[Quillon][ODBC stand-in]";

private:
    std::vector<Record> m_records;
};

} // namespace standin
