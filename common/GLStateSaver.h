// GL state saved and restored one way: a scoped object that saves each piece
// of state as it is asked to, and puts every piece back, the last saved
// first, when it goes out of scope (or at restore()). Code that changes GL
// state for its own drawing, reading or uploading says here what it changes,
// and cannot forget to put it back on any way out.
//
// It saves with GL's own stacks where GL has one (matrices, attribute
// groups, client pixel-store state) and by value otherwise. Needs a current
// GL context; construction alone makes no GL call. The header needs no GL
// header (masks, caps and names are GL's unsigned ints), so the records that
// own a saver stay free of GL.
#pragma once

#include <array>

class GLStateSaver {
public:
    GLStateSaver() = default;
    ~GLStateSaver() { restore(); }
    GLStateSaver(const GLStateSaver&) = delete;
    GLStateSaver& operator=(const GLStateSaver&) = delete;

    // The projection or the modelview matrix, pushed and made the identity.
    // Both expect GL_MODELVIEW as the current matrix mode and leave it so,
    // also when they are put back.
    GLStateSaver& identityProjection();
    GLStateSaver& identityModelview();
    // Groups of server state, as glPushAttrib takes them.
    GLStateSaver& attributes(unsigned int mask);
    // Every pixel-store setting, packing and unpacking.
    GLStateSaver& pixelStore();
    // The texture bound to GL_TEXTURE_2D (texture binding is no attribute
    // group of its own).
    GLStateSaver& textureBinding2D();
    // Disables cap until the state is put back; then it is enabled again if
    // wasEnabled. For a caller that knows the enable already, which spares
    // asking GL (a query in a hot path makes GL flush its vertices).
    GLStateSaver& disable(unsigned int cap, bool wasEnabled);

    // Puts back all that was saved, the last saved first. Once only.
    void restore() {
        if (count_ > 0) restoreSaved();
    }

private:
    enum class Kind : unsigned char { Projection, Modelview, Attributes, PixelStore, TextureBinding2D, Enable, Nothing };
    struct Saved {
        Kind kind = Kind::Nothing;
        unsigned int value = 0;
    };
    GLStateSaver& push(Kind kind, unsigned int value);
    void restoreSaved();

    // No user saves more than a handful of pieces; a fixed array keeps the
    // hand-off of every polygon free of allocation.
    std::array<Saved, 8> saved_{};
    int count_ = 0;
};
