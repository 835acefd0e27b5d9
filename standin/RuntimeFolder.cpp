/*
 * Turns server names into socket file names and back, inside one folder per user. path() reads the
 * environment on each call and the other methods build on it. socketPath() and serverNames() work
 * without creating the folder; ensure() creates it and checks its owner and mode.
 */
#include "standin/RuntimeFolder.h"

#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

constexpr std::string_view socketSuffix = ".sock";

// Lower-cases the name, then writes each byte outside a-z, 0-9, "_", "-" and "." as "%" and two
// hex digits, so a slash cannot lead out of the folder: "My/Db" becomes "my%2fdb".
std::string escapeName(std::string_view name)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (char c : lower(name)) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.') {
            result += c;
        } else {
            result += '%';
            result += digits[u >> 4];
            result += digits[u & 15];
        }
    }
    return result;
}

// Undoes the escapes but not the lower-casing: "my%2fdb" gives "my/db". A "%" with fewer than two
// characters after it is kept as it stands.
std::string unescapeName(std::string_view name)
{
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size()) {
            result += static_cast<char>(std::strtol(std::string(name.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += name[i];
        }
    }
    return result;
}

} // namespace

std::string RuntimeFolder::path()
{
    if (const char *own = std::getenv("QUILLON_STANDIN_RUNTIME_DIR"); own && *own)
        return own;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/quillon-standin";
    return "/tmp/quillon-standin-" + std::to_string(::getuid());
}

void RuntimeFolder::ensure()
{
    const std::string folder = path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw StandinError("08001", -100, "Cannot create the folder " + folder + ": " + std::strerror(errno));
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link at this path is refused even when it leads
    // to a folder.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw StandinError("08001", -100, folder + " is not a folder");
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        throw StandinError("08001", -100,
                           "The folder " + folder + " must belong to this user with mode 0700");
}

std::string RuntimeFolder::socketPath(std::string_view serverName)
{
    const std::string socket = path() + "/" + escapeName(serverName) + std::string(socketSuffix);
    // A Unix socket address holds only a short path, and an escaped byte takes three characters of
    // it.
    if (socket.size() >= 100)
        throw StandinError("08001", -100,
                           "The server name is too long for a socket path: " + std::string(serverName));
    return socket;
}

std::vector<std::string> RuntimeFolder::serverNames()
{
    std::vector<std::string> names;
    DIR *folder = ::opendir(path().c_str());
    // A folder that cannot be opened gives an empty list, not an error.
    if (!folder)
        return names;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > socketSuffix.size() &&
            name.compare(name.size() - socketSuffix.size(), socketSuffix.size(), socketSuffix) == 0)
            names.push_back(unescapeName(name.substr(0, name.size() - socketSuffix.size())));
    }
    ::closedir(folder);
    return names;
}

} // namespace standin
