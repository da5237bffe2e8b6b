// The line that answers "what is at this pixel?": its place, what each path
// drew there and, in the comparison view, which of the view's colours it has.
//
// Conventions: pixel places are the window's as GL counts them, (0, 0) the
// bottom-left pixel, y up; colours are bytes as read back, depths 0 (near) to
// 1 (far). Each path is one sample, so a further software drawing (under other
// rules) is one more sample. No GL here.
#pragma once

#include <string>
#include <vector>

#include "Agreement.h"

// What one path drew at the pixel, read from its own drawing.
struct PathSample {
    std::string path;  // "hardware", "software"
    bool on = true;    // false: the path was not drawn ("software: off")
    PixelColor color;
    float depth = 1;
};

struct PixelQuery {
    int x = 0, y = 0;  // GL's window pixel
    int windowWidth = 0, windowHeight = 0;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    PathSample hardware;
    // Compared with the hardware one by one: the software as it draws now,
    // then, where it is on, the same frame under the other rule set.
    std::vector<PathSample> software;
    // Name each software sample's class too (always done for two samples).
    bool comparisonView = false;
};

// Where the pixel lies.
enum class PixelPlace { Viewport, Border, OutsideWindow };
PixelPlace placeOf(const PixelQuery& query);

// The one line, with its line feed. Outside the window or in the border
// around the viewport, one line says so instead of a reading.
std::string pixelReport(const PixelQuery& query);

// How a class reads in the line: "agree", "differ by 37/255", "software only".
std::string describeClass(const PixelClass& c);
