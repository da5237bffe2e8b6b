// How corvane's software picture is held against its hardware picture: the
// running program, driven by keys and captured, and the one measure of
// agreement that the comparison gallery reports and the picture tests put
// floors under.
//
// Agreement is the program's own measure (corvane/Agreement.h), the one its
// comparison view prints: the share of drawn pixels whose colour is within
// kTolerance of 255 in every channel. A pixel is drawn unless it is background
// in both pictures: the viewport's background or the black border around it.
// The software background is bluish by design, so it counts as the hardware's.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Agreement.h"
#include "harness.h"

namespace corvane_pictures {

using e2e::Picture;
using e2e::Rgb;

inline const Rgb kHardwareBackground{corvaneBackgrounds.hardware.r, corvaneBackgrounds.hardware.g,
                                     corvaneBackgrounds.hardware.b};
inline const Rgb kSoftwareBackground{corvaneBackgrounds.software.r, corvaneBackgrounds.software.g,
                                     corvaneBackgrounds.software.b};
inline const Rgb kClear{corvaneBackgrounds.clear.r, corvaneBackgrounds.clear.g, corvaneBackgrounds.clear.b};
// Inside the viewport's top-right corner, where no scene draws at the start
// position: shows which background is on screen.
inline constexpr int kProbeX = 405, kProbeY = 106;
inline constexpr int kTolerance = agreementTolerance;  // per channel, out of 255

// The figures and the difference picture (empty for pictures of different
// sizes), as the comparison view shows it.
struct Agreement : PictureAgreement {
    Picture diff;
};

// The gallery's measure, which the picture tests put floors under. Pictures
// are top row first here and bottom row first in the program; the measure
// takes either. A tolerance below kTolerance asks for closer agreement, as
// OpenGL's rules (key g) are held to.
inline Agreement compare(const Picture& hardware, const Picture& software, int tolerance = kTolerance) {
    Agreement a;
    std::vector<std::uint8_t> difference;
    static_cast<PictureAgreement&>(a) =
        measureAgreement({hardware.width, hardware.height, hardware.rgb.data()},
                         {software.width, software.height, software.rgb.data()}, tolerance, corvaneBackgrounds,
                         &difference);
    if (!difference.empty()) {
        a.diff.width = hardware.width;
        a.diff.height = hardware.height;
        a.diff.rgb = std::move(difference);
    }
    return a;
}

// How long a finished frame is waited for: a pause for the keys just pressed
// to reach the program, then up to `probe` seconds for the probe to show the
// background and up to `stable` seconds for two equal captures in a row.
struct FrameWaits {
    int settleMs = 150;
    double probe = 15;
    double stable = 15;
};

// The finished frame once the probe shows `background` (the last capture if
// it never does, as when the whole window went black).
inline Picture frameShowing(e2e::App& app, const std::string& id, Rgb background, const FrameWaits& waits = {}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waits.settleMs));
    app.captureUntil(
        id, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; }, waits.probe);
    return app.captureStable(id, waits.stable);
}

// corvane started in its build folder with `args`, its window moved on screen.
class Program {
public:
    explicit Program(const std::vector<std::string>& args = {}, double windowTimeout = 15)
        : app_(e2e::builtPath("corvane/corvane"), args, e2e::builtPath("corvane")) {
        id_ = app_.window("Sorvex", 0, 0, windowTimeout);
    }
    bool ok() const { return !id_.empty(); }
    void key(const char* keysym) { app_.key(id_, keysym); }
    Picture frame(Rgb background, const FrameWaits& waits = {}) { return frameShowing(app_, id_, background, waits); }
    e2e::App& app() { return app_; }

private:
    e2e::App app_;
    std::string id_;
};

}  // namespace corvane_pictures
