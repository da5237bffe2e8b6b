// The software's float RGBA copy of the bound 2D texture, and the one way to
// shape one. No GL here; the read-back from GL is GLRenderer::readBackTexture
// (TextureReadBack.cpp).
#pragma once

#include <vector>

// GL's texture wrap modes as wrapS and wrapT hold them, mirrored so that the
// stages need no GL header; TextureReadBack.cpp checks them against GL's.
namespace wrapMode {
inline constexpr int repeat = 0x2901;       // GL_REPEAT
inline constexpr int clampToEdge = 0x812F;  // GL_CLAMP_TO_EDGE
}  // namespace wrapMode

// Float RGBA copy of the bound 2D texture with all its mipmap levels.
//
// Invariant, kept by shapeTextureCopy alone: levelCount == levels.size(),
// levels[i] points into block at the sum of the sizes of the levels before
// it, block holds exactly every level's texels, and width and height are
// level 0's (0 without levels).
struct TextureCopy {
    int name = 0;
    int minFilter = 0;
    int magFilter = 0;
    int wrapS = 0;
    int wrapT = 0;
    int width = 0;
    int height = 0;
    int levelCount = 0;
    std::vector<float*> levels;  // levelCount pointers into block
    std::vector<float> block;    // every level's texels, one after another
};

// Width and height of one mipmap level, both above 0.
struct TextureLevelSize {
    int width = 0;
    int height = 0;
};

// Gives copy one level of each size, in order, every texel (0, 0, 0, 0), and
// releases the memory of the levels it held before. The name, the wrap modes
// and the filters are left as they are.
void shapeTextureCopy(TextureCopy& copy, const std::vector<TextureLevelSize>& sizes);
