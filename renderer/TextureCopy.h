// The software's float RGBA copy of the bound 2D texture, and the one way to
// shape one. No GL here; the read-back from GL is GLRenderer::readBackTexture
// (TextureReadBack.cpp).
#pragma once

#include <vector>

// GL's texture wrap modes as wrapS and wrapT hold them, mirrored so that the
// stages need no GL header; TextureReadBack.cpp checks them against GL's.
namespace wrapMode {
inline constexpr int clamp = 0x2900;           // GL_CLAMP
inline constexpr int repeat = 0x2901;          // GL_REPEAT
inline constexpr int clampToBorder = 0x812D;   // GL_CLAMP_TO_BORDER
inline constexpr int clampToEdge = 0x812F;     // GL_CLAMP_TO_EDGE
inline constexpr int mirroredRepeat = 0x8370;  // GL_MIRRORED_REPEAT
}  // namespace wrapMode

// GL's texture filters as minFilter and magFilter hold them (mirrored and
// checked the same way).
namespace filterMode {
inline constexpr int nearest = 0x2600;               // GL_NEAREST
inline constexpr int linear = 0x2601;                // GL_LINEAR
inline constexpr int nearestMipmapNearest = 0x2700;  // GL_NEAREST_MIPMAP_NEAREST
inline constexpr int linearMipmapNearest = 0x2701;   // GL_LINEAR_MIPMAP_NEAREST
inline constexpr int nearestMipmapLinear = 0x2702;   // GL_NEAREST_MIPMAP_LINEAR
inline constexpr int linearMipmapLinear = 0x2703;    // GL_LINEAR_MIPMAP_LINEAR
}  // namespace filterMode

// GL's texture environment modes as envMode holds them (mirrored and checked
// the same way).
namespace envMode {
inline constexpr int add = 0x0104;       // GL_ADD
inline constexpr int blend = 0x0BE2;     // GL_BLEND
inline constexpr int replace = 0x1E01;   // GL_REPLACE
inline constexpr int modulate = 0x2100;  // GL_MODULATE
inline constexpr int decal = 0x2101;     // GL_DECAL
}  // namespace envMode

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
    // The texture's border colour, and the texture environment (the unit's
    // state, not the texture's) with its colour; read with the four
    // parameters above at every textured glBegin.
    float borderColor[4] = {0, 0, 0, 0};
    int envMode = envMode::modulate;
    float envColor[4] = {0, 0, 0, 0};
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
// releases the memory of the levels it held before. The name, the wrap modes,
// the filters, the border and the environment are left as they are.
void shapeTextureCopy(TextureCopy& copy, const std::vector<TextureLevelSize>& sizes);
