#include "HeldSnapshot.h"

#include <algorithm>
#include <iterator>

namespace {

void copyAttributes(const Vertex& from, Vertex& to) {
    std::copy(std::begin(from.color), std::end(from.color), to.color);
    std::copy(std::begin(from.normal), std::end(from.normal), to.normal);
    std::copy(std::begin(from.texCoord), std::end(from.texCoord), to.texCoord);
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
