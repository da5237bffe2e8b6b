// The pixel query's line, from the samples the GL side read.
#include "PixelReport.h"

#include <cstdio>

// Builds the one-line answer to a question about a single pixel. The pixel is first placed:
// outside the window or in the border, the line says so and no sample is looked at. Inside the
// viewport, the hardware sample comes first and each software sample follows, with a verdict
// against the hardware colour when one is wanted.
PixelPlace placeOf(const PixelQuery& q) {
    if (q.x < 0 || q.y < 0 || q.x >= q.windowWidth || q.y >= q.windowHeight) return PixelPlace::OutsideWindow;
    // The far edges are exclusive: a viewport at x 100 that is 300 wide holds 100 to 399, and 400
    // is already border.
    if (q.x < q.viewportX || q.y < q.viewportY || q.x >= q.viewportX + q.viewportWidth ||
        q.y >= q.viewportY + q.viewportHeight)
        return PixelPlace::Border;
    return PixelPlace::Viewport;
}

std::string describeClass(const PixelClass& c) {
    switch (c.kind) {
        case PixelKind::Background:
            return "background in both";
        case PixelKind::Agree:
            return "agree";
        case PixelKind::Differ:
            return "differ by " + std::to_string(c.delta) + "/255";
        case PixelKind::SoftwareOnly:
            return "software only";
        case PixelKind::HardwareOnly:
            return "hardware only";
    }
    // Reached only by a value outside the listed kinds, which then adds no words.
    return "";
}

namespace {

std::string sampleText(const PathSample& s) {
    // A path that is off has its colour and depth left out, so stale values are not shown.
    if (!s.on) return s.path + ": off";
    char text[128];
    std::snprintf(text, sizeof text, "%s rgb(%d, %d, %d) depth %.6f", s.path.c_str(), s.color.r, s.color.g, s.color.b,
                  static_cast<double>(s.depth));
    return text;
}

}  // namespace

std::string pixelReport(const PixelQuery& q) {
    char head[160];
    switch (placeOf(q)) {
        case PixelPlace::OutsideWindow:
            std::snprintf(head, sizeof head, "Pixel (%d, %d) is outside the window (%d x %d); nothing to read.\n", q.x,
                          q.y, q.windowWidth, q.windowHeight);
            return head;
        case PixelPlace::Border:
            std::snprintf(head, sizeof head,
                          "Pixel (%d, %d) is in the border outside the viewport (%d, %d, %d x %d); nothing is "
                          "drawn there.\n",
                          q.x, q.y, q.viewportX, q.viewportY, q.viewportWidth, q.viewportHeight);
            return head;
        case PixelPlace::Viewport:
            break;
    }
    std::snprintf(head, sizeof head, "Pixel (%d, %d): ", q.x, q.y);
    std::string line = head + sampleText(q.hardware);
    // With the software drawn under both rule sets, each drawing says
    // whether it differs, in the view or not: that is the question asked.
    const bool classify = q.comparisonView || q.software.size() > 1;
    for (const PathSample& s : q.software) {
        line += ", " + sampleText(s);
        if (classify && s.on)
            line += " [" +
                    describeClass(classifyPixel(q.hardware.color, s.color, agreementTolerance, corvaneBackgrounds)) +
                    "]";
    }
    return line + "\n";
}
