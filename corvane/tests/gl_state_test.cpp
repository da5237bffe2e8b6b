// Every user of the one GL state saver puts back what it touches: the frame
// buffer's show and depth read, the hand-off at every stage (alone and as a
// held batch), the comparison view's reading and drawing, and the texture
// upload. Each runs over an application's state far from GL's defaults, so
// that a piece reset instead of restored shows.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Corvane.h"
#include "GLRenderer.h"
#include "TextureUpload.h"
#include "gl_window.h"

namespace {

// Puts GL into a deliberately unusual state, snapshots it, runs one user of the state and compares
// a second snapshot with the first. The cases share one window and one context, so
// setApplicationState must run before a case and resetState after it, or one case's state would
// reach the next. writePixels and triangle supply the input for the frame buffer and hand-off
// cases. A hand-off has the current colour in its expected snapshot replaced first, since that
// value is meant to change.
constexpr int kWidth = 96, kHeight = 64;

// The pieces of state the users change for their own work.
struct State {
    std::array<float, 16> projection{}, modelview{};
    // GL fills only the first two elements of zoom; the other two stay zero in both snapshots, so
    // comparing whole arrays still works.
    std::array<float, 4> color{}, rasterPosition{}, zoom{};
    std::array<int, 4> viewport{}, colorMask{};
    std::array<int, 12> enables{};
    std::array<int, 12> pixelStore{};
    // The stack depths catch a push without its pop, which the matrices alone would miss when the
    // top of the stack happens to look right.
    int matrixMode = 0, projectionDepth = 0, modelviewDepth = 0, attribDepth = 0, clientAttribDepth = 0;
    int depthFunc = 0, depthMask = 0, readBuffer = 0, shadeModel = 0, texture = 0;
    std::array<int, 2> polygonMode{};

    // Only queries GL, so a snapshot does not disturb what it records. A context must be current.
    static State take() {
        State s;
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        glGetFloatv(GL_CURRENT_COLOR, s.color.data());
        glGetFloatv(GL_CURRENT_RASTER_POSITION, s.rasterPosition.data());
        glGetFloatv(GL_ZOOM_X, &s.zoom[0]);
        glGetFloatv(GL_ZOOM_Y, &s.zoom[1]);
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetIntegerv(GL_COLOR_WRITEMASK, s.colorMask.data());
        const GLenum caps[] = {GL_LIGHTING,   GL_DEPTH_TEST, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_BLEND,  GL_ALPHA_TEST,
                               GL_FOG,        GL_CULL_FACE,  GL_DITHER,     GL_SCISSOR_TEST, GL_STENCIL_TEST,
                               GL_POLYGON_STIPPLE};
        // The loop is bounded by enables, not by caps, so the two must keep the same length: a
        // capability added to the list needs a larger array too.
        for (std::size_t i = 0; i < s.enables.size(); ++i) s.enables[i] = glIsEnabled(caps[i]);
        const GLenum stores[] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS,
                                 GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
                                 GL_PACK_ALIGNMENT,     GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_PIXELS,
                                 GL_PACK_SKIP_ROWS,     GL_PACK_SWAP_BYTES,   GL_PACK_LSB_FIRST};
        for (std::size_t i = 0; i < s.pixelStore.size(); ++i) glGetIntegerv(stores[i], &s.pixelStore[i]);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.clientAttribDepth);
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetIntegerv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_READ_BUFFER, &s.readBuffer);
        glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        // GL answers with two values here, the front mode and the back mode, hence the array of
        // two.
        glGetIntegerv(GL_POLYGON_MODE, s.polygonMode.data());
        return s;
    }
};

// Uses EXPECT rather than ASSERT so that one run lists all the differing pieces. Floats are
// compared exactly: both sides come from GL's own answers, and a restored value should match to
// the bit.
void expectSame(const State& got, const State& want) {
    EXPECT_EQ(got.projection, want.projection);
    EXPECT_EQ(got.modelview, want.modelview);
    EXPECT_EQ(got.color, want.color);
    EXPECT_EQ(got.rasterPosition, want.rasterPosition);
    EXPECT_EQ(got.zoom, want.zoom);
    EXPECT_EQ(got.viewport, want.viewport);
    EXPECT_EQ(got.colorMask, want.colorMask);
    EXPECT_EQ(got.enables, want.enables);
    EXPECT_EQ(got.pixelStore, want.pixelStore);
    EXPECT_EQ(got.matrixMode, want.matrixMode);
    EXPECT_EQ(got.projectionDepth, want.projectionDepth);
    EXPECT_EQ(got.modelviewDepth, want.modelviewDepth);
    EXPECT_EQ(got.attribDepth, want.attribDepth);
    EXPECT_EQ(got.clientAttribDepth, want.clientAttribDepth);
    EXPECT_EQ(got.depthFunc, want.depthFunc);
    EXPECT_EQ(got.depthMask, want.depthMask);
    EXPECT_EQ(got.readBuffer, want.readBuffer);
    EXPECT_EQ(got.shadeModel, want.shadeModel);
    EXPECT_EQ(got.texture, want.texture);
    EXPECT_EQ(got.polygonMode, want.polygonMode);
}

// An application's state: a camera, a bordered viewport, lighting, the depth
// test, blending and a bound, enabled texture, unusual pixel storage.
GLuint setApplicationState() {
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies onto the current matrix, and resetState leaves the matrices alone.
    // Without the identity, projections would pile up from case to case.
    glLoadIdentity();
    gluPerspective(40, 1.5, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.25f, 0, -3);
    glViewport(8, 6, 60, 40);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_BLEND, GL_TEXTURE_2D, GL_CULL_FACE}) glEnable(cap);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
    // GL transforms the raster position when it is set, so this has to follow the matrices and the
    // viewport. The point lands at eye z 0.3 - 3 = -2.7, between the near plane at 1 and the far
    // plane at 10, and so is not clipped.
    glRasterPos3f(0.1f, 0.2f, 0.3f);
    for (GLenum store : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) glPixelStorei(store, 8);
    // 200 pixels is wider than the 96-pixel window and the 5-pixel image, so a user that moved
    // pixels without setting its own row length would step through memory with the wrong stride.
    for (GLenum store : {GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH}) glPixelStorei(store, 200);
    GLuint name = 0;
    glGenTextures(1, &name);
    // A name other than 0 is bound so that a user which merely unbinds its texture shows up. The
    // caller hands the name to resetState.
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

// Back to GL's defaults for the next case.
void resetState(GLuint texture) {
    // Deleting the bound texture also returns the binding to 0. Matrices, viewport, colour and
    // raster position are not reset here because setApplicationState sets them anew.
    glDeleteTextures(1, &texture);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_BLEND, GL_TEXTURE_2D, GL_CULL_FACE}) glDisable(cap);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (GLenum store : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) glPixelStorei(store, 4);
    for (GLenum store : {GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH}) glPixelStorei(store, 0);
}

// A frame buffer of the window's size with pixels written: one colour in a
// few rectangles, in many runs, or many colours.
enum class Written { FewOneColour, ManyRunsOneColour, ManyColours };
void writePixels(FrameBuffer& fb, Written kind) {
    fb.resize(kWidth, kHeight);
    for (int y = 5; y < 45; ++y)
        for (int x = 3; x < 60; ++x) {
            // Leaves out every third pixel along a row, so no run is longer than two: in row 5, x
            // = 4 and x = 7 are skipped and 5 and 6 are written.
            if (kind != Written::FewOneColour && (x + y) % 3 == 0) continue;
            // Keeps only rows 5 to 10, a solid block of 57 by 6 pixels.
            if (kind == Written::FewOneColour && y > 10) continue;
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            // For many colours the shade follows the column, from 3/96 = 0.03125 up to 59/96,
            // about 0.61.
            const float shade = kind == Written::ManyColours ? static_cast<float>(x) / kWidth : 0.5f;
            fb.color[4 * i] = shade;
            fb.color[4 * i + 3] = 1;
            fb.depth[i] = 0.25f;
            fb.written[i] = ColorWritten | DepthWritten;
            fb.addPending(x, y, x, y);
        }
}

// The colour of the hand-off's last vertex, which GL keeps as its current
// colour: the one piece of state a hand-off is meant to leave changed.
constexpr std::array<float, 4> kLastColour = {0.9f, 0.1f, 0.2f, 1};

// The same three vertices serve all the hand-off stages. Only the last one gets kLastColour, so
// finding that colour afterwards shows that the last vertex set it.
VertexList triangle() {
    VertexList list(3);
    std::copy(kLastColour.begin(), kLastColour.end(), list[2].color);
    const float corners[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        list[static_cast<std::size_t>(i)].position[0] = corners[i][0];
        list[static_cast<std::size_t>(i)].position[1] = corners[i][1];
        list[static_cast<std::size_t>(i)].position[3] = 1;
        list[static_cast<std::size_t>(i)].normal[2] = 1;
    }
    return list;
}

TEST(GLStateUsers, EachPutsBackWhatItTouches) {
    openGLWindow("gl_state_test", kWidth, kHeight, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    const std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 90);
    const std::vector<unsigned char> image(5 * 3 * 4, 200);
    struct Case {
        const char* name;
        std::function<void()> run;
        bool leavesLastColour = false;  // a hand-off
    };
    auto handOff = [](PipelineStage stage, bool held) {
        // Captures by value because stage and held are parameters that are gone by the time the
        // case runs.
        return [stage, held] {
            GLRenderer r;
            r.captureState();
            if (held) r.holdCapturedState(true);
            // Three hand-offs follow one captureState, so later ones run after earlier ones have
            // already changed and restored state. The hold is released before the closure ends and
            // the snapshot is taken.
            for (int i = 0; i < 3; ++i) r.passVerticesToGL(triangle(), stage, stage == WindowSpace);
            if (held) r.holdCapturedState(false);
        };
    };
    const Case cases[] = {
        {"frame_buffer_show_with_depth", [] { FrameBuffer fb; fb.resize(kWidth, kHeight); fb.Display(true); }},
        {"written_pixels_few_rects_of_one_colour",
         [] { FrameBuffer fb; writePixels(fb, Written::FewOneColour); fb.DisplayWritten(true); }},
        {"written_pixels_many_runs_of_one_colour",
         [] { FrameBuffer fb; writePixels(fb, Written::ManyRunsOneColour); fb.DisplayWritten(true); }},
        {"written_pixels_of_many_colours",
         [] { FrameBuffer fb; writePixels(fb, Written::ManyColours); fb.DisplayWritten(true); }},
        {"window_depth_read_back",
         [] { FrameBuffer fb; fb.resize(kWidth, kHeight); fb.readWindowDepth({4, 4, 20, 10}); }},
        {"hand_off_from_eye_space", handOff(EyeSpace, false), true},
        {"hand_off_from_clip_space", handOff(ClipSpace, false), true},
        {"hand_off_from_window_space", handOff(WindowSpace, false), true},
        {"held_batch_from_clip_space", handOff(ClipSpace, true), true},
        {"held_batch_from_window_space", handOff(WindowSpace, true), true},
        {"comparison_view_read", [] { std::vector<std::uint8_t> out; readWindow(kWidth, kHeight, out); }},
        {"comparison_view_depth_read", [] { std::vector<float> out; readWindowDepth(kWidth, kHeight, out); }},
        {"comparison_view_draw", [&rgb] { drawWindowPicture(kWidth, kHeight, rgb); }},
        {"texture_upload_mipmapped",
         [&image] {
             TextureSettings s;
             s.mipmaps = true;
             const MadeTexture made = makeTexture(image.data(), 5, 3, 4, s);
             EXPECT_EQ(made.error, 0u);
             // If makeTexture had left its own texture bound, deleting it would drop the binding
             // to 0 and the comparison would fail.
             glDeleteTextures(1, &made.name);
         }},
        {"texture_upload_one_level",
         [&image] {
             TextureSettings s;
             s.wrap = GL_CLAMP;
             s.internalFormat = 3;
             // Three channels use 45 of the 60 bytes. A row is 15 bytes, not a multiple of the
             // application's alignment of 8, so the upload depends on its own pixel storage
             // settings.
             const MadeTexture made = makeTexture(image.data(), 5, 3, 3, s);
             EXPECT_EQ(made.error, 0u);
             EXPECT_EQ(made.width, 5);
             EXPECT_EQ(made.height, 3);
             glDeleteTextures(1, &made.name);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint texture = setApplicationState();
        // Read back from GL rather than written out by hand, since GL computes values such as the
        // raster position itself.
        State want = State::take();
        c.run();
        if (c.leavesLastColour) want.color = kLastColour;
        expectSame(State::take(), want);
        // Covers setup, the case and both snapshots; reading the error also clears it, so it is
        // not blamed on the next case.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        resetState(texture);
    }
}

}  // namespace
