#pragma once

#include <QStringView>

// The columns a text takes on a terminal or in a monospaced font: East Asian wide and fullwidth
// characters count two, combining marks and other zero-width characters none, everything else
// one. Control characters count one (the text export turns them into spaces).
[[nodiscard]] qsizetype DisplayWidth(QStringView text);
// The same for one code point.
[[nodiscard]] int DisplayWidth(char32_t codePoint);
