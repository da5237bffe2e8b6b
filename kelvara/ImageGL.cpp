// Texture, transform and drawing of an image: the GL side of Image.
#include <GL/glew.h>

#include <cstdio>
#include <string>

#include "GLStateSaver.h"
#include "Image.h"
#include "TextureFit.h"
#include "TextureUpload.h"

namespace {

// What went wrong with an upload, for the one line that reports it.
std::string uploadFault(GLenum error, GLint gotWidth, GLint gotHeight) {
    char text[64];
    if (error == GL_NO_ERROR) {
        std::snprintf(text, sizeof text, "the texture came out %d x %d", gotWidth, gotHeight);
        return text;
    }
    // GLU has no text for some codes.
    if (const GLubyte* name = gluErrorString(error)) return reinterpret_cast<const char*>(name);
    std::snprintf(text, sizeof text, "GL error 0x%04x", error);
    return text;
}

}  // namespace

void Image::createTexture() {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    PixelCopy halved;
    const unsigned char* upload = pixels;
    int w = width;
    int h = height;
    if (pixels && !fitsWithin(width, height, maxSide)) {
        halved = fitWithin(pixels, width, height, channels, maxSide);
        upload = halved.pixels.data();
        w = halved.width;  // 0 x 0 when memory ran out: an empty texture
        h = halved.height;
        if (halved.pixels.empty()) {
            std::printf(
                "Image %s is %d x %d, larger than this GL's largest texture (%d), and there is not enough "
                "memory to halve it; it is not drawn.\n",
                path.c_str(), width, height, maxSide);
        } else {
            std::printf("Image %s is %d x %d, larger than this GL's largest texture (%d); drawn from a %d x %d copy.\n",
                        path.c_str(), width, height, maxSide, w, h);
        }
    }
    // An RGBA image keeps its (premultiplied) alpha for blending in draw.
    TextureSettings settings;
    settings.wrap = GL_CLAMP;
    settings.minFilter = GL_NEAREST;
    settings.magFilter = GL_LINEAR;
    settings.internalFormat = channels;
    const MadeTexture made = makeTexture(upload, w, h, channels, settings);
    texture = made.name;
    // A failed upload leaves a texture without a picture, which GL would draw
    // in the current colour.
    if (made.error == GL_NO_ERROR && made.width == w && made.height == h) {
        textureWidth = w;
        textureHeight = h;
    } else {
        textureWidth = 0;
        textureHeight = 0;
        std::fprintf(stderr, "Image %s could not be made a %d x %d texture (%s); it is not drawn.\n", path.c_str(), w,
                     h, uploadFault(made.error, made.width, made.height).c_str());
    }
}

void Image::applyTransform() const {
    // Row by row, as glMultTransposeMatrixf takes it. Multiplied on last, so a
    // point meets the shear first.
    const GLfloat shear[16] = {
        1.0f, skew, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
    };
    glTranslatef(translateX, translateY, 0.0f);
    glScalef(scaleX, scaleY, 1.0f);
    glRotatef(rotation, 0.0f, 0.0f, 1.0f);
    glMultTransposeMatrixf(shear);
}

void Image::draw() const {
    if (textureWidth == 0 || textureHeight == 0) return;  // no picture to show
    glBindTexture(GL_TEXTURE_2D, texture);
    // Where an image is transparent, what was drawn before it shows: the
    // colours are premultiplied, so the texel is added over the rest.
    GLStateSaver saved;
    if (channels == 4) {
        saved.attributes(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // t = 0 is the file's first row: it goes along the top edge.
    glBegin(GL_POLYGON);
    glTexCoord2d(0.0, 1.0);
    glVertex2d(0.0, 0.0);
    glTexCoord2d(1.0, 1.0);
    glVertex2d(width, 0.0);
    glTexCoord2d(1.0, 0.0);
    glVertex2d(width, height);
    glTexCoord2d(0.0, 0.0);
    glVertex2d(0.0, height);
    glEnd();
}

void Image::drawOutline() const {
    glBegin(GL_LINE_LOOP);
    glVertex2d(0.0, 0.0);
    glVertex2d(width, 0.0);
    glVertex2d(width, height);
    glVertex2d(0.0, height);
    glEnd();
}
