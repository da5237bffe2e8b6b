/*
 * Makes a GL texture from 8-bit pixels and reports its name, the upload's error code and the size
 * GL holds for level 0. The caller's binding and pixel-store settings return when the saver leaves
 * scope, after the size queries that need the new texture bound.
 */
#include "TextureUpload.h"

#include <GL/glu.h>

#include "GLStateSaver.h"

MadeTexture makeTexture(const unsigned char* pixels, int width, int height, int channels,
                        const TextureSettings& settings) {
    GLStateSaver saved;
    saved.textureBinding2D().pixelStore();
    MadeTexture made;
    glGenTextures(1, &made.name);
    glBindTexture(GL_TEXTURE_2D, made.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, settings.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, settings.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, settings.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, settings.magFilter);
    // Rows are tightly packed, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    if (settings.mipmaps) {
        // GLU returns its own status, zero on success, so error can hold a GLU code here and a GL
        // one below.
        made.error = static_cast<GLenum>(
            gluBuild2DMipmaps(GL_TEXTURE_2D, settings.internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels));
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, settings.internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        made.error = glGetError();
    }
    // Read back because GLU may rescale the image to powers of two.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &made.height);
    return made;
}
