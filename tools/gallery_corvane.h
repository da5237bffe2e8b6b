// How corvane's software picture is held against its hardware picture: the
// running program, driven by keys and captured, and the one measure of
// agreement that the comparison gallery reports and the picture tests put
// floors under.
//
// Agreement is the share of drawn pixels whose colour is within kTolerance of
// 255 in every channel. A pixel is drawn unless it is background in both
// pictures: the viewport's background or the black border around it. The
// software background is bluish by design, so it counts as the hardware's.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness.h"

namespace corvane_pictures {

using e2e::Picture;
using e2e::Rgb;

inline const Rgb kHardwareBackground{51, 51, 51};
inline const Rgb kSoftwareBackground{51, 51, 102};
inline const Rgb kClear{0, 0, 0};
// Inside the viewport's top-right corner, where no scene draws at the start
// position: shows which background is on screen.
inline constexpr int kProbeX = 405, kProbeY = 106;
inline constexpr int kTolerance = 4;  // per channel, out of 255

struct Agreement {
    long drawn = 0;   // pixels that are not background in both pictures
    long agreed = 0;  // of those, within the tolerance
    Picture diff;     // differences amplified four times; agreement stays dark

    double share() const { return drawn ? static_cast<double>(agreed) / static_cast<double>(drawn) : 1.0; }
};

inline Agreement compare(const Picture& hardware, const Picture& software) {
    Agreement a;
    a.diff = Picture(hardware.width, hardware.height);
    for (int y = 0; y < hardware.height; ++y) {
        for (int x = 0; x < hardware.width; ++x) {
            const Rgb h = hardware.at(x, y);
            Rgb s = software.at(x, y);
            if (s == kSoftwareBackground) s = kHardwareBackground;
            const bool background = (h == kHardwareBackground || h == kClear) && h == s;
            const int d = std::max({std::abs(h.r - s.r), std::abs(h.g - s.g), std::abs(h.b - s.b)});
            if (!background) {
                ++a.drawn;
                a.agreed += d <= kTolerance;
            }
            a.diff.set(x, y, {std::abs(h.r - s.r) * 4, std::abs(h.g - s.g) * 4, std::abs(h.b - s.b) * 4});
        }
    }
    return a;
}

// corvane started in its build folder, its window moved on screen.
class Program {
public:
    Program() : app_(e2e::builtPath("corvane/corvane"), {}, e2e::builtPath("corvane")) {
        id_ = app_.window("Sorvex", 0, 0);
    }
    bool ok() const { return !id_.empty(); }
    void key(const char* keysym) { app_.key(id_, keysym); }
    // The finished frame once the probe shows `background` (the last capture
    // if it never does, as when the whole window went black).
    Picture frame(Rgb background) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        app_.captureUntil(
            id_, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; }, 10);
        return app_.captureStable(id_);
    }
    e2e::App& app() { return app_; }

private:
    e2e::App app_;
    std::string id_;
};

}  // namespace corvane_pictures
