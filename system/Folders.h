#pragma once

#include <QString>

// The program's folders, computed from the known folders of the desktop: no module instance is
// needed for a path.
namespace Folders {

// Known folder + "/Veltrano/" + product title, created level by level on every call (private to
// the user); when a level cannot be created the known folder itself is returned instead.
[[nodiscard]] QString AppData();
[[nodiscard]] QString AppDocuments();
[[nodiscard]] QString UserDocuments();
// The user's documents folder itself; nothing is created.
[[nodiscard]] QString Personal();
// AppDocuments() + "/Grid"; AppData() when that cannot be created.
[[nodiscard]] QString Grid();

} // namespace Folders
