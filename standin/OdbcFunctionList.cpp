/*
 * Answers which ODBC functions the driver offers, from one table of function ids. Both the single
 * lookup and the two array forms read that table, so a change to it reaches every form of the
 * answer.
 */
#include "standin/OdbcFunctionList.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace standin {

namespace {

// Keep the size equal to the number of ids: with fewer entries the rest would be zero, and
// supports would then accept id 0.
constexpr std::array<SQLUSMALLINT, 40> implemented = {
    SQL_API_SQLALLOCHANDLE,    SQL_API_SQLFREEHANDLE,   SQL_API_SQLSETENVATTR,     SQL_API_SQLGETENVATTR,
    SQL_API_SQLDRIVERCONNECT,  SQL_API_SQLCONNECT,      SQL_API_SQLDISCONNECT,     SQL_API_SQLSETCONNECTATTR,
    SQL_API_SQLGETCONNECTATTR, SQL_API_SQLGETINFO,      SQL_API_SQLENDTRAN,        SQL_API_SQLPREPARE,
    SQL_API_SQLEXECUTE,        SQL_API_SQLEXECDIRECT,   SQL_API_SQLNUMRESULTCOLS,  SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLCOLATTRIBUTE,   SQL_API_SQLBINDCOL,      SQL_API_SQLBINDPARAMETER,  SQL_API_SQLNUMPARAMS,
    SQL_API_SQLDESCRIBEPARAM,  SQL_API_SQLFETCH,        SQL_API_SQLFETCHSCROLL,    SQL_API_SQLGETDATA,
    SQL_API_SQLROWCOUNT,       SQL_API_SQLMORERESULTS,  SQL_API_SQLFREESTMT,       SQL_API_SQLCLOSECURSOR,
    SQL_API_SQLCANCEL,         SQL_API_SQLSETSTMTATTR,  SQL_API_SQLGETSTMTATTR,    SQL_API_SQLGETDIAGREC,
    SQL_API_SQLGETDIAGFIELD,   SQL_API_SQLGETFUNCTIONS, SQL_API_SQLTABLES,         SQL_API_SQLCOLUMNS,
    SQL_API_SQLPRIMARYKEYS,    SQL_API_SQLSTATISTICS,   SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLGETTYPEINFO,
};

} // namespace

bool OdbcFunctionList::supports(SQLUSMALLINT function)
{
    return std::find(implemented.begin(), implemented.end(), function) != implemented.end();
}

void OdbcFunctionList::answer(SQLUSMALLINT function, SQLUSMALLINT *supported)
{
    if (!supported)
        return;
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        std::memset(supported, 0, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * sizeof(SQLUSMALLINT));
        // Sixteen functions share one element: the upper bits of the id choose the element, the
        // low four the bit. SQL_API_SQLALLOCHANDLE, 1001, sets bit 9 of element 62.
        for (const SQLUSMALLINT id : implemented)
            supported[id >> 4] = static_cast<SQLUSMALLINT>(supported[id >> 4] | (1u << (id & 15u)));
        return;
    }
    if (function == SQL_API_ALL_FUNCTIONS) {
        std::memset(supported, 0, 100 * sizeof(SQLUSMALLINT));
        // The ODBC 2 array ends at index 99, so higher ids such as 1001 are left out rather than
        // written past its end.
        for (const SQLUSMALLINT id : implemented)
            if (id < 100)
                supported[id] = SQL_TRUE;
        return;
    }
    *supported = supports(function) ? SQL_TRUE : SQL_FALSE;
}

} // namespace standin
