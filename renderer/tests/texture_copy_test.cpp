// The texture copy's shape: level pointers and block made together, and a
// reshape that gives the old levels' memory back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "TextureCopy.h"

namespace {

struct ShapeCase {
    std::string name;
    std::vector<TextureLevelSize> sizes;
};

TEST(TextureCopyShape, LevelsFollowOneAnotherInTheBlock) {
    const ShapeCase cases[] = {
        {"no_level", {}},
        {"one_texel", {{1, 1}}},
        {"mipmapped_wide", {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {"odd_sizes", {{5, 3}, {2, 1}, {1, 1}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextureCopy tex;
        // Set before shaping, so that the checks at the end can tell whether the call overwrote
        // them.
        tex.name = 7;
        tex.wrapS = wrapMode::repeat;
        shapeTextureCopy(tex, c.sizes);
        ASSERT_EQ(tex.levelCount, static_cast<int>(c.sizes.size()));
        ASSERT_EQ(tex.levels.size(), c.sizes.size());
        EXPECT_EQ(tex.width, c.sizes.empty() ? 0 : c.sizes[0].width);
        EXPECT_EQ(tex.height, c.sizes.empty() ? 0 : c.sizes[0].height);
        // Counted in floats, four to a texel. For mipmapped_wide the levels start at 0, 64, 80 and
        // 88, and the block ends at 92, with no gap between levels.
        std::size_t offset = 0;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(tex.levels[i], tex.block.data() + offset) << "level " << i;
            offset += static_cast<std::size_t>(c.sizes[i].width) * c.sizes[i].height * 4;
        }
        EXPECT_EQ(tex.block.size(), offset);
        for (float f : tex.block) ASSERT_EQ(f, 0.0f);
        // What the shape does not own is left alone.
        EXPECT_EQ(tex.name, 7);
        EXPECT_EQ(tex.wrapS, wrapMode::repeat);
    }
}

TEST(TextureCopyShape, ReshapingReplacesTheLevelsAndGivesMemoryBack) {
    TextureCopy tex;
    shapeTextureCopy(tex, {{64, 64}, {32, 32}});
    tex.levels[1][0] = 5;
    shapeTextureCopy(tex, {{2, 2}});
    EXPECT_EQ(tex.levelCount, 1);
    EXPECT_EQ(tex.block.size(), 16u);
    // The first shape needs 16384 + 4096 floats. A vector that merely shrinks keeps its capacity,
    // so a bound below the old level 0 alone shows that the storage was replaced and not just cut
    // to 16 floats.
    EXPECT_LT(tex.block.capacity(), 64u * 64u * 4u);
    EXPECT_EQ(tex.levels[0][0], 0.0f);
    shapeTextureCopy(tex, {});
    EXPECT_EQ(tex.levelCount, 0);
    EXPECT_TRUE(tex.levels.empty());
    // Clearing a vector would leave its capacity standing; zero here means that a shape without
    // levels holds no texel memory at all.
    EXPECT_EQ(tex.block.capacity(), 0u);
}

}  // namespace
