// The depth read-back: which parts of the window's depth the software must
// read before it tests against them. Once the hardware has drawn, the frame
// buffer's depth no longer matches the window's; the software then reads the
// window's depth back, but only where it is about to draw, growing the
// rectangle read as later polygons need more. Reading only what is needed
// keeps a small software polygon after a hardware one cheap.
//
// Plain arithmetic, no GL: it says what to read, the renderer reads it.
#pragma once

#include <array>

#include "Records.h"

class DepthReadBack {
public:
    // The hardware drew: the window's depth may differ anywhere.
    void hardwareDrew();
    // The frame buffer's depth matches the window's everywhere again (both
    // were cleared).
    void depthMatches();

    // The software is about to test depth inside `wanted`: the parts of the
    // window whose depth it must read first (up to four, any of them may be
    // empty), which are from then on counted as read. Nothing while the depth
    // matches, and nothing of what was read since the hardware last drew:
    // the software may have written its own depth there since.
    std::array<PixelRect, 4> toRead(const PixelRect& wanted);

    // The hardware drew since the depth last matched: a read-back may come.
    bool hardwareDepthPending() const { return stale_; }

private:
    bool stale_ = false;  // the hardware drew since the depth last matched
    PixelRect read_;      // while stale_: the rectangle read since (width 0: none)
};
