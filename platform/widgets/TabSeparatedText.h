#pragma once

#include <QString>

// A cell of tab-separated text as spreadsheets read it back: a value holding a tab, a line break or
// starting with a double quote is put in double quotes with its own quotes doubled, so that it
// pastes as one cell; any other value goes as it is.
[[nodiscard]] QString TabSeparatedField(const QString &value);
