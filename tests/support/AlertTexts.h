#pragma once

#include <QStringList>

// The texts of the alert pop-ups on the screen, oldest first.
[[nodiscard]] QStringList AlertTexts();
// The same without the registry table's alert: connecting to a SQLite file shows the error of
// opening "dba"."trvnta30_systab", which such a database cannot have.
[[nodiscard]] QStringList AlertTextsBesidesRegistry();
