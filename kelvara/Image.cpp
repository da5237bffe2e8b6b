#include "Image.h"

#include "ppm.h"

Image::~Image() { delete[] pixels; }

bool Image::readPPM(const char* path) {
    // Always read into a fresh array: an array the record already holds may
    // be smaller than the new image.
    unsigned char* fresh = nullptr;
    int w = 0;
    int h = 0;
    this->path = path;
    const bool ok = readPPMFile(path, fresh, w, h) == PpmStatus::Ok;
    delete[] pixels;
    pixels = ok ? fresh : nullptr;
    width = ok ? w : 0;
    height = ok ? h : 0;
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
