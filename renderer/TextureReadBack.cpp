// The read-back of the bound texture into the software's TextureCopy.
#include <GL/gl.h>

#include <cstddef>

#include "GLRenderer.h"

static_assert(wrapMode::repeat == GL_REPEAT && wrapMode::clampToEdge == GL_CLAMP_TO_EDGE);

void GLRenderer::readBackTexture(TextureCopy& copy) {
    GLint name = 0;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    copy.name = name;
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &copy.wrapS);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &copy.wrapT);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &copy.minFilter);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &copy.magFilter);
    if (name == cachedTextureName) return;

    // Asking for a level past the last one GL can hold is an error, so the
    // count stops there even for a 1 x 1 level at the very top.
    GLint maxSize = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int maxLevels = 1;
    while ((1 << (maxLevels - 1)) < maxSize && maxLevels < 31) ++maxLevels;

    std::vector<TextureLevelSize> sizes;
    GLint w = 0, h = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    while (w > 0 && h > 0) {
        sizes.push_back({w, h});
        w = h = 0;
        const int level = static_cast<int>(sizes.size());
        if (level >= maxLevels) break;
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    }

    shapeTextureCopy(copy, sizes);
    for (int i = 0; i < copy.levelCount; ++i)
        ::glGetTexImage(GL_TEXTURE_2D, i, GL_RGBA, GL_FLOAT, copy.levels[static_cast<std::size_t>(i)]);
    cachedTextureName = name;
}
