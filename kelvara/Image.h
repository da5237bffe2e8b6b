// One image of the scene: its pixels, its texture and its transform.
//
// With its transform at the reset values an image covers the world rectangle
// (0, 0)-(width, height), its first pixel row along the top edge. The
// transform takes an image point through, first to last: the horizontal shear
// x' = x + skew * y, the rotation (degrees, counter-clockwise) about the
// image's origin corner, the scale along the world axes, the translation.
#pragma once

#include <string>

struct Image {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;  // width * height * channels bytes, rows top first
    int channels = 3;                 // 3: RGB; 4: RGBA premultiplied, when some pixel is not opaque
    unsigned int texture = 0;
    float translateX = 0.0f;
    float translateY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float skew = 0.0f;
    std::string path;       // as given to readFile, for messages
    int textureWidth = 0;   // the picture in the texture: the image's own size,
    int textureHeight = 0;  // a halved copy's, or 0 x 0 when the upload failed

    Image() = default;
    ~Image();
    Image(const Image&) = delete;  // owns its pixels
    Image& operator=(const Image&) = delete;

    // Reads a binary PPM, PNG or JPEG file into the record, its alpha (if any
    // pixel is not opaque) kept, the colours premultiplied by it. On failure
    // (one line on standard output) the record is an empty 0 x 0 RGB image
    // without pixels.
    bool readFile(const char* path);
    // Translation 0, rotation 0, scale 1, skew 0.
    void resetTransform();
    // The world rectangle the transformed picture covers: the bounds of its
    // four corners. False for an empty image.
    bool worldBounds(float& minX, float& minY, float& maxX, float& maxY) const;

    // GL side; each needs the viewer's context.
    // A texture of the image, level 0 only. An image longer than GL's largest
    // texture on a side is halved until it fits (one line on standard output
    // says so); a failed upload says so on standard error, and the image then
    // draws nothing. Either way the picture covers the image's full world
    // rectangle.
    void createTexture();
    void applyTransform() const;  // multiplies the transform onto the current matrix
    void draw() const;
    void drawOutline() const;
};
