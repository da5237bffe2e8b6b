#include "HeldSnapshot.h"

#include <cstring>

namespace {

// Copies of a fixed size, which the compiler does in place: std::copy of the
// arrays became three calls into the C library a glBegin.
void copyAttributes(const Vertex& from, Vertex& to) {
    std::memcpy(to.color, from.color, sizeof to.color);
    std::memcpy(to.normal, from.normal, sizeof to.normal);
    std::memcpy(to.texCoord, from.texCoord, sizeof to.texCoord);
}

}  // namespace

void HeldSnapshot::hold(bool held) {
    held_ = held;
    captured_ = false;
    known_ = false;
}

void HeldSnapshot::currentAttributesAre(const Vertex& v) {
    copyAttributes(v, attributes_);
    known_ = true;
}

void HeldSnapshot::copyCurrentAttributesTo(Vertex& v) const { copyAttributes(attributes_, v); }
