#pragma once

#include "database/DatabasePrompt.h"

// The database module's prompt on screen: message boxes over the active window with the
// application's name as title, and the folder dialog starting at the desktop.
[[nodiscard]] DatabasePrompt DatabasePromptBoxes();
