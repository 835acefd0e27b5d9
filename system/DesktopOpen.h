#pragma once

#include <QString>

// Asks the desktop to open a file, folder or address with the application it associates with it
// ("xdg-open", found on PATH, given the target as its one argument; never a shell). Returns 0 when
// the opener started, else the system's error code for why it could not (ENOENT when there is no
// opener). The opener's own later failure is the desktop's to report.
[[nodiscard]] int OpenWithDesktop(const QString &target);
