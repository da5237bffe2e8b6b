/*
 * Launches the program under test, drives its window with key presses, and checks what it prints
 * and draws. Corvane holds the running program and its window id; its methods either capture the
 * window or parse the text printed so far. Folder supplies the throwaway files that tests name on
 * the command line. The two picture checks at the end both press the setting's keys on the
 * hardware path, capture, toggle to software with space and capture again; one demands a minimum
 * share of agreeing pixels, the other near equality everywhere.
 */
#include "e2e_corvane.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvane_e2e {

namespace fs = std::filesystem;

Folder::Folder() {
    // mkdtemp replaces the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char name[] = "/tmp/corvane-e2e-XXXXXX";
    path = mkdtemp(name);
}

Folder::~Folder() {
    // With an error_code, remove_all reports failure instead of throwing, which inside a
    // destructor would end the test run.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void Folder::copyBuilt(const std::string& name) const { fs::copy_file(e2e::builtPath("corvane/" + name), path / name); }

std::string Folder::write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // name is handed to a program. The name is relative to the folder.
    std::ofstream(path / name, std::ios::binary) << text;
    return name;
}

std::string Folder::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    // The explicit size keeps zero bytes, which image data may contain.
    std::ofstream(path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
}

Corvane::Corvane(const std::string& dir, const std::vector<std::string>& args)
    : app(e2e::builtPath("corvane/corvane"), args, dir) {
    // The program has to be running before its window can be looked up. Callers check that id is
    // not empty before sending keys.
    id = app.window("Sorvex", 0, 0);
}

void Corvane::keys(std::initializer_list<const char*> keysyms) {
    for (const char* k : keysyms) app.key(id, k);
}

Picture Corvane::frame() {
    // The pause gives the redraw time to begin; a capture taken at once could still show the
    // picture from before the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return app.captureStable(id);
}

Picture Corvane::frameWithBackground(Rgb background) { return corvane_pictures::frameShowing(app, id, background); }

int Corvane::countLines(const std::string& prefix) const {
    std::istringstream lines(app.out());
    int n = 0;
    // rfind from position 0 can match only at the start of the line, and the bool adds 0 or 1.
    for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

int Corvane::keyAndCount(const char* keysym) {
    // Counted before the key goes out, so the wait is for a new line: with 3 printed already, it
    // waits for a 4th.
    const int before = countLines("numRasterized = ");
    app.key(id, keysym);
    EXPECT_TRUE(app.waitOut("numRasterized = ", before + 1)) << "no frame after key " << keysym;
    // Let any further frame land, then read the last one printed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return lastCount();
}

int Corvane::lastCount() const {
    const std::string out = app.out(), tag = "numRasterized = ";
    // Searching from the end finds the newest count, and stoi stops at the newline: "numRasterized
    // = 0", then "numRasterized = 576" gives 576.
    const size_t at = out.rfind(tag);
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + tag.size()));
}

// Comparing with an empty string makes a failure print the offending lines themselves.
void expectNoFaults(const e2e::App& app) { EXPECT_EQ(e2e::faultLines(app.err()), ""); }

void expectAgreementFloor(const corvane_pictures::Agreement& a, const Picture& hardware, const Picture& software,
                          double floor, const std::string& name) {
    const std::string base = e2e::artifactDir() + "/" + name;
    if (a.share() < floor) {
        e2e::savePng(hardware, base + "_want.png");
        e2e::savePng(software, base + "_got.png");
        e2e::savePng(a.diff, base + "_diff.png");
    }
    EXPECT_GE(a.share(), floor) << "pictures in " << base << "_{got,want,diff}.png";
}

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

std::string agreementCaseName(const testing::TestParamInfo<AgreementCase>& info) { return info.param.name; }

void expectSoftwareAgrees(corvane_pictures::Program& program, const AgreementCase& c, const std::string& pictures,
                          const corvane_pictures::FrameWaits& waits) {
    ASSERT_TRUE(program.ok()) << "no window titled Sorvex\n" << program.app().out() << program.app().err();
    for (const char* k : c.keys) program.key(k);
    const Picture hardware = program.frame(kHardwareBackground, waits);
    // Space is a toggle, so the hardware path must be showing before it is pressed. An ASSERT here
    // leaves only this function, not the calling test.
    ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
    program.key("space");
    const Picture software = program.frame(kSoftwareBackground, waits);
    ASSERT_EQ(software.width, hardware.width);
    ASSERT_EQ(software.at(kProbeX, kProbeY), kSoftwareBackground) << "software rendering did not come on";

    const corvane_pictures::Agreement a = corvane_pictures::compare(hardware, software);
    std::printf("%s: %ld of %ld drawn pixels agree (%.1f %%)\n", c.name, a.agreed, a.drawn, 100 * a.share());
    testing::Test::RecordProperty("agreeing_share", std::to_string(a.share()));
    // A share taken over a nearly empty picture would prove nothing, so more than 10000 drawn
    // pixels are required first.
    ASSERT_GT(a.drawn, 10000) << "the scene was not drawn";
    expectAgreementFloor(a, hardware, software, c.floor, pictures + c.name);
    expectNoFaults(program.app());
}

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

std::string matchCaseName(const testing::TestParamInfo<MatchCase>& info) { return info.param.name; }

void expectSoftwareMatchesHardware(Corvane& c, const MatchCase& setting, std::initializer_list<const char*> scenes,
                                   const std::string& pictures) {
    for (const char* k : setting.keys) c.keys({k});
    // The setting's keys are pressed once and stay in force for every scene. Each scene key needs
    // a one-letter prefix, since scene + 1 skips it in the picture name: "F2" becomes "2".
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        c.keys({scene});
        const Picture hardware = c.frameWithBackground(kHardwareBackground);
        c.keys({"space"});
        Picture software = c.frameWithBackground(kSoftwareBackground);
        // Toggles back to hardware, so that the next scene's first capture finds the background it
        // waits for.
        c.keys({"space"});
        ASSERT_EQ(software.width, hardware.width);
        ASSERT_EQ(software.at(kProbeX, kProbeY), kSoftwareBackground) << "software rendering did not come on";
        ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
        // The software background is bluish; everything else must agree.
        for (int y = 0; y < software.height; ++y)
            for (int x = 0; x < software.width; ++x)
                if (software.at(x, y) == kSoftwareBackground) software.set(x, y, kHardwareBackground);
        // The hand-off gives the hardware the same vertices it would have
        // transformed itself; allow only a rounding step per channel.
        const e2e::Comparison cmp =
            e2e::comparePictures(software, hardware, 2, pictures + setting.name + "_" + (scene + 1));
        EXPECT_EQ(cmp.mismatched, 0) << cmp.message;
    }
    expectNoFaults(c.app);
}

}  // namespace corvane_e2e
