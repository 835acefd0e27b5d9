#pragma once

#include <QStringList>

// The texts of the alert pop-ups on the screen, oldest first.
[[nodiscard]] QStringList AlertTexts();
