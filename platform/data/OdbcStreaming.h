#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Drivers that read a whole result at execute unless told otherwise, and the connection attributes
// that make them hand rows over as they come: for the SQLite ODBC driver StepAPI=1, for psqlODBC
// UseDeclareFetch=1 with Fetch=10000 (rows a round trip; its default of 100 costs a third more
// time on a large result).
class OdbcStreaming
{
public:
    enum class Driver {
        Other,
        SqliteOdbc,
        PsqlOdbc,
    };

    OdbcStreaming() = delete;

    // The driver behind a driver name and its library file (either may be empty; the library
    // decides when known, whatever the name it was installed under).
    [[nodiscard]] static Driver Recognise(const QString &driverName, const QString &library);

    // The "key=value" pairs the driver needs for streaming that are not set already: isSet is asked
    // for each key by its name and by its short form, ignoring case.
    [[nodiscard]] static QStringList MissingAttributes(Driver driver,
                                                       const std::function<bool(const QString &)> &isSet);

    // Whether a connection string's own text ("k=v;k2=v2") sets a key, ignoring case.
    [[nodiscard]] static bool Sets(const QString &connectionText, const QString &key);
};
