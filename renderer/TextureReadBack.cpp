// The read-back of the bound texture into the software's TextureCopy.
#include <GL/gl.h>

#include <cstddef>

#include "GLRenderer.h"

// Refreshes the software's texture copy from whatever texture GL has bound. Parameters and
// environment are queried on every call, the texels only when the bound name differs from
// cachedTextureName. GL's raw values are stored unconverted, so these asserts stop the build if a
// mirrored constant differs.
static_assert(wrapMode::clamp == GL_CLAMP && wrapMode::repeat == GL_REPEAT &&
              wrapMode::clampToBorder == GL_CLAMP_TO_BORDER && wrapMode::clampToEdge == GL_CLAMP_TO_EDGE &&
              wrapMode::mirroredRepeat == GL_MIRRORED_REPEAT);
static_assert(filterMode::nearest == GL_NEAREST && filterMode::linear == GL_LINEAR &&
              filterMode::nearestMipmapNearest == GL_NEAREST_MIPMAP_NEAREST &&
              filterMode::linearMipmapNearest == GL_LINEAR_MIPMAP_NEAREST &&
              filterMode::nearestMipmapLinear == GL_NEAREST_MIPMAP_LINEAR &&
              filterMode::linearMipmapLinear == GL_LINEAR_MIPMAP_LINEAR);
static_assert(envMode::add == GL_ADD && envMode::blend == GL_BLEND && envMode::replace == GL_REPLACE &&
              envMode::modulate == GL_MODULATE && envMode::decal == GL_DECAL);

void GLRenderer::readBackTexture(TextureCopy& copy) {
    GLint name = 0;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    copy.name = name;
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &copy.wrapS);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &copy.wrapT);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &copy.minFilter);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &copy.magFilter);
    ::glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, copy.borderColor);
    ::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &copy.envMode);
    ::glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, copy.envColor);
    // The name alone decides: new texels under an unchanged name are not fetched while
    // cachedTextureName still holds it.
    if (name == cachedTextureName) return;

    // Asking for a level past the last one GL can hold is an error, so the
    // count stops there even for a 1 x 1 level at the very top.
    GLint maxSize = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Counts levels until the top one's side reaches maxSize: 2048 gives 12, levels 0 to 11. The
    // cap of 31 keeps the shift within an int.
    int maxLevels = 1;
    while ((1 << (maxLevels - 1)) < maxSize && maxLevels < 31) ++maxLevels;

    std::vector<TextureLevelSize> sizes;
    GLint w = 0, h = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // An undefined level reports width 0 and ends the chain; without a level 0 the copy is shaped
    // empty.
    while (w > 0 && h > 0) {
        sizes.push_back({w, h});
        // A failed query leaves its output untouched, so stale sizes would add a false level.
        w = h = 0;
        const int level = static_cast<int>(sizes.size());
        if (level >= maxLevels) break;
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    }

    shapeTextureCopy(copy, sizes);
    // Rows of four floats per texel are multiples of 16 bytes, so no GL_PACK_ALIGNMENT value pads
    // them beyond the block.
    for (int i = 0; i < copy.levelCount; ++i)
        ::glGetTexImage(GL_TEXTURE_2D, i, GL_RGBA, GL_FLOAT, copy.levels[static_cast<std::size_t>(i)]);
    cachedTextureName = name;
}
