// The ground kelvara's end-to-end tests share: a folder of the test's own
// files, the program started on them with its viewer moved to (0, 0) and its
// panel to (600, 0), and pixels of the viewer awaited and compared.
//
// At the start view one world unit is one pixel and world (0, 0) is the
// viewer's bottom-left corner: world point (x, y) is window pixel (x, 511 - y).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "image_writers.h"

namespace kelvara_e2e {

struct Probe {
    int x, y;  // window pixel
    e2e::Rgb want;
    const char* what = "pixel";
};

// World point (x, y) at the start view.
inline Probe at(int worldX, int worldY, e2e::Rgb want, const char* what = "pixel") {
    return {worldX, 511 - worldY, want, what};
}

inline bool near(e2e::Rgb a, e2e::Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string show(e2e::Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// One line for each probe the picture does not match within `tolerance`;
// empty when all do.
inline std::string mismatches(const e2e::Picture& picture, const std::vector<Probe>& probes, int tolerance) {
    std::string report;
    for (const Probe& p : probes) {
        const std::string where =
            std::string(p.what) + " at pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        if (picture.empty() || p.x < 0 || p.y < 0 || p.x >= picture.width || p.y >= picture.height)
            report += where + ": not captured\n";
        else if (!near(picture.at(p.x, p.y), p.want, tolerance))
            report += where + ": got " + show(picture.at(p.x, p.y)) + ", want " + show(p.want) + "\n";
    }
    return report;
}

// The running test's name as one file name: a case of a table is named
// "Test/Case".
inline std::string testName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

class ViewerTest : public testing::Test {
protected:
    // `prefix` names the test's folder and the pictures a failure keeps.
    explicit ViewerTest(std::string prefix) : prefix_(std::move(prefix)) {}

    std::filesystem::path dir;
    std::unique_ptr<e2e::App> app;
    std::string viewer, panel;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + "_" + std::to_string(::getpid()) + "_" + testName());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(dir);
    }

    // A file of the test's folder, by the name the program is given.
    std::string write(const std::string& name, const imagetest::Bytes& bytes) {
        imagetest::saveFile((dir / name).string(), bytes);
        return name;
    }

    void start(const std::vector<std::string>& args) {
        app = std::make_unique<e2e::App>(e2e::builtPath("kelvara/kelvara"), args, dir.string());
        viewer = app->window("Kelvara", 0, 0);
        ASSERT_FALSE(viewer.empty()) << "no viewer window; output: " << app->out() << app->err();
        panel = app->window("Transform parameters", 600, 0);
        ASSERT_FALSE(panel.empty()) << "no panel window";
    }

    // Waits until every probe of the viewer matches; a failure names the
    // pixels that did not and keeps the picture.
    void expectViewer(const std::vector<Probe>& probes, int tolerance, const std::string& step) {
        const e2e::Picture got = app->captureUntil(
            viewer, [&](const e2e::Picture& p) { return mismatches(p, probes, tolerance).empty(); }, 10);
        const std::string report = mismatches(got, probes, tolerance);
        if (!report.empty()) {
            const std::string path = e2e::artifactDir() + "/" + prefix_ + "_" + testName() + "_" + step + "_got.png";
            e2e::savePng(got, path);
            ADD_FAILURE() << step << ":\n" << report << "picture: " << path;
        }
    }

private:
    std::string prefix_;
};

}  // namespace kelvara_e2e
