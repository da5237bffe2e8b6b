// corvane's comparison view (key c) end to end: the real program in its own
// Xvfb, driven by keys. The view's figures and its picture must be the
// gallery's measure of the same two frames, captured from the window; c twice
// must give back the normal picture exactly; and the view must hold up in
// frames where nothing is drawn and in windows of any shape.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gallery_corvane.h"

namespace {

using namespace corvane_pictures;

// "Agreement: <P> % of <N> drawn pixels ...": the view's own start of line,
// with P as the gallery's one decimal and N a plain integer.
std::string agreementHead(const PictureAgreement& a) {
    char head[96];
    std::snprintf(head, sizeof head, "Agreement: %.1f %% of %ld drawn pixels", 100.0 * a.share(), a.drawn);
    return head;
}

struct Corvane {
    e2e::App app{e2e::builtPath("corvane/corvane"), {}, e2e::builtPath("corvane")};
    std::string id = app.window("Sorvex", 0, 0);

    void keys(std::initializer_list<const char*> keysyms) {
        for (const char* k : keysyms) app.key(id, k);
    }
    int agreementLines() const { return e2e::occurrences(app.out(), "Agreement: "); }
    // Presses a key that redraws the view; returns the finished frame once
    // its agreement line is out.
    Picture viewAfter(const char* keysym) {
        const int before = agreementLines();
        app.key(id, keysym);
        EXPECT_TRUE(app.waitOut("Agreement: ", before + 1)) << "no comparison frame after " << keysym;
        return app.captureStable(id);
    }
    // The normal view's finished frame, once the probe shows `background`.
    Picture frame(Rgb background) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        app.captureUntil(
            id, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; }, 10);
        return app.captureStable(id);
    }
};

// Scene 1 with every stage: the software's quad stands one pixel up and one
// to the right of the hardware's (whole-pixel sampling). The view's figures
// and picture are the gallery's measure of the two frames as the window
// showed them.
TEST(CorvaneCompareView, ShowsTheGallerysMeasureOfTheSameFrames) {
    Corvane c;
    ASSERT_FALSE(c.id.empty()) << "no window titled Sorvex";
    c.keys({"1", "2", "3", "4"});
    const Picture hardware = c.frame(kHardwareBackground);
    c.keys({"space"});
    const Picture software = c.frame(kSoftwareBackground);
    const Agreement a = compare(hardware, software);
    ASSERT_GT(a.drawn, 10000) << "the quad was not drawn";

    const Picture view = c.viewAfter("c");
    const std::string line = e2e::lastLine(c.app.out(), "Agreement: ");
    EXPECT_EQ(line.rfind(agreementHead(a), 0), 0u) << "view: " << line;
    EXPECT_NE(line.find("(" + std::to_string(a.softwareOnly) + " software only, " +
                        std::to_string(a.hardwareOnly) + " hardware only;"),
              std::string::npos)
        << line;
    const e2e::Comparison same = e2e::comparePictures(view, a.diff, 0, "corvane_compare_view_scene1");
    EXPECT_TRUE(same.ok) << same.message;

    // Where the shift shows: the quad's bounds on the hardware, then the rows
    // and columns just beyond and just inside them in the view.
    int left = hardware.width, right = -1, top = hardware.height, bottom = -1;
    for (int y = 0; y < hardware.height; ++y)
        for (int x = 0; x < hardware.width; ++x) {
            const Rgb p = hardware.at(x, y);
            if (p == kHardwareBackground || p == kClear) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_LT(left, right);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    const Rgb cyan{differenceColors::softwareOnly.r, differenceColors::softwareOnly.g, differenceColors::softwareOnly.b};
    const Rgb magenta{differenceColors::hardwareOnly.r, differenceColors::hardwareOnly.g,
                      differenceColors::hardwareOnly.b};
    EXPECT_EQ(view.at(midX, top - 1), cyan) << "the software's extra row above";
    EXPECT_EQ(view.at(right + 1, midY), cyan) << "the software's extra column on the right";
    EXPECT_EQ(view.at(midX, bottom), magenta) << "the hardware's row the software leaves";
    EXPECT_EQ(view.at(left, midY), magenta) << "the hardware's column the software leaves";
    EXPECT_EQ(c.app.err().find("OpenGL ERROR"), std::string::npos) << c.app.err();
}

// Software rendering off: both drawings are the hardware's, so everything
// agrees and the view is the hardware picture at a third.
TEST(CorvaneCompareView, SoftwareOffAgreesFully) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    const Picture hardware = c.frame(kHardwareBackground);
    const Picture view = c.viewAfter("c");
    const std::string line = e2e::lastLine(c.app.out(), "Agreement: ");
    EXPECT_EQ(line.rfind("Agreement: 100.0 % of ", 0), 0u) << line;
    EXPECT_EQ(line.find(" of 0 drawn"), std::string::npos) << "the quad is drawn: " << line;
    Picture dimmed(hardware.width, hardware.height);
    for (int y = 0; y < hardware.height; ++y)
        for (int x = 0; x < hardware.width; ++x) {
            const Rgb p = hardware.at(x, y);
            dimmed.set(x, y, {p.r / 3, p.g / 3, p.b / 3});
        }
    const e2e::Comparison same = e2e::comparePictures(view, dimmed, 0, "corvane_compare_view_hardware_only");
    EXPECT_TRUE(same.ok) << same.message;
}

struct RoundTripCase {
    const char* name;
    std::vector<const char*> keys;  // pressed in the normal view
    Rgb background;                 // the normal view's, once its frame is drawn
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CorvaneCompareRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// c, a key pressed in the view, c again: the normal picture is the one the
// same settings gave before, pixel for pixel, whatever state the view's
// drawings and read-backs passed through.
TEST_P(CorvaneCompareRoundTrip, CTwiceRestoresTheNormalPicture) {
    const RoundTripCase& rc = GetParam();
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    for (const char* k : rc.keys) c.keys({k});
    const Picture before = c.frame(rc.background);

    c.viewAfter("c");
    const Picture turned = c.viewAfter("braceright");  // keys keep working in the view
    c.viewAfter("braceleft");
    c.keys({"c"});
    const Picture after = c.frame(rc.background);
    const e2e::Comparison same = e2e::comparePictures(after, before, 0, std::string("corvane_compare_") + rc.name);
    EXPECT_TRUE(same.ok) << same.message;
    EXPECT_FALSE(turned.uniform());
    EXPECT_EQ(c.app.err().find("OpenGL ERROR"), std::string::npos) << c.app.err();
}

const RoundTripCase kRoundTrips[] = {
    {"lit_sphere_all_stages", {"F4", "l", "space", "1", "2", "3", "4"}, kSoftwareBackground},
    // Mixed: the lit quad by the hardware, the polygon by the software, which
    // reads the hardware's depth back.
    {"mixed_lit_depth_stage_l_off", {"F2", "l", "d", "space", "2", "3", "4"}, kSoftwareBackground},
    {"textured_perspective_wireframe_culled", {"t", "p", "w", "B", "b", "m", "space", "2", "3"}, kSoftwareBackground},
    {"hardware_path", {"F2", "l", "t"}, kHardwareBackground},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneCompareRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Scene 4 in the view prints its count once a frame, the count of the
// software's drawing (as in the normal view), before the agreement line.
TEST(CorvaneCompareView, SceneFourCountsTheSoftwareDrawingOnce) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    // One key at a time, each waiting for its own frame: keys sent together
    // may share one redisplay on a busy machine.
    c.keys({"F4", "space"});
    ASSERT_TRUE(c.app.waitOut("numRasterized = ", 1));
    for (const char* stage : {"2", "3", "4"}) {
        const int before = e2e::occurrences(c.app.out(), "numRasterized = ");
        c.keys({stage});
        ASSERT_TRUE(c.app.waitOut("numRasterized = ", before + 1)) << "no frame after " << stage;
    }
    c.frame(kSoftwareBackground);
    const std::string normalCount = e2e::lastLine(c.app.out(), "numRasterized = ");
    ASSERT_NE(normalCount, "numRasterized = 0");

    const size_t start = c.app.out().size();
    c.viewAfter("c");
    c.viewAfter("l");
    c.viewAfter("l");
    const std::string viewOut = c.app.out().substr(start);
    EXPECT_EQ(e2e::occurrences(viewOut, "numRasterized = "), e2e::occurrences(viewOut, "Agreement: ")) << viewOut;
    // Each frame: its count, then its agreement line.
    for (size_t at = viewOut.find("Agreement: "); at != std::string::npos; at = viewOut.find("Agreement: ", at + 1)) {
        const size_t lineStart = viewOut.rfind('\n', at - 2);
        const std::string previous = viewOut.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                                    at - (lineStart == std::string::npos ? 0 : lineStart + 1));
        EXPECT_EQ(previous.rfind("numRasterized = ", 0), 0u) << viewOut;
    }
    EXPECT_EQ(e2e::lastLine(viewOut, "numRasterized = "), normalCount) << viewOut;
}

// Frames where a path draws nothing, and windows down to one pixel and wide
// as the screen: a line every frame, no GL error, and 100.0 % of 0 where no
// pixel is drawn at all.
TEST(CorvaneCompareView, EmptyFramesAndOddWindowsKeepTheLine) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    c.keys({"F4", "space", "1", "2", "3", "4"});
    c.viewAfter("c");
    // The sphere moved wholly out of view on the left: only the backgrounds.
    for (int i = 0; i < 30; ++i) c.keys({"Left"});
    c.viewAfter("l");
    EXPECT_EQ(e2e::lastLine(c.app.out(), "numRasterized = "), "numRasterized = 0");
    EXPECT_NE(e2e::lastLine(c.app.out(), "Agreement: "), "");

    struct Size {
        int width, height;
        const char* line;  // how the agreement line must start, or "" for any
    };
    const Size sizes[] = {{1, 1, "Agreement: 100.0 % of 0 drawn pixels"},
                          {150, 150, "Agreement: 100.0 % of 0 drawn pixels"},
                          {1600, 40, "Agreement: 100.0 % of 0 drawn pixels"},
                          {1600, 260, ""},
                          {512, 512, ""}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        c.app.resize(c.id, s.width, s.height);
        const Picture view = c.viewAfter("Right");  // a frame drawn at the new size
        EXPECT_EQ(view.width, s.width);
        EXPECT_EQ(view.height, s.height);
        const std::string line = e2e::lastLine(c.app.out(), "Agreement: ");
        EXPECT_EQ(line.rfind(s.line, 0), 0u) << line;
    }
    EXPECT_EQ(c.app.err().find("OpenGL ERROR"), std::string::npos) << c.app.err();
    EXPECT_TRUE(c.app.running());
}

}  // namespace
