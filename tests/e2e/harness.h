// End-to-end test harness: starts a real program on the current X display
// (tools/with-xvfb.sh gives every test its own Xvfb), drives it with xdotool
// and reads its window's pixels with xwd and ImageMagick.
//
// Pictures are top row first, x from the left, as the screen shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, top row first

    Picture() = default;
    Picture(int w, int h, Rgb fill = {});
    Rgb at(int x, int y) const;
    void set(int x, int y, Rgb c);
    bool empty() const { return width == 0 || height == 0; }
    // Every pixel the same colour (true for an empty picture).
    bool uniform() const;
};

// True in the AddressSanitizer build, whose programs run several times slower
// and reserve their shadow memory up front.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// How many times longer than on a quiet machine a wait may last before it
// gives up: 4 in the sanitizer build, 1 otherwise, or $SUITE_TIME_SCALE when
// it holds a number of at least 1 (for a busy machine). Every timeout of the
// waits below is multiplied by it; a wait still ends as soon as what it waits
// for has happened, so only a failing check takes longer.
double timeScale();

// Where a test's failure pictures go: $SUITE_ARTIFACT_DIR/<name>_got.png etc.
std::string artifactDir();
// Path of a built program or file below the build tree.
std::string builtPath(const std::string& relative);

struct Comparison {
    bool ok = false;
    long mismatched = 0;  // pixels whose largest channel difference exceeds the tolerance
    int maxDelta = 0;
    std::string message;  // empty when ok; says what differed and where the pictures are
};

// Compares two pictures channel by channel with an absolute tolerance. On a
// mismatch writes <name>_got.png, <name>_want.png, <name>_diff.png (mismatching
// pixels white on black) and <name>_diff.txt into artifactDir().
Comparison comparePictures(const Picture& got, const Picture& want, int tolerance,
                           const std::string& name);

// How often `needle` occurs in `text`, counted without overlaps.
int occurrences(const std::string& text, const std::string& needle);
// The last line of `text` that starts with `prefix`, without its line feed;
// "" when there is none or it is not yet ended by a line feed.
std::string lastLine(const std::string& text, const std::string& prefix);

// Writes a picture as PNG (through ImageMagick).
void savePng(const Picture& picture, const std::string& path);

class App {
public:
    // Starts exe with args in workDir; standard output and error are kept.
    App(const std::string& exe, const std::vector<std::string>& args = {},
        const std::string& workDir = ".");
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Waits for a window whose title is exactly `title`; returns its X id, or
    // "" after the timeout (scaled by timeScale(), as every timeout here is). The window is moved to (x, y) so that nothing of it
    // is off screen (there is no window manager).
    std::string window(const std::string& title, int x = 0, int y = 0, double timeout = 15);

    // Keys by X keysym name ("space", "r", "R", "F1", "bracketleft", "Page_Up").
    // The pointer is moved into the window first, to its corner pixel (0, 0),
    // which even a 1 x 1 window has, so the key reaches it.
    void key(const std::string& windowId, const std::string& keysym);
    // A key pressed and left held, and its release: whatever happens between
    // them sees it held (a modifier, or a key the program sees go down only).
    void keyDown(const std::string& windowId, const std::string& keysym);
    void keyUp(const std::string& windowId, const std::string& keysym);
    // Types text as key presses into the window under the pointer, so a field
    // clicked just before keeps the focus.
    void type(const std::string& text);
    // Clicks button (1 left, 2 middle, 3 right, 4 and 5 the wheel) at window
    // pixel (x, y), with modifier ("shift", "ctrl" or "") held; `times` clicks
    // come a millisecond apart, quicker than a program may read them.
    void click(const std::string& windowId, int x, int y, int button = 1, const std::string& modifier = "",
               int times = 1);
    // Presses button at (x0, y0) with modifier ("shift", "ctrl" or "") held,
    // moves in `steps` steps to (x1, y1), releases there, then the modifier.
    void drag(const std::string& windowId, int x0, int y0, int x1, int y1,
              const std::string& modifier, int button = 1, int steps = 8);
    // Resizes the window and waits until the server reports the new size.
    void resize(const std::string& windowId, int width, int height);
    // Runs `xdotool <arguments>` as given, for anything the helpers above lack.
    void xdotool(const std::string& arguments);

    Picture capture(const std::string& windowId);
    // Captures until pred holds or the timeout passes; returns the last capture.
    Picture captureUntil(const std::string& windowId, const std::function<bool(const Picture&)>& pred,
                         double timeout = 15);
    // Captures until two captures in a row are equal (the frame is finished).
    Picture captureStable(const std::string& windowId, double timeout = 15);

    std::string out() const;  // standard output so far
    std::string err() const;  // standard error so far
    // Waits until standard output holds `needle` at least `count` times.
    bool waitOut(const std::string& needle, int count = 1, double timeout = 15);
    // Waits for the program to end; returns its exit status, or -1 on timeout
    // (or when it was ended by a signal).
    int wait(double timeout = 15);
    bool running();
    // Processor time, user and system, the program has used so far in seconds;
    // -1 once it has ended.
    double cpuSeconds() const;
    // Lets the program finish what it was given (until it uses no processor
    // time for half a second, or `settle` seconds pass), then returns the
    // processor time it uses in the next `window` seconds: 0 for a program
    // that idles as it should.
    double cpuWhileIdle(double settle = 60, double window = 1);

private:
    int pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string outPath_, errPath_;
};

// Runs a shell command and returns its standard output.
std::string run(const std::string& command, int* exitStatus = nullptr);

// The lines of a program's output that report a fault: GL errors and the
// sanitizers' reports, the first 20 of them and then how many more. Empty
// when there is none.
std::string faultLines(const std::string& output);

// A seeded stream of choices for random input runs. The stream depends only on
// the seed: std::mt19937's output is fixed by the standard, and the choices
// are taken from it by plain modulo, not by a library's distributions (which
// differ between libraries).
struct Dice {
    // Seeded from $SUITE_RANDOM_SEED when it holds a number, so a failed run can
    // be replayed; otherwise from `fallback`.
    explicit Dice(std::uint32_t fallback);
    std::uint32_t seed;
    std::mt19937 engine;

    int below(int n);                // 0 to n - 1
    int between(int low, int high);  // low to high, both included
    bool chance(int percent);
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
};

}  // namespace e2e
