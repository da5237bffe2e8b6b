// Studying a model, without a window: the fit of a mesh to the view under both
// cameras, the trackball's turns, the pixel query's line and the saved PNG
// files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ModelFit.h"
#include "PictureFiles.h"
#include "PixelReport.h"
#include "Trackball.h"
#include "image_file.h"

namespace {

namespace fs = std::filesystem;

// ---- The fit ----

// Where a point of the drawn model lands in normalised device coordinates,
// computed here from the cameras' definitions rather than from the fit: the
// flat camera shows x and y as they are; the perspective one is gluPerspective
// (60 degrees, the window's aspect) from an eye at (0, 0, sqrt 3).
void project(const FitCamera& camera, double x, double y, double z, double& nx, double& ny) {
    if (!camera.perspective) {
        nx = x, ny = y;
        return;
    }
    const double eye = std::sqrt(3.0), f = 1 / std::tan(std::numbers::pi / 6);
    const double aspect = double(camera.windowWidth) / camera.windowHeight;
    const double depth = eye - z;  // distance in front of the eye
    nx = f / aspect * x / depth;
    ny = f * y / depth;
}

// The largest |ndc| over the fitted sphere's surface, sampled densely: the
// outline of a turned model never reaches beyond it.
double outlineExtent(const FitCamera& camera, double sphereRadius) {
    double extent = 0;
    constexpr int kSteps = 360;
    for (int i = 0; i <= kSteps / 2; ++i) {
        const double polar = std::numbers::pi * i / (kSteps / 2);
        for (int j = 0; j < kSteps; ++j) {
            const double around = 2 * std::numbers::pi * j / kSteps;
            double nx, ny;
            project(camera, sphereRadius * std::sin(polar) * std::cos(around),
                    sphereRadius * std::sin(polar) * std::sin(around), sphereRadius * std::cos(polar), nx, ny);
            extent = std::max({extent, std::abs(nx), std::abs(ny)});
        }
    }
    return extent;
}

std::vector<Point3> triangleAt(double cx, double cy, double cz, double size) {
    return {{cx - size, cy, cz}, {cx + size, cy + size * 0.5, cz}, {cx, cy - size, cz + size * 0.25}};
}

struct FitCase {
    const char* name;
    std::vector<Point3> positions;
};

// However the mesh lies and however large it is, its bounding sphere fills
// the view under either camera and window shape: nothing leaves the view and
// no more than the margin is left empty.
TEST(ModelFit, BoundingSphereFillsTheViewUnderEitherCamera) {
    const FitCase cases[] = {
        {"one_triangle", triangleAt(0, 0, 0, 1)},
        {"far_from_the_origin", triangleAt(1e9, -3e8, 7e7, 2)},
        {"tiny", triangleAt(0.5, 0.5, 0.5, 1e-6)},
        {"huge", triangleAt(-1e6, 0, 1e6, 1e6)},
        {"box_corners", {{-1, -2, -3}, {1, 2, 3}, {1, -2, 3}, {-1, 2, -3}}},
    };
    const FitCamera cameras[] = {{false, 512, 512}, {true, 512, 512}, {true, 800, 400}, {true, 300, 700}};
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point3 low = c.positions[0], high = c.positions[0];
        for (const Point3& p : c.positions) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        const Point3 centre = meshCentre(low, high);
        const double radius = boundingRadius(c.positions, centre);
        ASSERT_GT(radius, 0);
        // Every position within the radius, one on it.
        double farthest = 0;
        for (const Point3& p : c.positions)
            farthest = std::max(farthest, std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z));
        EXPECT_DOUBLE_EQ(radius, farthest);
        for (const FitCamera& camera : cameras) {
            SCOPED_TRACE(std::string(camera.perspective ? "perspective " : "flat ") +
                         std::to_string(camera.windowWidth) + "x" + std::to_string(camera.windowHeight));
            const double fitted = radius * fitScale(radius, camera);
            const double extent = outlineExtent(camera, fitted);
            EXPECT_LE(extent, 1.0) << "the outline leaves the view";
            EXPECT_GE(extent, kFitFill - 0.01) << "the sphere does not fill the view";
            // The whole sphere lies between the near and far planes of either
            // camera (1 about the origin for both).
            EXPECT_LT(fitted, 1.0);
        }
    }
}

// A mesh with no size, or none at all, is drawn unscaled rather than with an
// infinite or NaN scale.
TEST(ModelFit, PointOrEmptyOrNonFiniteMeshIsDrawnUnscaled) {
    const FitCamera flat{};
    const FitCase cases[] = {
        {"empty", {}},
        {"one_point", {{3, 4, 5}, {3, 4, 5}}},
        {"infinite", {{0, 0, 0}, {INFINITY, 0, 0}}},
        {"nan", {{0, 0, 0}, {NAN, 0, 0}}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Point3 centre = c.positions.empty() ? Point3{} : c.positions[0];
        const double radius = boundingRadius(c.positions, centre);
        EXPECT_EQ(radius, 0);
        EXPECT_EQ(fitScale(radius, flat), 1.0f);
    }
    EXPECT_EQ(fitScale(INFINITY, flat), 1.0f);
    EXPECT_EQ(fitScale(NAN, {true, 512, 512}), 1.0f);
    // A window of no height still has a camera.
    EXPECT_TRUE(std::isfinite(fitScale(1, {true, 1, 0})));
}

// ---- The trackball ----

struct Vec {
    double x, y, z;
};

Vec apply(const Turn& t, Vec v) {
    float m[16];
    turnMatrix(t, m);
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

void expectNear(Vec got, Vec want, double tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A drag across half the viewport's side is a quarter turn, and the side of
// the object facing the viewer follows the pointer: right, left, down (the
// window's y grows downwards), up; a diagonal drag turns about the diagonal.
TEST(Trackball, DragOfKnownLengthTurnsByKnownAngleTowardsThePointer) {
    const double r = std::sqrt(0.5);
    const struct {
        const char* name;
        double dx, dy;
        Vec front;  // where (0, 0, 1) goes
    } cases[] = {
        {"right", 150, 0, {1, 0, 0}},
        {"left", -150, 0, {-1, 0, 0}},
        {"down", 0, 150, {0, -1, 0}},
        {"up", 0, -150, {0, 1, 0}},
        {"down_right", 150 * r, 150 * r, {r, -r, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Turn t = dragTurn(c.dx, c.dy, 300);
        EXPECT_NEAR(turnAngle(t), std::numbers::pi / 2, 1e-12);
        expectNear(apply(t, {0, 0, 1}), c.front, 1e-6);
        // Nothing about the view's z axis: a horizontal line stays horizontal
        // under a vertical drag, and so on.
        const Vec axisImage = apply(t, {c.dy, c.dx, 0});
        expectNear(axisImage, {c.dy, c.dx, 0}, 1e-4);
    }
    // The angle is proportional to the length.
    EXPECT_NEAR(turnAngle(dragTurn(30, 40, 300)), std::numbers::pi * 50 / 300, 1e-12);
    EXPECT_NEAR(turnAngle(dragTurn(0, 0, 300)), 0, 0);
    // A viewport of no size still turns by a finite angle.
    EXPECT_TRUE(std::isfinite(turnAngle(dragTurn(5, 5, 0))));
}

// Many drags in small steps and the same drags back, in reverse order, leave
// the object as it was: the turn does not drift.
TEST(Trackball, RoundTripOfManyStepsComesBackWithoutDrift) {
    std::mt19937 engine(7);
    std::vector<std::pair<int, int>> steps;
    for (int i = 0; i < 5000; ++i)
        steps.emplace_back(static_cast<int>(engine() % 21) - 10, static_cast<int>(engine() % 21) - 10);
    Trackball ball;
    int x = 200, y = 200;
    ball.press(x, y);
    for (const auto& [dx, dy] : steps) ball.moveTo(x += dx, y += dy, 312);
    EXPECT_GT(turnAngle(ball.turn()), 0.1) << "the steps should turn the object somewhere";
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        // Each step undone: back along the same pointer move.
        ball.release();
        ball.press(x, y);
        ball.moveTo(x -= s->first, y -= s->second, 312);
    }
    ball.release();
    float m[16];
    turnMatrix(ball.turn(), m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5) << "element " << i;
}

// Dragging on and on through the poles: every step turns the front by no
// more than the step's angle (no flip), the matrix stays a rotation, and a
// whole number of turns brings it back.
TEST(Trackball, DragThroughThePolesNeverFlipsNorGoesNaN) {
    for (const auto& [dx, dy] : {std::pair{0, -1}, std::pair{1, 3}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        Trackball ball;
        int x = 0, y = 0;
        ball.press(x, y);
        const double step = std::numbers::pi * std::hypot(dx, dy) / 300;
        Vec front{0, 0, 1};
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(ball.moveTo(x += dx, y += dy, 300));
            const Vec next = apply(ball.turn(), {0, 0, 1});
            const Vec up = apply(ball.turn(), {0, 1, 0});
            ASSERT_TRUE(std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z)) << "step " << i;
            const double moved =
                std::acos(std::clamp(front.x * next.x + front.y * next.y + front.z * next.z, -1.0, 1.0));
            ASSERT_LE(moved, step + 1e-4) << "flipped at step " << i;
            // Still a rotation: unit columns at right angles.
            ASSERT_NEAR(next.x * next.x + next.y * next.y + next.z * next.z, 1, 1e-5);
            ASSERT_NEAR(next.x * up.x + next.y * up.y + next.z * up.z, 0, 1e-5);
            front = next;
        }
        if (dx == 0) {
            // 3000 pixels of a 300-pixel side: ten half turns, back to the start.
            expectNear(front, {0, 0, 1}, 1e-4);
        }
    }
}

// The trackball turns only between a press and a release, by the moves
// since the last one; Home's reset forgets the turn.
TEST(Trackball, TurnsOnlyWhileDragging) {
    Trackball ball;
    EXPECT_FALSE(ball.moveTo(50, 50, 300)) << "no press yet";
    EXPECT_EQ(turnAngle(ball.turn()), 0);
    ball.press(10, 10);
    EXPECT_FALSE(ball.moveTo(10, 10, 300)) << "no move";
    EXPECT_TRUE(ball.moveTo(160, 10, 300));
    EXPECT_NEAR(turnAngle(ball.turn()), std::numbers::pi / 2, 1e-12) << "from the press, not from the origin";
    ball.release();
    EXPECT_FALSE(ball.moveTo(400, 400, 300));
    EXPECT_NEAR(turnAngle(ball.turn()), std::numbers::pi / 2, 1e-12);
    ball.reset();
    EXPECT_EQ(turnAngle(ball.turn()), 0);
    EXPECT_FALSE(ball.dragging());
}

// ---- The pixel query's line ----

TEST(PixelReport, OneLinePerPlaceAndPathWithTheComparisonClass) {
    const PathSample grey{"hardware", true, {51, 51, 51}, 1.0f};
    const PathSample cyanish{"software", true, {102, 255, 255}, 0.25f};
    const PathSample off{"software", false, {}, 1.0f};
    auto query = [](int x, int y, PathSample hw, std::vector<PathSample> sw, bool comparison) {
        PixelQuery q{x, y, 512, 512, 100, 100, 312, 312, hw, std::move(sw), comparison};
        return pixelReport(q);
    };
    const struct {
        const char* name;
        std::string got, want;
    } cases[] = {
        {"outside_left", query(-1, 300, grey, {}, false),
         "Pixel (-1, 300) is outside the window (512 x 512); nothing to read.\n"},
        {"outside_top", query(5, 512, grey, {}, false),
         "Pixel (5, 512) is outside the window (512 x 512); nothing to read.\n"},
        {"border", query(99, 300, grey, {}, false),
         "Pixel (99, 300) is in the border outside the viewport (100, 100, 312 x 312); nothing is drawn there.\n"},
        {"border_past_the_viewport", query(300, 412, grey, {}, true),
         "Pixel (300, 412) is in the border outside the viewport (100, 100, 312 x 312); nothing is drawn there.\n"},
        {"both_paths", query(100, 411, {"hardware", true, {100, 250, 250}, 0.25f}, {cyanish}, false),
         "Pixel (100, 411): hardware rgb(100, 250, 250) depth 0.250000, software rgb(102, 255, 255) depth 0.250000\n"},
        {"software_off", query(200, 200, grey, {off}, true),
         "Pixel (200, 200): hardware rgb(51, 51, 51) depth 1.000000, software: off\n"},
        {"agree", query(200, 200, {"hardware", true, {100, 252, 255}, 0.25f}, {cyanish}, true),
         "Pixel (200, 200): hardware rgb(100, 252, 255) depth 0.250000, software rgb(102, 255, 255) depth 0.250000 "
         "[agree]\n"},
        {"differ", query(200, 200, {"hardware", true, {60, 255, 255}, 0.5f}, {cyanish}, true),
         "Pixel (200, 200): hardware rgb(60, 255, 255) depth 0.500000, software rgb(102, 255, 255) depth 0.250000 "
         "[differ by 42/255]\n"},
        {"software_only", query(200, 200, grey, {cyanish}, true),
         "Pixel (200, 200): hardware rgb(51, 51, 51) depth 1.000000, software rgb(102, 255, 255) depth 0.250000 "
         "[software only]\n"},
        {"hardware_only",
         query(200, 200, {"hardware", true, {102, 255, 255}, 0.25f}, {{"software", true, {51, 51, 102}, 1.0f}}, true),
         "Pixel (200, 200): hardware rgb(102, 255, 255) depth 0.250000, software rgb(51, 51, 102) depth 1.000000 "
         "[hardware only]\n"},
        {"both_rule_sets_outside_the_view",
         query(200, 200, {"hardware", true, {100, 252, 255}, 0.25f},
               {{"software", true, {60, 255, 255}, 0.5f},
                {"software under OpenGL's rules", true, {100, 252, 255}, 0.25f}},
               false),
         "Pixel (200, 200): hardware rgb(100, 252, 255) depth 0.250000, software rgb(60, 255, 255) depth 0.500000 "
         "[differ by 40/255], software under OpenGL's rules rgb(100, 252, 255) depth 0.250000 [agree]\n"},
        {"background", query(200, 200, grey, {{"software", true, {51, 51, 102}, 1.0f}}, true),
         "Pixel (200, 200): hardware rgb(51, 51, 51) depth 1.000000, software rgb(51, 51, 102) depth 1.000000 "
         "[background in both]\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// ---- Saved pictures ----

struct TempFolder {
    fs::path path;
    TempFolder() {
        char name[] = "/tmp/corvane-save-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A picture of distinct pixels, bottom row first, with its seed in every pixel.
std::vector<std::uint8_t> picture(int w, int h, int seed) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<std::uint8_t>(seed * 50 + i * 3 + c));
    return rgb;
}

// The file decoded, bottom row first again.
std::vector<std::uint8_t> decodeBottomFirst(const fs::path& path, int& w, int& h) {
    ImageData image;
    if (readImageFile(path.c_str(), AlphaMode::Straight, image) != ImageStatus::Ok) return {};
    w = image.width, h = image.height;
    std::vector<std::uint8_t> rgb;
    for (int y = h - 1; y >= 0; --y)
        rgb.insert(rgb.end(), image.pixels + static_cast<std::ptrdiff_t>(y) * w * image.channels,
                   image.pixels + static_cast<std::ptrdiff_t>(y + 1) * w * image.channels);
    delete[] image.pixels;
    return rgb;
}

// Three pictures of any size down to 1 x 1 come back from their files pixel
// for pixel, the right way up, under the next free number; a file already
// there is never written over.
TEST(PictureFiles, SavedSetsDecodeToTheirPicturesAndNeverOverwrite) {
    TempFolder folder;
    int next = 1;
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<std::uint8_t> pictures[3] = {picture(w, h, 1), picture(w, h, 2), picture(w, h, 3)};
        const SaveResult saved = savePictures(folder.path,
                                              {{"hardware", w, h, pictures[0].data()},
                                               {"software", w, h, pictures[1].data()},
                                               {"difference", w, h, pictures[2].data()}},
                                              next);
        ASSERT_TRUE(saved.ok) << saved.message;
        ASSERT_EQ(saved.paths.size(), 3u);
        const std::string number = w == 5 ? "001" : "002";
        const char* roles[] = {"hardware", "software", "difference"};
        std::string line = "Saved";
        for (int i = 0; i < 3; ++i) {
            const fs::path want = folder.path / ("corvane-" + number + "-" + roles[i] + ".png");
            EXPECT_EQ(saved.paths[i], want);
            line += " " + want.string();
            int gotW = 0, gotH = 0;
            EXPECT_EQ(decodeBottomFirst(want, gotW, gotH), pictures[i]) << want;
            EXPECT_EQ(gotW, w);
            EXPECT_EQ(gotH, h);
        }
        EXPECT_EQ(saved.message, line + "\n");
    }

    // Someone's file under number 3, and a fresh count from 1: numbers 1 to 3
    // are passed over, 1 and 2 being ours and 3 taken in part.
    std::ofstream(folder.path / "corvane-003-software.png") << "keep me";
    int fresh = 1;
    const std::vector<std::uint8_t> one = picture(1, 1, 4);
    const SaveResult saved = savePictures(
        folder.path, {{"hardware", 1, 1, one.data()}, {"software", 1, 1, one.data()}, {"difference", 1, 1, one.data()}},
        fresh);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.paths[0].filename(), "corvane-004-hardware.png");
    EXPECT_EQ(fresh, 5);
    std::ifstream kept(folder.path / "corvane-003-software.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_FALSE(fs::exists(folder.path / "corvane-003-hardware.png"));
}

// A folder that cannot take the files: one line naming the first file and
// why, nothing left behind, and the number not used up.
TEST(PictureFiles, UnwritableFolderIsOneLineAndLeavesNothing) {
    TempFolder folder;
    const std::vector<std::uint8_t> one = picture(1, 1, 1);
    const struct {
        fs::path folder;
        std::string reason;
    } cases[] = {
        {"/proc", ""},  // read-only even for root, who may write anywhere else
        {folder.path / "no" / "such", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        int next = 1;
        const SaveResult saved = savePictures(
            c.folder,
            {{"hardware", 1, 1, one.data()}, {"software", 1, 1, one.data()}, {"difference", 1, 1, one.data()}}, next);
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.paths.empty());
        EXPECT_EQ(next, 1);
        const std::string start =
            "Cannot save the pictures: " + (c.folder / "corvane-001-hardware.png").string() + ": ";
        EXPECT_EQ(saved.message.rfind(start, 0), 0u) << saved.message;
        EXPECT_NE(saved.message.find(c.reason), std::string::npos) << saved.message;
        EXPECT_EQ(saved.message.find('\n'), saved.message.size() - 1) << "one line";
    }
    const SaveResult empty = savePictures(folder.path, {{"hardware", 0, 0, nullptr}}, *std::make_unique<int>(1));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.message, "Cannot save the hardware picture: empty picture.\n");
    EXPECT_TRUE(fs::is_empty(folder.path));
}

}  // namespace
