// corvane end to end: the program in a window of its own, driven by keys and
// read back, for the tests of its own data and of content named on the
// command line alike.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "gallery_corvane.h"
#include "harness.h"

namespace corvane_e2e {

using e2e::Picture;
using e2e::Rgb;
// The backgrounds, and the probe pixel that shows which one is on screen, are
// the gallery's.
using corvane_pictures::kHardwareBackground;
using corvane_pictures::kProbeX;
using corvane_pictures::kProbeY;
using corvane_pictures::kSoftwareBackground;

// The usage line that ends every refusal of the command line.
inline const std::string kUsage = "usage: corvane [--gl-rules] [mesh.obj [texture]]\n";

// A folder of its own for the program's working directory, removed afterwards.
struct Folder {
    std::filesystem::path path;
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Copies a data file the build made beside corvane.
    void copyBuilt(const std::string& name) const;
    // Writes a file and returns its name.
    std::string write(const std::string& name, const std::string& text) const;
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const;
};

class Corvane {
public:
    explicit Corvane(const std::string& dir = e2e::builtPath("corvane"), const std::vector<std::string>& args = {});

    void keys(std::initializer_list<const char*> keysyms);
    // The window after the redisplays that earlier keys asked for.
    Picture frame();
    // The window once the probe shows `background`, finished.
    Picture frameWithBackground(Rgb background);
    int countLines(const std::string& prefix) const;
    // Presses a key in scene 4 and returns the count printed by the frame it caused.
    int keyAndCount(const char* keysym);
    // The last count printed, -1 before any.
    int lastCount() const;

    e2e::App app;
    std::string id;
};

// No OpenGL error and no sanitizer report on the program's standard error.
void expectNoFaults(const e2e::App& app);

// The floor under a software picture's agreement with the hardware's: below
// it the test fails and leaves <name>_want.png (the hardware's picture),
// <name>_got.png (the software's) and <name>_diff.png in e2e::artifactDir().
void expectAgreementFloor(const corvane_pictures::Agreement& a, const Picture& hardware, const Picture& software,
                          double floor, const std::string& name);

// A stage setting whose software picture must agree with the hardware's as
// far as the kept differences allow.
struct AgreementCase {
    const char* name;
    std::vector<const char*> keys;  // scene, options and stage switches, pressed on the hardware path
    double floor;                   // least share of drawn pixels that must agree
};

void PrintTo(const AgreementCase& c, std::ostream* os);
std::string agreementCaseName(const testing::TestParamInfo<AgreementCase>& info);

// Presses the case's keys and captures the hardware picture, switches software
// rendering on and captures again; prints the share of drawn pixels that agree
// and holds it to the case's floor, a failure leaving pictures named
// <pictures><case>_*.png.
void expectSoftwareAgrees(corvane_pictures::Program& program, const AgreementCase& c, const std::string& pictures,
                          const corvane_pictures::FrameWaits& waits = {});

// What a person compares: the software path with every stage off must give
// the hardware picture, but for the tint of the background.
struct MatchCase {
    const char* name;
    std::vector<const char*> keys;  // set-up, pressed on the hardware path
};

void PrintTo(const MatchCase& c, std::ostream* os);
std::string matchCaseName(const testing::TestParamInfo<MatchCase>& info);

// Presses the case's keys, then in each scene compares the software picture
// with every stage off to the hardware one; a mismatch leaves pictures named
// <pictures><case>_<scene number>_*.png.
void expectSoftwareMatchesHardware(Corvane& c, const MatchCase& setting, std::initializer_list<const char*> scenes,
                                   const std::string& pictures);

}  // namespace corvane_e2e
