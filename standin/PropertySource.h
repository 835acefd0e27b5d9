#pragma once

#include "standin/StandinError.h"
#include "standin/Value.h"

#include <string>
#include <string_view>

namespace standin {

// What the SQL functions of a connection ask about it: its properties, its server's and its
// database's, the @@ variables and the current user. A NULL value stands for an unknown name.
class PropertySource
{
public:
    virtual ~PropertySource() = default;

    [[nodiscard]] virtual Value connectionProperty(std::string_view name) const = 0;
    [[nodiscard]] virtual Value serverProperty(std::string_view name) const = 0;
    [[nodiscard]] virtual Value databaseProperty(std::string_view name) const = 0;
    [[nodiscard]] virtual Value globalVariable(std::string_view name) const = 0;
    [[nodiscard]] virtual std::string currentUser() const = 0;
    // A function failed: the statement that called it fails with this error (SQLite itself only
    // carries the message).
    virtual void noteFunctionError(const StandinError &error) = 0;
};

} // namespace standin
