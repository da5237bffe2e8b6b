// What the viewer's keys do to the images, the selection and the view.
#pragma once

struct Camera2D;
struct Image;

// "1" to "8" select an image (a digit beyond the last image keeps the
// selection), "R" moves the view's lower-left corner to the world origin
// keeping its size, "r" resets the selected image's transform. True when the
// panel must show the selected image again.
bool handleKey(unsigned char key, Image* images, int imageCount, int& selectedImage, Camera2D& camera);
