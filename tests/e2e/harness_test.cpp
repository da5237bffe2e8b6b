// The harness itself: a GLUT program of our own that paints a known picture
// and echoes keys and clicks, driven and captured as the real programs are.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

const std::string probe = e2e::builtPath("tests/e2e/e2e_probe");

// While it lives, comparisons write their pictures into a fresh directory of
// their own, removed afterwards: the mismatches these tests make on purpose
// must not land among the pictures of real failures.
class ScratchArtifacts {
public:
    ScratchArtifacts() {
        if (const char* env = std::getenv(variable)) previous_ = env;
        std::string pattern = (fs::temp_directory_path() / "harness-artifacts-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        setenv(variable, dir_.c_str(), 1);
    }
    ~ScratchArtifacts() {
        if (previous_) {
            setenv(variable, previous_->c_str(), 1);
        } else {
            unsetenv(variable);
        }
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    ScratchArtifacts(const ScratchArtifacts&) = delete;
    ScratchArtifacts& operator=(const ScratchArtifacts&) = delete;
    const std::string& dir() const { return dir_; }

private:
    static constexpr const char* variable = "SUITE_ARTIFACT_DIR";
    std::optional<std::string> previous_;
    std::string dir_;
};

// The pictures of a directory that these tests' names could write, with their
// times, to see that nothing wrote there.
std::map<std::string, fs::file_time_type> picturesNamed(const std::string& dir, const std::string& prefix) {
    std::map<std::string, fs::file_time_type> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found[name] = entry.last_write_time(ignored);
    }
    return found;
}

TEST(Harness, CapturesThePaintedPictureAndDeliversInput) {
    e2e::App app(probe);
    std::string id = app.window("Probe", 10, 20);
    ASSERT_FALSE(id.empty()) << app.err();

    e2e::Picture want(64, 32, {255, 0, 0});
    for (int y = 16; y < 32; ++y)  // GL's bottom half is the picture's lower rows
        for (int x = 0; x < 64; ++x) want.set(x, y, {0, 0, 255});
    e2e::Picture got;
    {
        ScratchArtifacts waiting;  // the captures before the first frame differ
        got = app.captureUntil(
            id, [&](const e2e::Picture& p) { return e2e::comparePictures(p, want, 1, "probe_start").ok; });
    }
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
    const std::string shared = e2e::artifactDir();
    const auto before = picturesNamed(shared, "harness_");
    {
        ScratchArtifacts scratch;
        ASSERT_FALSE(scratch.dir().empty());
        e2e::Picture a(4, 4, {10, 10, 10}), b(4, 4, {10, 10, 10});
        b.set(2, 1, {10, 14, 10});
        EXPECT_TRUE(e2e::comparePictures(a, b, 4, "harness_tolerance").ok);
        b.set(3, 3, {200, 10, 10});
        auto cmp = e2e::comparePictures(a, b, 4, "harness_mismatch");
        EXPECT_FALSE(cmp.ok);
        EXPECT_EQ(cmp.mismatched, 1);
        EXPECT_EQ(cmp.maxDelta, 190);
        EXPECT_NE(cmp.message.find("(3, 3)"), std::string::npos) << cmp.message;
        EXPECT_NE(cmp.message.find(scratch.dir()), std::string::npos) << cmp.message;
        for (const char* suffix : {"_got.png", "_want.png", "_diff.png", "_diff.txt"})
            EXPECT_TRUE(fs::exists(scratch.dir() + "/harness_mismatch" + suffix)) << suffix;
        EXPECT_FALSE(e2e::comparePictures(a, e2e::Picture(3, 4), 0, "harness_size").ok);
        EXPECT_TRUE(fs::exists(scratch.dir() + "/harness_size_got.png"));
    }
    EXPECT_EQ(e2e::artifactDir(), shared);
    EXPECT_EQ(picturesNamed(shared, "harness_"), before) << "a mismatch made on purpose wrote into " << shared;
}

TEST(Harness, ExitStatusAndOutputOfAProgramWithoutWindow) {
    e2e::App app("/bin/sh", {"-c", "echo hello; echo oops >&2; exit 7"});
    EXPECT_EQ(app.wait(), 7);
    EXPECT_EQ(app.out(), "hello\n");
    EXPECT_EQ(app.err(), "oops\n");
}

}  // namespace
