#pragma once

#include <QString>

// Logs an operating-system error code and shows the system's text for it (in the user's language)
// in an error message box with the single button OK.
void ShowSystemError(int errorCode);

// The system's text for an error code, in the user's language.
[[nodiscard]] QString SystemErrorText(int errorCode);
