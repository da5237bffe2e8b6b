// The transform panel: a second top-level window, "Transform parameters", with
// one spinner per transform parameter of the selected image. Each spinner
// shows a live variable; an edit writes it and calls applyPanel.
#pragma once

// Read by the panel benchmark, which counts the panel's frames and checks the
// typed value; the other live variables and the viewer's id stay in Panel.cpp.
extern int panel;  // GLUT id of the panel window
extern float liveTranslateX;

// Builds the panel window; the viewer window, current at the call, is current
// again afterwards.
void createPanel();
// Shows the selected image's values in the panel.
void syncPanel();
// Copies the live values into the selected image and redraws the viewer.
void applyPanel(int id);
