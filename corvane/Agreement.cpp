// The agreement measure and the difference picture. Each pixel is placed by
// what covers it in each picture, clear border < background < scene, so that
// a pixel one path reaches and the other does not is told apart from one both
// drew in different colours.
#include "Agreement.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The order is used: classifyPixel compares these with > to find which picture covers more, so
// they must stay sorted from least to most cover.
enum class Cover { Clear, Background, Scene };

// Matches are exact, so a scene pixel that has precisely a background colour counts as background.
Cover coverOf(PixelColor c, const PictureBackgrounds& backgrounds) {
    if (c == backgrounds.clear) return Cover::Clear;
    if (c == backgrounds.hardware) return Cover::Background;
    return Cover::Scene;
}

PixelColor colorAt(const std::uint8_t* rgb, std::size_t i) { return {rgb[i], rgb[i + 1], rgb[i + 2]}; }

// Yellow just beyond the tolerance to red at fullDifference: only green falls.
PixelColor differenceShade(int delta, int tolerance) {
    using namespace differenceColors;
    const int first = tolerance + 1;
    // At least 1, since a tolerance of 63 or more would otherwise make the divisor below zero or
    // negative.
    const int span = std::max(fullDifference - first, 1);
    const int step = std::clamp(delta - first, 0, span);
    // With tolerance 4, first is 5 and span 59: delta 5 keeps green at 255, delta 34 gives 255 -
    // 255 * 29 / 59 = 130, and 64 or more gives 0.
    return {smallest.r, smallest.g - (smallest.g - largest.g) * step / span, smallest.b};
}

}  // namespace

PixelClass classifyPixel(PixelColor h, PixelColor s, int tolerance, const PictureBackgrounds& backgrounds) {
    // Done before covers and delta are taken; otherwise the tint would count as scene and empty
    // background as SoftwareOnly.
    if (s == backgrounds.software) s = backgrounds.hardware;
    const Cover hc = coverOf(h, backgrounds), sc = coverOf(s, backgrounds);
    const int delta = std::max({std::abs(h.r - s.r), std::abs(h.g - s.g), std::abs(h.b - s.b)});
    // Must precede the tolerance test, or shared background would count as agreeing and raise the
    // share.
    if (hc != Cover::Scene && h == s) return {PixelKind::Background, 0};
    // Closeness outranks cover: scene at 53, 51, 51 over background at 51, 51, 51 agrees at
    // tolerance 4.
    if (delta <= tolerance) return {PixelKind::Agree, delta};
    if (sc > hc) return {PixelKind::SoftwareOnly, delta};
    if (hc > sc) return {PixelKind::HardwareOnly, delta};
    return {PixelKind::Differ, delta};
}

PictureAgreement measureAgreement(const RgbPicture& hardware, const RgbPicture& software, int tolerance,
                                  const PictureBackgrounds& backgrounds, std::vector<std::uint8_t>* difference) {
    PictureAgreement a;
    if (hardware.width != software.width || hardware.height != software.height) {
        a.drawn = std::max(static_cast<long>(hardware.width) * hardware.height,
                           static_cast<long>(software.width) * software.height);
        if (difference) difference->clear();
        return a;
    }
    // Negative sides become 0 before the cast, which would otherwise wrap to a huge size; with no
    // bytes the loop never reads either picture.
    const std::size_t bytes = static_cast<std::size_t>(std::max(hardware.width, 0)) *
                              static_cast<std::size_t>(std::max(hardware.height, 0)) * 3;
    if (difference) difference->resize(bytes);
    for (std::size_t i = 0; i < bytes; i += 3) {
        const PixelColor h = colorAt(hardware.rgb, i);
        const PixelClass c = classifyPixel(h, colorAt(software.rgb, i), tolerance, backgrounds);
        PixelColor shown{h.r / 3, h.g / 3, h.b / 3};
        if (c.kind != PixelKind::Background) ++a.drawn;
        switch (c.kind) {
            case PixelKind::Background: break;
            case PixelKind::Agree: ++a.agreed; break;
            case PixelKind::SoftwareOnly:
                ++a.softwareOnly;
                shown = differenceColors::softwareOnly;
                break;
            case PixelKind::HardwareOnly:
                ++a.hardwareOnly;
                shown = differenceColors::hardwareOnly;
                break;
            // Counted in drawn alone, so the other three counters can add up to less than drawn.
            case PixelKind::Differ: shown = differenceShade(c.delta, tolerance); break;
        }
        if (difference) {
            std::uint8_t* out = difference->data() + i;
            out[0] = static_cast<std::uint8_t>(shown.r);
            out[1] = static_cast<std::uint8_t>(shown.g);
            out[2] = static_cast<std::uint8_t>(shown.b);
        }
    }
    return a;
}
