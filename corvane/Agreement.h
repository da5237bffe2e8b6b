// How far a software picture agrees with a hardware picture of the same frame,
// and the difference picture that shows where and how they part. One measure
// for the program's comparison view, the comparison gallery and the picture
// tests, so that all three report the same figure for the same pictures.
//
// Pictures are RGB bytes, three per pixel, rows tightly packed, in either row
// order: the measure looks at each pixel on its own, and the difference
// picture keeps the row order of its inputs. No GL here.
#pragma once

#include <cstdint>
#include <vector>

struct PixelColor {
    int r = 0, g = 0, b = 0;
    bool operator==(const PixelColor&) const = default;
};

// The colours that are not the scene: the hardware's background, the
// software's (tinted by design, so read as the hardware's) and the clear
// colour around the viewport.
struct PictureBackgrounds {
    PixelColor hardware;
    PixelColor software;
    PixelColor clear;
};

// corvane's own: grey on the hardware path, bluish with software rendering
// on, black in the border around the viewport.
inline constexpr PictureBackgrounds corvaneBackgrounds{{51, 51, 51}, {51, 51, 102}, {0, 0, 0}};
// Per channel, out of 255: what two rasterizers may differ by in rounding.
inline constexpr int agreementTolerance = 4;

// The difference picture's colours. Agreeing pixels (and background in both)
// show the hardware's colour at a third, so the shapes stay recognisable. A
// pixel drawn by both in colours that differ goes from yellow just beyond the
// tolerance to red at fullDifference or more. A pixel that only one path
// covers (scene against background, background against the clear border)
// shows which path it was.
namespace differenceColors {
inline constexpr PixelColor smallest{255, 255, 0};  // yellow
inline constexpr PixelColor largest{255, 0, 0};     // red
inline constexpr int fullDifference = 64;
inline constexpr PixelColor softwareOnly{0, 255, 255};  // cyan
inline constexpr PixelColor hardwareOnly{255, 0, 255};  // magenta
}  // namespace differenceColors

struct RgbPicture {
    int width = 0;
    int height = 0;
    const std::uint8_t* rgb = nullptr;  // width * height * 3 bytes
};

struct PictureAgreement {
    long drawn = 0;         // pixels that are not background in both pictures
    long agreed = 0;        // of those, within the tolerance in every channel
    long softwareOnly = 0;  // of the others, covered by the software only
    long hardwareOnly = 0;  // and by the hardware only

    // 1 when nothing was drawn: two empty frames do not disagree.
    double share() const { return drawn ? static_cast<double>(agreed) / static_cast<double>(drawn) : 1.0; }
};

// What one pixel is in the difference picture: background in both, agreeing,
// drawn by both in colours that differ (by `delta`, the largest channel
// difference, out of 255), or covered by one path only.
enum class PixelKind { Background, Agree, Differ, SoftwareOnly, HardwareOnly };
struct PixelClass {
    PixelKind kind = PixelKind::Background;
    int delta = 0;
};

// The class of a pixel, by the rules of the measure below.
PixelClass classifyPixel(PixelColor hardware, PixelColor software, int tolerance,
                         const PictureBackgrounds& backgrounds);

// The share of drawn pixels whose colour agrees within `tolerance` of 255 in
// every channel. A pixel is drawn unless, with the software tint read as the
// hardware background, both pictures show the same background or clear colour
// there. When `difference` is given it receives the difference picture, the
// size of the inputs (its storage is reused from call to call). Pictures of
// different sizes agree nowhere, and their difference picture is empty.
PictureAgreement measureAgreement(const RgbPicture& hardware, const RgbPicture& software, int tolerance,
                                  const PictureBackgrounds& backgrounds,
                                  std::vector<std::uint8_t>* difference = nullptr);
