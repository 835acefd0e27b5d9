#pragma once

#include <QIcon>

class QPalette;

// The arrows of record and page navigators (first, previous, next, last), drawn in the palette's
// button text colour (greyed when disabled), so that they show in every skin; the style's own
// media icons keep one colour whatever the background. Draw them again when the palette changes.
class NavigatorIcons
{
public:
    enum class Kind { First, Previous, Next, Last };
    [[nodiscard]] static QIcon icon(Kind kind, const QPalette &palette);
};
