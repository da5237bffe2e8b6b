#include "Keys.h"

#include "Camera2D.h"
#include "Image.h"

bool handleKey(unsigned char key, Image* images, int imageCount, int& selectedImage, Camera2D& camera) {
    if (key >= '1' && key <= '8') {
        const int index = key - '1';
        if (index < imageCount) selectedImage = index;
        return true;
    }
    if (key == 'R') {
        camera.left = 0.0f;
        camera.bottom = 0.0f;
        return false;
    }
    if (key == 'r') {
        images[selectedImage].resetTransform();
        return true;
    }
    return false;
}
