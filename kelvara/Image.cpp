#include "Image.h"

#include "image_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Image::~Image() { delete[] pixels; }

bool Image::readFile(const char* path) {
    // Always read into a fresh array: an array the record already holds may
    // be smaller than the new image.
    ImageData fresh;
    this->path = path;
    const bool ok = readImageFile(path, AlphaMode::Premultiply, fresh) == ImageStatus::Ok;
    delete[] pixels;
    pixels = ok ? fresh.pixels : nullptr;
    width = ok ? fresh.width : 0;
    height = ok ? fresh.height : 0;
    channels = ok ? fresh.channels : 3;
    return ok;
}

void Image::resetTransform() {
    translateX = 0.0f;
    translateY = 0.0f;
    rotation = 0.0f;
    scaleX = 1.0f;
    scaleY = 1.0f;
    skew = 0.0f;
}

bool Image::worldBounds(float& minX, float& minY, float& maxX, float& maxY) const {
    if (width <= 0 || height <= 0) return false;
    // The transform's order, as applyTransform hands it to GL: shear, rotate,
    // scale, translate.
    const float radians = rotation * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] + skew * corners[i][1], y = corners[i][1];
        const float wx = translateX + scaleX * (c * x - s * y);
        const float wy = translateY + scaleY * (s * x + c * y);
        minX = i == 0 ? wx : std::min(minX, wx);
        maxX = i == 0 ? wx : std::max(maxX, wx);
        minY = i == 0 ? wy : std::min(minY, wy);
        maxY = i == 0 ? wy : std::max(maxY, wy);
    }
    return true;
}
