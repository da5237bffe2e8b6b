/*
 * Starts programs as child processes and examines them from outside, through their output,
 * processor time and windows. An App sends its child's standard output and error to two temporary
 * files, which out(), err() and waitOut() read back by path. Windows are reached through shell
 * commands: window() finds an id, which the clicks, keys and captures then take. Captures arrive
 * as binary PPM, are parsed into a Picture and can be compared with a wanted one, a mismatch
 * leaving pictures and a report in the artifact directory. The timeouts passed in are stretched by
 * timeScale().
 */
#include "harness.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Measured on the steady clock, so setting the system time during a wait cannot stretch or cut a
// timeout.
double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file that cannot be opened reads as empty; cpuSeconds() relies on that once the process entry
// has gone.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes for the shell, so titles and paths with blanks pass intact.
std::string quote(const std::string& s) {
    std::string q = "'";
    // An inner quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// Parses the binary PPM that ImageMagick writes: "P6 <w> <h> <max>" and the raster.
bool parsePpm(const std::string& data, Picture& out) {
    size_t pos = 0;
    // Skips blanks and # comments, then takes bytes up to the next blank without consuming it. At
    // the end of the data it returns an empty string, which atoi turns into 0, so a cut header is
    // refused below.
    auto token = [&]() -> std::string {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') ++pos;
            } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
        return data.substr(start, pos - start);
    };
    if (token() != "P6") return false;
    int w = std::atoi(token().c_str());
    int h = std::atoi(token().c_str());
    int maxValue = std::atoi(token().c_str());
    ++pos;  // the one separator byte
    // Other maxima are refused because the raster is copied byte for byte, without rescaling.
    if (w <= 0 || h <= 0 || maxValue != 255) return false;
    size_t size = static_cast<size_t>(w) * h * 3;
    // Checked before anything is written to out, so a short raster leaves the caller's picture as
    // it was. A 4 x 3 picture needs 36 bytes from pos on.
    if (data.size() < pos + size) return false;
    out.width = w;
    out.height = h;
    out.rgb.assign(data.begin() + pos, data.begin() + pos + size);
    return true;
}

}  // namespace

Picture::Picture(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, fill);
}

// Rows run one after another, three bytes a pixel: in a picture 4 wide, (1, 2) starts at (2 * 4 +
// 1) * 3 = 27. The caller keeps x and y inside.
Rgb Picture::at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Picture::uniform() const {
    // Later pixels are compared with the first, so an empty or one-pixel picture counts as
    // uniform.
    for (size_t i = 3; i + 3 <= rgb.size(); i += 3)
        if (!std::equal(rgb.begin() + static_cast<std::ptrdiff_t>(i), rgb.begin() + static_cast<std::ptrdiff_t>(i + 3),
                        rgb.begin()))
            return false;
    return true;
}

void Picture::set(int x, int y, Rgb c) {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    // Clamped before narrowing: 300 is stored as 255, where a plain cast would give 44.
    rgb[i] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
    rgb[i + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
    rgb[i + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
}

std::string run(const std::string& command, int* exitStatus) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (exitStatus) *exitStatus = -1;
        return output;
    }
    std::array<char, 65536> buffer{};
    // Read to the end before pclose, so a command with much output does not block on a full pipe
    // or lose its tail.
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    int status = pclose(pipe);
    // A shell ended by a signal has no exit code and reports -1, as does a pipe that failed to
    // open.
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string faultLines(const std::string& output) {
    static const char* const marks[] = {"OpenGL ERROR", "Sanitizer", "runtime error"};
    // A fault repeated every frame would bury the report; the first lines say it.
    constexpr int shown = 20;
    std::istringstream lines(output);
    std::string found;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        const bool fault = std::any_of(std::begin(marks), std::end(marks),
                                       [&](const char* m) { return line.find(m) != std::string::npos; });
        // Counting goes on past the limit so the summary can give the rest: 25 faulty lines yield
        // 20 of them and "... and 5 more".
        if (fault && ++count <= shown) found += line + "\n";
    }
    if (count > shown) found += "... and " + std::to_string(count - shown) + " more\n";
    return found;
}

Dice::Dice(std::uint32_t fallback) : seed(fallback) {
    const char* env = std::getenv("SUITE_RANDOM_SEED");
    if (env && *env) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(env, &end, 10);
        // Only a number that runs to the end of the text replaces the fallback: 12x is ignored.
        if (*end == '\0') seed = static_cast<std::uint32_t>(value);
    }
    engine.seed(seed);
}

// For n of 1 or less the answer is 0 without a draw, so the engine's sequence does not advance.
int Dice::below(int n) { return n <= 1 ? 0 : static_cast<int>(engine() % static_cast<std::uint32_t>(n)); }

// Both ends can come up: between(3, 5) is 3 + below(3), so 3, 4 or 5.
int Dice::between(int low, int high) { return low + below(high - low + 1); }

// below(100) gives 0 to 99, so 0 percent never hits and 100 always does.
bool Dice::chance(int percent) { return below(100) < percent; }

std::string artifactDir() {
    const char* env = std::getenv("SUITE_ARTIFACT_DIR");
    // A variable that is set but empty counts as unset.
    std::string dir = env && *env ? env : SUITE_ARTIFACT_DIR;
    std::error_code ignored;
    // With an error code, a failed creation does not throw; the path is returned either way.
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

std::string builtPath(const std::string& relative) { return std::string(SUITE_BINARY_DIR) + "/" + relative; }

void savePng(const Picture& picture, const std::string& path) {
    std::string ppmPath = path + ".ppm";
    {
        // The inner scope closes the stream, and so flushes it, before convert reads the file.
        std::ofstream out(ppmPath, std::ios::binary);
        out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    }
    run("convert " + quote("ppm:" + ppmPath) + " " + quote("png:" + path) + " 2>&1");
    std::remove(ppmPath.c_str());
}

Comparison comparePictures(const Picture& got, const Picture& want, int tolerance, const std::string& name) {
    Comparison result;
    std::ostringstream report;
    Picture diff;
    if (got.width != want.width || got.height != want.height) {
        report << name << ": size " << got.width << "x" << got.height << ", want " << want.width << "x"
               << want.height;
        // -1 marks a size mismatch, where no pixel was compared; diff stays empty and is not
        // saved.
        result.mismatched = -1;
    } else {
        diff = Picture(want.width, want.height);
        int firstX = -1, firstY = -1;
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                Rgb a = got.at(x, y), b = want.at(x, y);
                // The worst channel decides: (200, 10, 10) against (200, 10, 15) gives 5, a
                // mismatch at tolerance 4. maxDelta also records differences within the tolerance.
                int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                result.maxDelta = std::max(result.maxDelta, d);
                if (d > tolerance) {
                    if (result.mismatched == 0) {
                        firstX = x;
                        firstY = y;
                    }
                    ++result.mismatched;
                    diff.set(x, y, {255, 255, 255});
                }
            }
        }
        if (result.mismatched == 0) {
            result.ok = true;
            // A match returns before anything is saved, so only failures leave files.
            return result;
        }
        Rgb a = got.at(firstX, firstY), b = want.at(firstX, firstY);
        report << name << ": " << result.mismatched << " pixels differ by more than " << tolerance
               << " (largest difference " << result.maxDelta << "); first at (" << firstX << ", " << firstY
               << "): got (" << a.r << ", " << a.g << ", " << a.b << "), want (" << b.r << ", " << b.g << ", "
               << b.b << ")";
    }
    std::string base = artifactDir() + "/" + name;
    savePng(got, base + "_got.png");
    savePng(want, base + "_want.png");
    if (!diff.empty()) savePng(diff, base + "_diff.png");
    std::ofstream(base + "_diff.txt") << report.str() << "\n";
    report << "; pictures in " << base << "_{got,want,diff}.png";
    result.message = report.str();
    return result;
}

App::App(const std::string& exe, const std::vector<std::string>& args, const std::string& workDir) {
    char outTemplate[] = "/tmp/e2e-out-XXXXXX";
    char errTemplate[] = "/tmp/e2e-err-XXXXXX";
    int outFd = mkstemp(outTemplate);
    int errFd = mkstemp(errTemplate);
    // Copied only now, because mkstemp writes the real name over the X's.
    outPath_ = outTemplate;
    errPath_ = errTemplate;
    std::vector<std::string> argvStrings{exe};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        // _exit leaves the child without running the exit handlers or flushing the stdio buffers
        // it inherited from the parent; 127 is also the shell's code for a command it cannot find.
        if (chdir(workDir.c_str()) != 0) _exit(127);
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> argv;
        for (auto& s : argvStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only if execv failed. Descriptor 2 is already the error file, so the message
        // shows up in err().
        std::fprintf(stderr, "cannot start %s: %s\n", exe.c_str(), std::strerror(errno));
        _exit(127);
    }
    // The child holds its own copies, and the parent reads the files by path.
    close(outFd);
    close(errFd);
}

App::~App() {
    if (running()) {
        // The child gets about a second to end by itself (50 pauses of 0.02) before SIGKILL; the
        // blocking waitpid then reaps it. The files go last, so output must be read while the App
        // lives.
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && running(); ++i) pause(0.02);
        if (running()) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

bool App::running() {
    // Once reaped, the pid may belong to another process, so exited_ prevents a second waitpid and
    // keeps the stored status.
    if (pid_ <= 0 || exited_) return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // 0 means the child has not changed state; an error from waitpid counts as not running.
    return r == 0;
}

double timeScale() {
    const char* text = std::getenv("SUITE_TIME_SCALE");
    char* end = nullptr;
    const double given = text ? std::strtod(text, &end) : 0;
    // The whole text must be a number from 1 to 100: 2.5 is used, while 0.5 and 3x fall through to
    // the default.
    if (text && end != text && *end == '\0' && given >= 1 && given <= 100) return given;
    return kSanitized ? 4.0 : 1.0;
}

int App::wait(double timeout) {
    timeout *= timeScale();
    auto start = Clock::now();
    while (running() && since(start) < timeout) pause(0.02);
    // -1 stands for a timeout as well as for death by a signal.
    return exited_ ? status_ : -1;
}

double App::cpuSeconds() const {
    // /proc/<pid>/stat: utime and stime are the 14th and 15th fields; the
    // name in parentheses may hold blanks, so count from its closing one.
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    const size_t close = stat.rfind(')');
    if (pid_ <= 0 || close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    fields >> state;
    // A zombie or dead process still has an entry, but is reported as gone.
    if (state == "Z" || state == "X") return -1;
    std::string skip;
    // The state was field 3; skipping fields 4 to 13 leaves utime next.
    for (int field = 4; field < 14; ++field) fields >> skip;
    long long utime = 0, stime = 0;
    if (!(fields >> utime >> stime)) return -1;
    // The kernel counts in clock ticks: 150 ticks at 100 a second are 1.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double App::cpuWhileIdle(double settle, double window) {
    settle *= timeScale();
    auto start = Clock::now();
    double before = cpuSeconds();
    // Waits for start-up work to finish: two equal readings half a second apart end the wait, as
    // does settle running out. The measuring window itself is not stretched by timeScale().
    while (before >= 0 && since(start) < settle) {
        pause(0.5);
        const double now = cpuSeconds();
        if (now == before) break;
        before = now;
    }
    if (!running()) return -1;
    before = cpuSeconds();
    pause(window);
    const double after = cpuSeconds();
    return before < 0 || after < 0 ? -1 : after - before;
}

std::string App::out() const { return readFile(outPath_); }
std::string App::err() const { return readFile(errPath_); }

int occurrences(const std::string& text, const std::string& needle) {
    int found = 0;
    // Matches do not overlap: "aa" is found once in "aaa". The needle must not be empty, or pos
    // would never advance.
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size()))
        ++found;
    return found;
}

std::string lastLine(const std::string& text, const std::string& prefix) {
    const size_t start = text.rfind("\n" + prefix);
    // The first line has no newline before it, so the prefix is tried separately at position 0.
    const size_t at = start == std::string::npos ? (text.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : start + 1;
    if (at == std::string::npos) return "";
    const size_t end = text.find('\n', at);
    // A last line without its newline may still be in the middle of being written, so it gives an
    // empty string, not a partial value.
    return end == std::string::npos ? "" : text.substr(at, end - at);
}

bool App::waitOut(const std::string& needle, int count, double timeout) {
    timeout *= timeScale();
    auto start = Clock::now();
    for (;;) {
        // Counts from the start of the output, so waiting for a repeat of a message takes a higher
        // count. Looking before the time check gives even a zero timeout one try.
        if (occurrences(out(), needle) >= count) return true;
        if (since(start) >= timeout) return false;
        pause(0.05);
    }
}

std::string App::window(const std::string& title, int x, int y, double timeout) {
    timeout *= timeScale();
    auto start = Clock::now();
    std::string id;
    while (id.empty() && since(start) < timeout) {
        // xdotool treats the name as a regular expression; the anchors keep longer titles that
        // contain this one from matching. The first id listed is taken.
        std::string found = run("xdotool search --onlyvisible --name " + quote("^" + title + "$") + " 2>/dev/null");
        std::istringstream lines(found);
        std::getline(lines, id);
        id = trim(id);
        if (id.empty()) pause(0.1);
    }
    if (id.empty()) return id;
    run("xdotool windowmove " + id + " " + std::to_string(x) + " " + std::to_string(y));
    // Wait until the server reports the new place, so captures are whole.
    for (int i = 0; i < 50; ++i) {
        std::string geometry = run("xdotool getwindowgeometry " + id);
        // If the position is never reported, the loop gives up after 50 tries and the id is still
        // returned.
        if (geometry.find("Position: " + std::to_string(x) + "," + std::to_string(y)) != std::string::npos) break;
        pause(0.05);
    }
    return id;
}

void App::xdotool(const std::string& arguments) { run("xdotool " + arguments + " 2>&1"); }

// No window manager: keyboard focus follows the pointer.
void App::key(const std::string& windowId, const std::string& keysym) {
    // The pointer moves to the window's corner in the same command, so the key reaches that
    // window.
    xdotool("mousemove --window " + windowId + " 0 0 key " + quote(keysym));
}

// The key stays down until keyUp() is called for it.
void App::keyDown(const std::string& windowId, const std::string& keysym) {
    xdotool("mousemove --window " + windowId + " 0 0 keydown " + quote(keysym));
}

void App::keyUp(const std::string& windowId, const std::string& keysym) {
    xdotool("mousemove --window " + windowId + " 0 0 keyup " + quote(keysym));
}

void App::type(const std::string& text) {
    // The pointer is not moved, so the text goes to whichever window has the focus already. The --
    // lets text that begins with a dash through as text.
    if (!text.empty()) xdotool("type --delay 2 -- " + quote(text));
}

void App::click(const std::string& windowId, int x, int y, int button, const std::string& modifier, int times) {
    std::ostringstream cmd;
    cmd << "mousemove --window " << windowId << " " << x << " " << y << " ";
    // The modifier is pressed and released within the same command, around all the repeated
    // clicks.
    if (!modifier.empty()) cmd << "keydown " << modifier << " ";
    cmd << "click ";
    if (times > 1) cmd << "--repeat " << times << " --delay 1 ";
    cmd << button;
    if (!modifier.empty()) cmd << " keyup " << modifier;
    xdotool(cmd.str());
}

void App::resize(const std::string& windowId, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    xdotool("windowsize " + windowId + " " + std::to_string(width) + " " + std::to_string(height));
    // Waits until the server reports the new size, for at most 50 tries, so a following capture
    // does not see the old one.
    for (int i = 0; i < 50; ++i) {
        if (run("xdotool getwindowgeometry " + windowId).find("Geometry: " + size) != std::string::npos) break;
        pause(0.02);
    }
}

void App::drag(const std::string& windowId, int x0, int y0, int x1, int y1, const std::string& modifier,
               int button, int steps) {
    std::ostringstream cmd;
    const std::string b = std::to_string(button);
    cmd << "mousemove --window " << windowId << " " << x0 << " " << y0 << " sleep 0.05 ";
    if (!modifier.empty()) cmd << "keydown " << modifier << " sleep 0.05 ";
    cmd << "mousedown " << b << " sleep 0.05 ";
    // At least one step, which avoids dividing by zero and still carries the pointer to the end.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the path even and ends it exactly at x1: from 10 to 20
        // in 4 steps gives 12, 15, 17, 20.
        int x = x0 + (x1 - x0) * i / steps;
        int y = y0 + (y1 - y0) * i / steps;
        cmd << "mousemove --window " << windowId << " " << x << " " << y << " sleep 0.03 ";
    }
    // The button goes up before the modifier, so the program sees the whole drag with the modifier
    // held.
    cmd << "mouseup " << b << " sleep 0.05 ";
    if (!modifier.empty()) cmd << "keyup " << modifier;
    xdotool(cmd.str());
}

Picture App::capture(const std::string& windowId) {
    Picture picture;
    std::string data = run("xwd -silent -id " + windowId + " 2>/dev/null | convert xwd:- ppm:- 2>/dev/null");
    // The result is ignored on purpose: a failed capture leaves the picture empty, which callers
    // test with empty().
    parsePpm(data, picture);
    return picture;
}

Picture App::captureUntil(const std::string& windowId, const std::function<bool(const Picture&)>& pred,
                          double timeout) {
    timeout *= timeScale();
    auto start = Clock::now();
    Picture picture = capture(windowId);
    // pred never sees an empty picture. After a timeout the last capture is returned all the same,
    // so the caller must check it.
    while (!(!picture.empty() && pred(picture)) && since(start) < timeout) {
        pause(0.1);
        picture = capture(windowId);
    }
    return picture;
}

Picture App::captureStable(const std::string& windowId, double timeout) {
    timeout *= timeScale();
    auto start = Clock::now();
    Picture previous = capture(windowId);
    for (;;) {
        pause(0.15);
        Picture current = capture(windowId);
        // Equal widths and equal bytes imply equal heights. An empty capture never counts as
        // stable, and at the timeout the latest capture is returned, settled or not.
        if (!current.empty() && current.width == previous.width && current.rgb == previous.rgb) return current;
        if (since(start) >= timeout) return current;
        previous = std::move(current);
    }
}

}  // namespace e2e
