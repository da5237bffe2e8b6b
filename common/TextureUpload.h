// The one way the programs make a texture from an image's bytes (RGB or
// RGBA, rows tightly packed, first row at t = 0): a new texture name with
// its wrap and filters set and the picture uploaded, as one level or with
// every mipmap level. The caller's texture binding and pixel-store state are
// as they were afterwards. Making the image fit GL's limits is the caller's
// part (TextureFit.h), as is the message when the upload fails.
#pragma once

#include <GL/gl.h>

struct TextureSettings {
    GLint wrap = GL_REPEAT;  // both directions
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    GLint internalFormat = GL_RGBA;
    // Every level, made by GLU, which scales the image to powers of two
    // within GL's largest texture first; otherwise level 0 alone, as it is.
    bool mipmaps = false;
};

struct MadeTexture {
    GLuint name = 0;
    // With mipmaps GLU's error code, otherwise GL's error after the upload;
    // 0 (GL_NO_ERROR) when there was none.
    GLenum error = 0;
    GLint width = 0, height = 0;  // level 0 as GL holds it
};

MadeTexture makeTexture(const unsigned char* pixels, int width, int height, int channels,
                        const TextureSettings& settings);
