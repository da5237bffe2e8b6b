// The agreement measure and the difference picture, on pictures made here:
// which pixels count as drawn, which agree, and what colour each kind of
// difference shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Agreement.h"

namespace {

constexpr PictureBackgrounds kBackgrounds = corvaneBackgrounds;
constexpr int kTolerance = agreementTolerance;
constexpr PixelColor kScene{200, 10, 10};

// A w x h picture of one colour, with set() for single pixels.
struct Bytes {
    int width, height;
    std::vector<std::uint8_t> rgb;
    Bytes(int w, int h, PixelColor fill) : width(w), height(h) {
        for (int i = 0; i < w * h; ++i)
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(fill.r), static_cast<std::uint8_t>(fill.g),
                                   static_cast<std::uint8_t>(fill.b)});
    }
    void set(int x, int y, PixelColor c) {
        std::uint8_t* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
        p[0] = static_cast<std::uint8_t>(c.r);
        p[1] = static_cast<std::uint8_t>(c.g);
        p[2] = static_cast<std::uint8_t>(c.b);
    }
    RgbPicture picture() const { return {width, height, rgb.data()}; }
};

PixelColor at(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
    const std::size_t i = static_cast<std::size_t>((y * width + x) * 3);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::string show(PixelColor c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

struct PixelCase {
    const char* name;
    PixelColor hardware, software;
    long drawn, agreed, softwareOnly, hardwareOnly;
    PixelColor shown;  // in the difference picture
};

// One pixel against a frame of background, through every kind of pixel.
TEST(Agreement, EachKindOfPixelIsCountedAndColoured) {
    using namespace differenceColors;
    const PixelCase cases[] = {
        {"background_both", {51, 51, 51}, {51, 51, 51}, 0, 0, 0, 0, {17, 17, 17}},
        {"software_tint_is_background", {51, 51, 51}, {51, 51, 102}, 0, 0, 0, 0, {17, 17, 17}},
        {"clear_both", {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, {0, 0, 0}},
        {"within_tolerance_shows_the_hardware_dimmed", kScene, {204, 6, 14}, 1, 1, 0, 0, {66, 3, 3}},
        {"one_level_beyond_is_yellow", kScene, {200, 10, 15}, 1, 0, 0, 0, smallest},
        {"halfway_is_orange", {100, 100, 100}, {100, 100, 134}, 1, 0, 0, 0, {255, 130, 0}},
        {"full_difference_is_red", {100, 100, 100}, {164, 100, 100}, 1, 0, 0, 0, largest},
        {"beyond_full_difference_stays_red", {0, 255, 9}, {255, 0, 9}, 1, 0, 0, 0, largest},
        {"scene_missing_in_software", kScene, {51, 51, 102}, 1, 0, 0, 1, hardwareOnly},
        {"scene_missing_in_hardware", {51, 51, 51}, kScene, 1, 0, 1, 0, softwareOnly},
        // The software's background reaching a row into the hardware's border.
        {"background_over_the_border", {0, 0, 0}, {51, 51, 102}, 1, 0, 1, 0, softwareOnly},
        {"scene_over_the_border", kScene, {0, 0, 0}, 1, 0, 0, 1, hardwareOnly},
        // The tint belongs to the software only: in the hardware picture it is
        // scene, and the software's tint there reads as missing scene.
        {"tint_in_hardware_is_scene", {51, 51, 102}, {51, 51, 102}, 1, 0, 0, 1, hardwareOnly},
        // Scene near the background's colour that only one path drew still
        // agrees: the measure goes by colour, coverage only chooses the shade.
        {"scene_near_background_agrees", {53, 51, 51}, {51, 51, 102}, 1, 1, 0, 0, {17, 17, 17}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes hardware(3, 2, kBackgrounds.hardware), software(3, 2, kBackgrounds.software);
        hardware.set(2, 1, c.hardware);
        software.set(2, 1, c.software);
        std::vector<std::uint8_t> difference;
        const PictureAgreement a =
            measureAgreement(hardware.picture(), software.picture(), kTolerance, kBackgrounds, &difference);
        EXPECT_EQ(a.drawn, c.drawn);
        EXPECT_EQ(a.agreed, c.agreed);
        EXPECT_EQ(a.softwareOnly, c.softwareOnly);
        EXPECT_EQ(a.hardwareOnly, c.hardwareOnly);
        EXPECT_EQ(a.share(), c.drawn ? double(c.agreed) / double(c.drawn) : 1.0);
        ASSERT_EQ(difference.size(), 3u * 2u * 3u);
        EXPECT_EQ(show(at(difference, 3, 2, 1)), show(c.shown));
        EXPECT_EQ(show(at(difference, 3, 0, 0)), show({17, 17, 17})) << "background elsewhere, dimmed";
    }
}

// The colours grow with the difference: green never rises as it grows, and
// the ramp neither starts within the tolerance nor ends before red.
TEST(Agreement, DifferenceShadeFallsFromYellowToRed) {
    int lastGreen = 256;
    for (int delta = kTolerance + 1; delta <= 255; ++delta) {
        Bytes hardware(1, 1, {0, 100, 100}), software(1, 1, {delta, 100, 100});
        std::vector<std::uint8_t> difference;
        measureAgreement(hardware.picture(), software.picture(), kTolerance, kBackgrounds, &difference);
        const PixelColor shown = at(difference, 1, 0, 0);
        EXPECT_EQ(shown.r, 255) << delta;
        EXPECT_EQ(shown.b, 0) << delta;
        EXPECT_LE(shown.g, lastGreen) << delta;
        if (delta == kTolerance + 1) {
            EXPECT_EQ(shown.g, 255);
        }
        if (delta >= differenceColors::fullDifference) {
            EXPECT_EQ(shown.g, 0) << delta;
        }
        lastGreen = shown.g;
    }
}

// The measure looks at each pixel on its own: the same pictures upside down
// (as GL reads them) give the same figures and the difference upside down.
TEST(Agreement, RowOrderIsTheCallersAndTheDifferenceKeepsIt) {
    Bytes hardware(4, 3, kBackgrounds.hardware), software(4, 3, kBackgrounds.software);
    hardware.set(1, 0, kScene);
    software.set(3, 2, kScene);
    Bytes flippedHardware(4, 3, {}), flippedSoftware(4, 3, {});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            flippedHardware.set(x, 2 - y, at(hardware.rgb, 4, x, y));
            flippedSoftware.set(x, 2 - y, at(software.rgb, 4, x, y));
        }
    std::vector<std::uint8_t> difference, flippedDifference;
    const PictureAgreement a =
        measureAgreement(hardware.picture(), software.picture(), kTolerance, kBackgrounds, &difference);
    const PictureAgreement b = measureAgreement(flippedHardware.picture(), flippedSoftware.picture(), kTolerance,
                                                kBackgrounds, &flippedDifference);
    EXPECT_EQ(a.drawn, 2);
    EXPECT_EQ(a.hardwareOnly, 1);
    EXPECT_EQ(a.softwareOnly, 1);
    EXPECT_EQ(b.drawn, a.drawn);
    EXPECT_EQ(b.hardwareOnly, a.hardwareOnly);
    EXPECT_EQ(b.softwareOnly, a.softwareOnly);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(difference, 4, x, y), at(flippedDifference, 4, x, 2 - y)) << x << "," << y;
}

TEST(Agreement, PicturesOfDifferentSizesAgreeNowhere) {
    const Bytes hardware(4, 4, kBackgrounds.hardware), software(4, 3, kBackgrounds.hardware);
    std::vector<std::uint8_t> difference(9, 1);
    const PictureAgreement a =
        measureAgreement(hardware.picture(), software.picture(), kTolerance, kBackgrounds, &difference);
    EXPECT_EQ(a.drawn, 16);
    EXPECT_EQ(a.agreed, 0);
    EXPECT_EQ(a.share(), 0.0);
    EXPECT_TRUE(difference.empty());
}

// An empty frame (a window with no pixels) draws nothing and agrees fully;
// a difference buffer from a larger frame is cut to the new size.
TEST(Agreement, EmptyPicturesAgreeFullyAndTheBufferFollowsTheSize) {
    std::vector<std::uint8_t> difference(300, 7);
    const PictureAgreement none = measureAgreement({0, 0, nullptr}, {0, 0, nullptr}, kTolerance, kBackgrounds,
                                                   &difference);
    EXPECT_EQ(none.drawn, 0);
    EXPECT_EQ(none.share(), 1.0);
    EXPECT_TRUE(difference.empty());
    const Bytes one(1, 1, kScene);
    const PictureAgreement a = measureAgreement(one.picture(), one.picture(), kTolerance, kBackgrounds, &difference);
    EXPECT_EQ(a.drawn, 1);
    EXPECT_EQ(a.agreed, 1);
    EXPECT_EQ(difference.size(), 3u);
    // Without a buffer only the figures are made.
    EXPECT_EQ(measureAgreement(one.picture(), one.picture(), kTolerance, kBackgrounds).agreed, 1);
}

}  // namespace
