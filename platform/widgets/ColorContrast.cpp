/*
 * Reduces each colour to its relative luminance and rates two colours by the ratio of the lighter
 * to the darker, whichever comes first.
 */
#include "platform/widgets/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor &color)
{
    // Undoes the sRGB transfer curve, so that the weights below apply to linear light.
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // White on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor &background, std::initializer_list<QColor> candidates, double ratio)
{
    QColor best;
    double bestRatio = 0;
    for (const QColor &candidate : candidates) {
        const double r = ContrastRatio(candidate, background);
        if (r >= ratio)
            return candidate;
        // A tie keeps the earlier candidate.
        if (r > bestRatio) {
            bestRatio = r;
            best = candidate;
        }
    }
    return best;
}
