#pragma once

#include <QString>

// The desktop's well-known folders, current values, never created here. An empty string means the
// platform could not name the folder.
namespace KnownFolders {

// Machine-wide application data: $XDG_CONFIG_HOME (default ~/.config).
[[nodiscard]] QString commonAppData();
// Machine-wide documents: $XDG_DATA_HOME (default ~/.local/share).
[[nodiscard]] QString commonDocuments();
// The user's documents folder (xdg-user-dirs, default ~/Documents).
[[nodiscard]] QString personalDocuments();
// Where the program's own state such as its log lives: $XDG_STATE_HOME (default ~/.local/state).
[[nodiscard]] QString userState();

} // namespace KnownFolders
