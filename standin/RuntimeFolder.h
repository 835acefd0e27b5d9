#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Where running engines listen: one Unix socket per server name in a folder of the user's own,
// mode 0700: $QUILLON_STANDIN_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/quillon-standin, else
// /tmp/quillon-standin-<uid>. Server names compare without regard to letter case, as the servers'
// names do.
class RuntimeFolder
{
public:
    [[nodiscard]] static std::string path();
    // Creates the folder when missing. Throws StandinError when it cannot, or when the folder belongs
    // to another user or others may enter it.
    static void ensure();
    [[nodiscard]] static std::string socketPath(std::string_view serverName);
    // The names of the servers whose sockets are in the folder (running or left behind by a crash).
    [[nodiscard]] static std::vector<std::string> serverNames();
};

} // namespace standin
