#include <gtest/gtest.h>

#include <ostream>

#include <string>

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

INSTANTIATE_TEST_SUITE_P(Cases, KelvaraKeysDigit,
                         testing::Values(DigitCase{'1', 0, true}, DigitCase{'3', 2, true},
                                         DigitCase{'4', 1, true},  // out of range: kept, panel still refreshed
                                         DigitCase{'8', 1, true}, DigitCase{'9', 1, false},
                                         DigitCase{'0', 1, false}, DigitCase{'x', 1, false}),
                         [](const testing::TestParamInfo<DigitCase>& info) {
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

}  // namespace
