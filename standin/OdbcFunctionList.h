#pragma once

#include <sql.h>
#include <sqlext.h>

namespace standin {

// SQLGetFunctions: the ODBC functions the driver exports. Keep in step with OdbcEntryPoints.cpp.
class OdbcFunctionList
{
public:
    // Whether the driver implements the function (SQL_API_... id).
    [[nodiscard]] static bool supports(SQLUSMALLINT function);

    // Answers SQLGetFunctions: one function (SQL_TRUE/SQL_FALSE), the ODBC 2 array of 100 flags
    // (SQL_API_ALL_FUNCTIONS) or the ODBC 3 bitmap (SQL_API_ODBC3_ALL_FUNCTIONS, its
    // SQL_API_ODBC3_ALL_FUNCTIONS_SIZE entries).
    static void answer(SQLUSMALLINT function, SQLUSMALLINT *supported);
};

} // namespace standin
