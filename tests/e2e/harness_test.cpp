// The harness itself: a GLUT program of our own that paints a known picture
// and echoes keys and clicks, driven and captured as the real programs are.
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const std::string probe = e2e::builtPath("tests/e2e/e2e_probe");

TEST(Harness, CapturesThePaintedPictureAndDeliversInput) {
    e2e::App app(probe);
    std::string id = app.window("Probe", 10, 20);
    ASSERT_FALSE(id.empty()) << app.err();

    e2e::Picture want(64, 32, {255, 0, 0});
    for (int y = 16; y < 32; ++y)  // GL's bottom half is the picture's lower rows
        for (int x = 0; x < 64; ++x) want.set(x, y, {0, 0, 255});
    auto got = app.captureUntil(id, [&](const e2e::Picture& p) { return e2e::comparePictures(p, want, 1, "probe_start").ok; });
    auto cmp = e2e::comparePictures(got, want, 1, "probe_start");
    EXPECT_TRUE(cmp.ok) << cmp.message;

    app.key(id, "a");
    EXPECT_TRUE(app.waitOut("key a")) << app.out();
    app.click(id, 5, 7, 3);
    EXPECT_TRUE(app.waitOut("mouse 2 0 5 7")) << app.out();
    app.drag(id, 10, 10, 30, 12, "shift");
    EXPECT_TRUE(app.waitOut("mouse 0 0 10 10 shift")) << app.out();
    EXPECT_TRUE(app.waitOut("motion 30 12")) << app.out();
    app.key(id, "q");
    EXPECT_EQ(app.wait(), 3);
}

TEST(Harness, ComparisonReportsAndWritesPictures) {
    e2e::Picture a(4, 4, {10, 10, 10}), b(4, 4, {10, 10, 10});
    b.set(2, 1, {10, 14, 10});
    EXPECT_TRUE(e2e::comparePictures(a, b, 4, "harness_tolerance").ok);
    b.set(3, 3, {200, 10, 10});
    auto cmp = e2e::comparePictures(a, b, 4, "harness_mismatch");
    EXPECT_FALSE(cmp.ok);
    EXPECT_EQ(cmp.mismatched, 1);
    EXPECT_EQ(cmp.maxDelta, 190);
    EXPECT_NE(cmp.message.find("(3, 3)"), std::string::npos) << cmp.message;
    EXPECT_TRUE(std::ifstream(e2e::artifactDir() + "/harness_mismatch_diff.png").good());
    EXPECT_FALSE(e2e::comparePictures(a, e2e::Picture(3, 4), 0, "harness_size").ok);
}

TEST(Harness, ExitStatusAndOutputOfAProgramWithoutWindow) {
    e2e::App app("/bin/sh", {"-c", "echo hello; echo oops >&2; exit 7"});
    EXPECT_EQ(app.wait(), 7);
    EXPECT_EQ(app.out(), "hello\n");
    EXPECT_EQ(app.err(), "oops\n");
}

}  // namespace
