#pragma once

#include <stdexcept>
#include <string>

namespace standin {

// A failure as a database client sees it: an ODBC SQLSTATE, the server's own (negative) error
// code and the message. Everything below the ODBC entry points throws this; the entry points turn
// it into a diagnostic record.
class StandinError : public std::runtime_error
{
public:
    StandinError(std::string sqlState, int nativeCode, const std::string &message)
        : std::runtime_error(message)
        , m_sqlState(std::move(sqlState))
        , m_nativeCode(nativeCode)
    {
    }

    [[nodiscard]] const std::string &sqlState() const { return m_sqlState; }
    [[nodiscard]] int nativeCode() const { return m_nativeCode; }

    // The few failures that every part raises, worded the way the servers word them.
    [[nodiscard]] static StandinError syntax(const std::string &detail)
    {
        return {"42000", -131, "Syntax error near " + detail};
    }
    [[nodiscard]] static StandinError connectionLost()
    {
        return {"08S01", -308, "Connection was terminated"};
    }
    [[nodiscard]] static StandinError cancelled() { return {"HY008", -299, "Statement interrupted by user"}; }
    [[nodiscard]] static StandinError timedOut() { return {"HYT00", -1000, "Statement timed out"}; }
    [[nodiscard]] static StandinError permissionDenied(const std::string &what)
    {
        return {"42501", -121, "Permission denied: " + what};
    }

private:
    std::string m_sqlState;
    int m_nativeCode;
};

} // namespace standin
