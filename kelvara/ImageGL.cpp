// Texture, transform and drawing of an image: the GL side of Image.
#include <GL/glew.h>

#include "Image.h"

void Image::createTexture() {
    // The caller's unpack alignment and binding survive the upload.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Rows are tightly packed, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An RGBA image keeps its (premultiplied) alpha for blending in draw.
    glTexImage2D(GL_TEXTURE_2D, 0, channels, width, height, 0, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                 pixels);

    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void Image::applyTransform() const {
    // Row by row, as glMultTransposeMatrixf takes it. Multiplied on last, so a
    // point meets the shear first.
    const GLfloat shear[16] = {
        1.0f, skew, 0.0f, 0.0f,
        0.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 1.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f,
    };
    glTranslatef(translateX, translateY, 0.0f);
    glScalef(scaleX, scaleY, 1.0f);
    glRotatef(rotation, 0.0f, 0.0f, 1.0f);
    glMultTransposeMatrixf(shear);
}

void Image::draw() const {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Where an image is transparent, what was drawn before it shows: the
    // colours are premultiplied, so the texel is added over the rest.
    const bool blend = channels == 4;
    if (blend) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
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
    if (blend) glPopAttrib();
}

void Image::drawOutline() const {
    glBegin(GL_LINE_LOOP);
    glVertex2d(0.0, 0.0);
    glVertex2d(width, 0.0);
    glVertex2d(width, height);
    glVertex2d(0.0, height);
    glEnd();
}
