// kelvara's shared state and the viewer window's callbacks.
#pragma once

#include "Camera2D.h"
#include "Image.h"

extern Image* images;       // imageCount records, made once at start-up
extern int imageCount;
extern int selectedImage;   // always below imageCount
extern Camera2D camera;

void display();
void keyboard(unsigned char key, int x, int y);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void wheel(int wheelNumber, int direction, int x, int y);
void reshape(int w, int h);
