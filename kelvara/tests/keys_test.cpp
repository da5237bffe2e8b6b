/*
 * Calls handleKey directly on plain images, a selection and a camera, and checks what each key
 * changes, prints and returns. Two fixtures own that state and pass it on through their press
 * helpers, so keys pressed in one test build on each other. KelvaraKeys starts from moved images,
 * to show what a reset touches; KelvaraKeysMany also captures the printed text, for stepping and
 * fitting. The returned bool says whether the panel is to be refreshed.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "Camera2D.h"
#include "Image.h"
#include "Keys.h"

namespace {

// Three images, each moved away from its reset values, the second selected,
// and a panned, zoomed view.
class KelvaraKeys : public testing::Test {
protected:
    Image images[3];
    int selected = 1;
    Camera2D camera{-30.0f, 40.0f, 768.0f, 768.0f};

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            images[i].translateX = 20.0f * (i + 1);
            images[i].translateY = -5.0f;
            images[i].rotation = 30.0f;
            images[i].scaleX = 2.0f;
            images[i].scaleY = 0.5f;
            images[i].skew = 0.25f;
        }
    }
    bool press(unsigned char key) { return handleKey(key, images, 3, selected, camera); }
    // True only when all six fields hold their reset values, so a false result proves just that
    // one of them differs, not that the image is untouched.
    static bool isReset(const Image& image) {
        return image.translateX == 0.0f && image.translateY == 0.0f && image.rotation == 0.0f &&
               image.scaleX == 1.0f && image.scaleY == 1.0f && image.skew == 0.0f;
    }
};

struct DigitCase {
    char key;
    int selectedAfter;
    bool syncsPanel;
};

void PrintTo(const DigitCase& c, std::ostream* os) { *os << "key " << c.key; }

class KelvaraKeysDigit : public KelvaraKeys, public testing::WithParamInterface<DigitCase> {};

TEST_P(KelvaraKeysDigit, SelectsOnlyExistingImages) {
    const DigitCase& c = GetParam();
    EXPECT_EQ(press(static_cast<unsigned char>(c.key)), c.syncsPanel);
    EXPECT_EQ(selected, c.selectedAfter);
    EXPECT_EQ(camera.left, -30.0f);
    for (const Image& image : images) EXPECT_FALSE(isReset(image));
}

// The selection starts at index 1, so that is what a key that selects nothing leaves. '8' has no
// image here but still returns true, as a selecting key does; '9' and '0' return false.
INSTANTIATE_TEST_SUITE_P(Cases, KelvaraKeysDigit,
                         testing::Values(DigitCase{'1', 0, true}, DigitCase{'3', 2, true},
                                         DigitCase{'4', 1, true},  // out of range: kept, panel still refreshed
                                         DigitCase{'8', 1, true}, DigitCase{'9', 1, false},
                                         DigitCase{'0', 1, false}, DigitCase{'x', 1, false}),
                         [](const testing::TestParamInfo<DigitCase>& info) {
                             // Test names may hold only letters, digits and underscores, so a key
                             // such as tab could not be appended like this.
                             return std::string("key_") + info.param.key;
                         });

TEST_F(KelvaraKeys, LowerRResetsOnlyTheSelectedImage) {
    EXPECT_TRUE(press('r'));
    EXPECT_TRUE(isReset(images[1]));
    EXPECT_FALSE(isReset(images[0]));
    EXPECT_FALSE(isReset(images[2]));
    EXPECT_EQ(images[2].translateX, 60.0f);
    EXPECT_EQ(camera.left, -30.0f);
}

TEST_F(KelvaraKeys, UpperRMovesViewToOriginKeepingZoom) {
    EXPECT_FALSE(press('R'));
    EXPECT_EQ(camera.left, 0.0f);
    EXPECT_EQ(camera.bottom, 0.0f);
    EXPECT_EQ(camera.viewWidth, 768.0f);
    EXPECT_EQ(camera.viewHeight, 768.0f);
    EXPECT_EQ(selected, 1);
    for (const Image& image : images) EXPECT_FALSE(isReset(image));
}

// Ten images, beyond what the digits reach, each with a path and a size.
class KelvaraKeysMany : public testing::Test {
protected:
    static constexpr int count = 10;
    Image images[count];
    int selected = 0;
    Camera2D camera{0.0f, 0.0f, 512.0f, 512.0f};

    void SetUp() override {
        for (int i = 0; i < count; ++i) {
            images[i].path = "photos/p" + std::to_string(i + 1) + ".jpg";
            images[i].width = 10 + i;
            images[i].height = 20 + i;
        }
    }
    // The key's result and what it printed.
    std::pair<bool, std::string> press(unsigned char key, int modifiers = 0, int imageCount = count) {
        // The capture must be closed by GetCapturedStdout before another one starts, so handleKey
        // runs between the two and its result is held until the text is fetched.
        testing::internal::CaptureStdout();
        const bool sync = handleKey(key, images, imageCount, selected, camera, modifiers);
        return {sync, testing::internal::GetCapturedStdout()};
    }
};

struct StepCase {
    const char* name;
    unsigned char key;
    int modifiers;
    int from, to;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class KelvaraKeysStep : public KelvaraKeysMany, public testing::WithParamInterface<StepCase> {};

TEST_P(KelvaraKeysStep, SelectsNextOrPreviousRoundAndNamesThePicture) {
    const StepCase& c = GetParam();
    selected = c.from;
    const auto [sync, out] = press(c.key, c.modifiers);
    EXPECT_TRUE(sync);
    EXPECT_EQ(selected, c.to);
    // For index 9 this is "Picture 10: photos/p10.jpg (19 x 29)", so number, name and size all
    // show which image was printed.
    EXPECT_EQ(out, "Picture " + std::to_string(c.to + 1) + ": photos/p" + std::to_string(c.to + 1) + ".jpg (" +
                       std::to_string(10 + c.to) + " x " + std::to_string(20 + c.to) + ")\n");
}

// With ten images, 9 steps on to 0 and 0 steps back to 9. Shift with Ctrl going from 5 to 4 shows
// that Shift must be tested as one bit, not compared with the whole modifier value.
INSTANTIATE_TEST_SUITE_P(Cases, KelvaraKeysStep,
                         testing::Values(StepCase{"tab_beyond_eight", '\t', 0, 8, 9},
                                         StepCase{"tab_after_the_last_wraps", '\t', 0, 9, 0},
                                         StepCase{"shift_tab_before_the_first_wraps", '\t', input::shift, 0, 9},
                                         StepCase{"shift_ctrl_tab_still_goes_back", '\t', input::shift | input::ctrl, 5, 4},
                                         StepCase{"n", 'n', 0, 3, 4}, StepCase{"p", 'p', 0, 3, 2},
                                         StepCase{"digit", '2', 0, 7, 1}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(KelvaraKeysMany, TabWithOnePictureKeepsItAndADigitBeyondSaysNothing) {
    auto [sync, out] = press('\t', 0, 1);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(out, "Picture 1: photos/p1.jpg (10 x 20)\n");
    // Stepping back from 0 with one picture must land on 0 again, not on -1.
    std::tie(sync, out) = press('p', 0, 1);
    EXPECT_EQ(selected, 0);
    std::tie(sync, out) = press('5', 0, 1);
    EXPECT_TRUE(sync);  // the panel is refreshed as before
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(out, "");
}

// The view after a fit holds the rectangle whole, centred, touching the
// window on one pair of sides, pixels square.
void expectFits(const Camera2D& c, float minX, float minY, float maxX, float maxY) {
    // These four checks have no tolerance, so a view whose rounding cuts off an edge fails.
    EXPECT_LE(c.left, minX);
    EXPECT_LE(c.bottom, minY);
    EXPECT_GE(c.left + c.viewWidth, maxX);
    EXPECT_GE(c.bottom + c.viewHeight, maxY);
    EXPECT_NEAR(c.left + c.viewWidth / 2, (minX + maxX) / 2, 1e-3f);
    EXPECT_NEAR(c.bottom + c.viewHeight / 2, (minY + maxY) / 2, 1e-3f);
    const bool touchesSides = std::fabs(c.viewWidth - (maxX - minX)) < 1e-3f;
    const bool touchesTopAndBottom = std::fabs(c.viewHeight - (maxY - minY)) < 1e-3f;
    EXPECT_TRUE(touchesSides || touchesTopAndBottom) << c.viewWidth << " x " << c.viewHeight;
    EXPECT_FLOAT_EQ(c.viewWidth / static_cast<float>(c.windowWidth), c.viewHeight / static_cast<float>(c.windowHeight));
}

TEST_F(KelvaraKeysMany, FFitsTheSelectedImageAsTransformed) {
    // Turned a quarter: 40 x 60 becomes 60 wide and 40 tall, left of its origin corner.
    images[3].width = 40;
    images[3].height = 60;
    images[3].rotation = 90.0f;
    images[3].translateX = 1000.0f;
    images[3].translateY = -300.0f;
    selected = 3;
    // The turned image needs 60 / 800 = 0.075 units a pixel across but 40 / 400 = 0.1 up; the
    // larger must rule, which makes the view 80 x 40.
    camera.handleReshape(800, 400);
    EXPECT_FALSE(press('f').first);
    // About the corner at (1000, -300), (40, 0) turns to (0, 40) and (0, 60) to (-60, 0), giving x
    // from 940 and y up to -260.
    expectFits(camera, 940.0f, -300.0f, 1000.0f, -260.0f);
    EXPECT_NEAR(camera.viewHeight, 40.0f, 1e-3f);  // the wider window: height is the tight side

    // Sheared: the top edge moves right by skew * height.
    images[3].rotation = 0.0f;
    images[3].skew = 2.0f;
    press('f');
    // Now the box is 160 x 60: 160 / 800 = 0.2 exceeds 60 / 400 = 0.15, so width is the tight
    // side.
    expectFits(camera, 1000.0f, -300.0f, 1000.0f + 40.0f + 120.0f, -240.0f);
}

TEST_F(KelvaraKeysMany, UpperFFitsEveryImageAndSkipsEmptyOnes) {
    for (int i = 0; i < count; ++i) {
        images[i].translateX = 20.0f * i;
        images[i].translateY = 20.0f * i;
    }
    images[9].width = images[9].height = 0;  // a file that did not load
    // Far outside the others, so counting this image would stretch the box to 5000 and fail the
    // check.
    images[9].translateX = 5000.0f;
    press('F');
    // Index 8 sets the far corner: moved by 160 both ways, with a size of 18 x 28.
    expectFits(camera, 0.0f, 0.0f, 160.0f + 18.0f, 160.0f + 28.0f);
}

TEST_F(KelvaraKeysMany, FittingAnEmptyImageLeavesTheViewAndSaysSo) {
    images[0].width = images[0].height = 0;
    const auto [sync, out] = press('f');
    EXPECT_FALSE(sync);
    EXPECT_EQ(camera.left, 0.0f);
    EXPECT_EQ(camera.viewWidth, 512.0f);
    EXPECT_EQ(out.find("Picture 1 cannot be fitted"), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(KelvaraKeysMany, QAndEscapeEndTheProgramWithStatusZero) {
    for (unsigned char key : {'q', '\x1b'}) {
        EXPECT_TRUE(endsProgram(key));
        // The key runs in a child process, because its exit would otherwise end the test run;
        // nothing it changes reaches this process.
        EXPECT_EXIT(press(key), testing::ExitedWithCode(0), "") << "key " << int{key};
    }
    for (unsigned char key : {'Q', 'r', '\t', '1'}) EXPECT_FALSE(endsProgram(key));
}

}  // namespace
