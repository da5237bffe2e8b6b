// The one GLUT window an in-process GL test or benchmark draws in.
#pragma once

// Initialises GLUT and opens the window the first time it is called, and
// returns true then, so the caller can do its own one-time GL set-up; later
// calls do nothing and return false. The window has an empty display callback.
bool openGLWindow(const char* title, int width, int height, unsigned int displayMode);
