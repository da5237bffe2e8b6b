// The harness itself: a GLUT program of our own that paints a known picture
// and echoes keys and clicks, driven and captured as the real programs are.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// Input still reaches a window shrunk to one pixel, and keys can be held
// across other input.
TEST(Harness, ResizeTypingHeldKeysAndModifiedClicks) {
    e2e::App app(probe);
    std::string id = app.window("Probe");
    ASSERT_FALSE(id.empty()) << app.err();

    app.resize(id, 1, 1);
    auto tiny = app.captureUntil(id, [](const e2e::Picture& p) { return p.width == 1 && p.height == 1; });
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
    app.key(id, "a");
    EXPECT_TRUE(app.waitOut("key a\nkeyup a\n")) << app.out();

    app.resize(id, 64, 32);
    app.keyDown(id, "b");
    app.click(id, 3, 4, 1, "ctrl");
    EXPECT_TRUE(app.waitOut("mouse 0 1 3 4 ctrl\n")) << app.out();
    EXPECT_EQ(app.out().find("keyup b"), std::string::npos) << "b is still held";
    app.keyUp(id, "b");
    EXPECT_TRUE(app.waitOut("keyup b")) << app.out();

    app.click(id, 9, 9, 2, "", 3);
    EXPECT_TRUE(app.waitOut("mouse 1 1 9 9\nmouse 1 0 9 9\nmouse 1 1 9 9\nmouse 1 0 9 9\nmouse 1 1 9 9\n"))
        << app.out();

    app.type("x-1");
    EXPECT_TRUE(app.waitOut("key x\nkeyup x\nkey -\nkeyup -\nkey 1\nkeyup 1\n")) << app.out();
    EXPECT_TRUE(app.capture(id).width == 64 && !app.capture(id).uniform()) << "back to its red and blue halves";
}

TEST(Harness, ProcessorTimeOfAnIdleAndABusyProgram) {
    e2e::App idle(probe);
    ASSERT_FALSE(idle.window("Probe").empty());
    const double idleCpu = idle.cpuWhileIdle();
    EXPECT_GE(idleCpu, 0.0);
    EXPECT_LE(idleCpu, 0.02);

    e2e::App busy("/bin/sh", {"-c", "while :; do :; done"});
    // The machine may be shared: a busy loop gets a part of a processor, not
    // all, so it is watched for three seconds rather than one.
    EXPECT_GT(busy.cpuWhileIdle(2, 3), 0.2) << "a program that never idles does not settle";
    EXPECT_GT(busy.cpuSeconds(), 0.4);

    e2e::App done("/bin/sh", {"-c", "exit 0"});
    EXPECT_EQ(done.wait(), 0);
    EXPECT_EQ(done.cpuSeconds(), -1);
    EXPECT_EQ(done.cpuWhileIdle(), -1) << "an ended program does not count as idle";
}

TEST(Harness, FaultLinesPickGLErrorsAndSanitizerReports) {
    const std::string output =
        "numRasterized = 3\n"
        "OpenGL ERROR: invalid value: display() - 2\n"
        "==12==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1\n"
        "Unable to open x.ppm!\n"
        "Camera2D.cpp:40:7: runtime error: division by zero\n"
        "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior\n";
    EXPECT_EQ(e2e::faultLines(output),
              "OpenGL ERROR: invalid value: display() - 2\n"
              "==12==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1\n"
              "Camera2D.cpp:40:7: runtime error: division by zero\n"
              "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior\n");
    EXPECT_EQ(e2e::faultLines("Zoom limit: a wider view would overflow single precision.\n"), "");

    std::string flood, first20;
    for (int i = 0; i < 30; ++i) {
        const std::string line = "OpenGL ERROR: invalid value: frame " + std::to_string(i) + "\n";
        flood += line + "numRasterized = 0\n";
        if (i < 20) first20 += line;
    }
    EXPECT_EQ(e2e::faultLines(flood), first20 + "... and 10 more\n");
}

// The stream of a seed is the same on every library: mt19937's output is
// standard (5489 is its default seed), and the choices are plain modulo.
TEST(Harness, DiceFollowTheSeedAndTheEnvironmentOverridesIt) {
    unsetenv("SUITE_RANDOM_SEED");
    e2e::Dice standard(5489);
    EXPECT_EQ(standard.seed, 5489u);
    EXPECT_EQ(standard.engine(), 3499211612u);
    EXPECT_EQ(standard.below(1000), 581869302 % 1000);
    EXPECT_EQ(standard.between(10, 12), 10 + static_cast<int>(3890346734u % 3));

    setenv("SUITE_RANDOM_SEED", "77", 1);
    e2e::Dice replayed(5489), again(1);
    unsetenv("SUITE_RANDOM_SEED");
    EXPECT_EQ(replayed.seed, 77u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(replayed.below(1 + i), again.below(1 + i));

    setenv("SUITE_RANDOM_SEED", "not a number", 1);
    EXPECT_EQ(e2e::Dice(9).seed, 9u);
    unsetenv("SUITE_RANDOM_SEED");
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

// The last line with a prefix, and only once it is whole: while it is still
// being written (no line feed yet) there is none. The prefix must start it.
TEST(Harness, LastLineTakesOnlyWholeLinesThatStartWithThePrefix) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"a: 1\nb: 2\na: 3\n", "a: 3"}, {"a: 1\na: 2", ""}, {"a: 1\n", "a: 1"},
        {"xa: 1\nb: 2\n", ""},          {"", ""},           {"b\na: 1\nxa: 2\n", "a: 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(e2e::lastLine(c.text, "a: "), c.want) << c.text;
}

TEST(Harness, ExitStatusAndOutputOfAProgramWithoutWindow) {
    e2e::App app("/bin/sh", {"-c", "echo hello; echo oops >&2; exit 7"});
    EXPECT_EQ(app.wait(), 7);
    EXPECT_EQ(app.out(), "hello\n");
    EXPECT_EQ(app.err(), "oops\n");
}

// A loaded machine or the sanitizer build stretches every wait by the time
// scale; a wait still ends as soon as its event comes, and a scale that is
// not a number of at least 1 falls back to the build's own.
TEST(Harness, WaitsStretchByTheTimeScale) {
    const char* saved = std::getenv("SUITE_TIME_SCALE");
    const std::string restore = saved ? saved : "";
    const double own = e2e::kSanitized ? 4.0 : 1.0;
    for (const char* bad : {"", "abc", "0.5", "2x", "-3", "1e9"}) {
        setenv("SUITE_TIME_SCALE", bad, 1);
        EXPECT_EQ(e2e::timeScale(), own) << "SUITE_TIME_SCALE=" << bad;
    }
    setenv("SUITE_TIME_SCALE", "1", 1);
    {
        e2e::App late("/bin/sh", {"-c", "sleep 1.5; echo late"});
        EXPECT_FALSE(late.waitOut("late", 1, 0.3)) << "the output came before the child slept";
    }
    setenv("SUITE_TIME_SCALE", "20", 1);
    EXPECT_EQ(e2e::timeScale(), 20.0);
    {
        e2e::App late("/bin/sh", {"-c", "sleep 1.5; echo late"});
        EXPECT_TRUE(late.waitOut("late", 1, 0.3)) << "a 0.3 s wait scaled by 20 gave up before 1.5 s";
        EXPECT_EQ(late.wait(0.3), 0);
    }
    if (saved)
        setenv("SUITE_TIME_SCALE", restore.c_str(), 1);
    else
        unsetenv("SUITE_TIME_SCALE");
}

}  // namespace
