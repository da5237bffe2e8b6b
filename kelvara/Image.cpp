#include "Image.h"

#include "image_file.h"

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
