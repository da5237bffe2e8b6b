// The texture copy's shape: block and level pointers made together, so they
// cannot disagree.
#include "TextureCopy.h"

#include <cstddef>

void shapeTextureCopy(TextureCopy& copy, const std::vector<TextureLevelSize>& sizes) {
    std::size_t texels = 0;
    for (const TextureLevelSize& size : sizes)
        texels += static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);

    // Fresh vectors rather than assign(): a smaller texture gives the memory back.
    std::vector<float>(texels * 4, 0.0f).swap(copy.block);
    std::vector<float*>(sizes.size(), nullptr).swap(copy.levels);
    float* next = copy.block.data();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        copy.levels[i] = next;
        next += static_cast<std::size_t>(sizes[i].width) * static_cast<std::size_t>(sizes[i].height) * 4;
    }
    copy.levelCount = static_cast<int>(sizes.size());
    copy.width = sizes.empty() ? 0 : sizes[0].width;
    copy.height = sizes.empty() ? 0 : sizes[0].height;
}
