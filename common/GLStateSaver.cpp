/*
 * Saves pieces of GL state and undoes them in reverse. Each saving call changes GL at once and
 * records in a small array what will undo the change, returning the object so calls can be
 * chained. Restoring walks the array from its end, which keeps GL's own stacks popped in the order
 * opposite to their pushes.
 */
#include "GLStateSaver.h"

#include <GL/gl.h>

#include <cassert>

GLStateSaver& GLStateSaver::identityProjection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Back to modelview, so that identityModelview(), which sets no mode itself, can follow in the
    // same chain.
    glMatrixMode(GL_MODELVIEW);
    return push(Kind::Projection, 0);
}

GLStateSaver& GLStateSaver::identityModelview() {
    glPushMatrix();
    glLoadIdentity();
    return push(Kind::Modelview, 0);
}

GLStateSaver& GLStateSaver::attributes(unsigned int mask) {
    glPushAttrib(mask);
    return push(Kind::Attributes, 0);
}

GLStateSaver& GLStateSaver::pixelStore() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    return push(Kind::PixelStore, 0);
}

GLStateSaver& GLStateSaver::textureBinding2D() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return push(Kind::TextureBinding2D, static_cast<unsigned int>(name));
}

GLStateSaver& GLStateSaver::disable(unsigned int cap, bool wasEnabled) {
    glDisable(cap);
    // A cap that was already off still takes an entry, but restoring it makes no GL call.
    return push(wasEnabled ? Kind::Enable : Kind::Nothing, cap);
}

GLStateSaver& GLStateSaver::push(Kind kind, unsigned int value) {
    assert(count_ < static_cast<int>(saved_.size()) && "GLStateSaver: more pieces saved than it holds");
    if (count_ < static_cast<int>(saved_.size())) saved_[static_cast<std::size_t>(count_++)] = {kind, value};
    return *this;
}

void GLStateSaver::restoreSaved() {
    while (count_ > 0) {
        // Lowering count_ first picks the newest entry and leaves zero at the end, so a second
        // restore does nothing.
        const Saved& s = saved_[static_cast<std::size_t>(--count_)];
        switch (s.kind) {
        case Kind::Projection:
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            break;
        case Kind::Modelview: glPopMatrix(); break;
        case Kind::Attributes: glPopAttrib(); break;
        case Kind::PixelStore: glPopClientAttrib(); break;
        case Kind::TextureBinding2D: glBindTexture(GL_TEXTURE_2D, s.value); break;
        case Kind::Enable: glEnable(s.value); break;
        case Kind::Nothing: break;
        }
    }
}
