// The GLUT callbacks of the explorer. Each forwards to the state code in
// explorer.h; display() draws the whole picture and is also called directly
// after every click or key that changes it.
#pragma once

void display();
void mouse(int button, int state, int x, int y);
void keyboard(unsigned char key, int x, int y);
void reshape(int w, int h);
