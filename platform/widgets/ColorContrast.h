#pragma once

#include <QColor>

#include <initializer_list>

// The contrast of two colours as accessibility guidelines measure it: from 1 (the same) to 21
// (black and white), by their relative luminance. Text wants 4.5 or more, large marks 3.
[[nodiscard]] double ContrastRatio(const QColor &a, const QColor &b);

// The first candidate with at least the ratio against the background; when none has it, the
// candidate that contrasts most.
[[nodiscard]] QColor ReadableOn(const QColor &background, std::initializer_list<QColor> candidates,
                                double ratio = 4.5);
