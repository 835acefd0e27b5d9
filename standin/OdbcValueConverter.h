#pragma once

#include "standin/Value.h"

#include <sql.h>
#include <sqlext.h>

namespace standin {

// Values across the ODBC boundary: result cells into the application's C types, parameters from
// them, and the SQL types that result columns are described with. Texts travel as UTF-8 (SQL_C_CHAR)
// or UTF-16 (SQL_C_WCHAR).
class OdbcValueConverter
{
public:
    // The SQL type a result column is described with.
    [[nodiscard]] static SQLSMALLINT sqlType(const ColumnInfo &column);
    [[nodiscard]] static SQLSMALLINT defaultCType(SQLSMALLINT sqlType);

    // Writes the value into target as cType. Texts and binaries go piece by piece: *offset (may be
    // null for a single piece) says how many bytes of the value earlier calls took and is advanced;
    // once all went, the answer is SQL_NO_DATA. SQL_SUCCESS_WITH_INFO means the piece was cut
    // (01004) and *indicator holds the bytes that were left. Throws StandinError: 22018 for a text
    // that is no number, 22003 for a number out of range, 22007 for a text that is no date, 07006
    // for a conversion that does not exist.
    static SQLRETURN toC(const Value &value, const ColumnInfo &column, SQLSMALLINT cType, SQLPOINTER target,
                         SQLLEN bufferLength, SQLLEN *indicator, SQLLEN *offset);

    // A bound parameter's value. Throws StandinError HYC00 for data-at-execution and HY003 for an
    // unknown C type.
    [[nodiscard]] static Value fromParameter(SQLSMALLINT cType, SQLSMALLINT sqlType, SQLPOINTER value,
                                             SQLLEN bufferLength, const SQLLEN *indicator);
};

} // namespace standin
