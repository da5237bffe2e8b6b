// Image's GL side in a real context: the texture it makes and the matrix its
// transform multiplies on.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string>
#include <vector>

#include "Image.h"
#include "TextureFit.h"
#include "gl_window.h"

namespace {

// The suite shares one window and context, opened once, so GL state a test changes stays changed
// for the tests after it. A test that sets unusual state therefore puts it back before it ends.
class KelvaraImageGL : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // glewInit needs a current context, so it runs only when the window opened. Until a
        // glewInit has succeeded, the GLEW version flags read false and the assertion in SetUp
        // stops each test before its body.
        if (openGLWindow("kelvara_gl_test", 64, 64, GLUT_DOUBLE | GLUT_RGB)) glewInit();
    }
    void SetUp() override {
        ASSERT_TRUE(GLEW_VERSION_1_3) << "glMultTransposeMatrixf needs OpenGL 1.3";
        // glGetError returns and clears one recorded error per call, hence the loop. An error left
        // by an earlier test would otherwise be blamed on the next one that checks for
        // GL_NO_ERROR.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// 5 x 3: rows of 15 bytes, not a multiple of the default alignment of 4.
void fillOddImage(Image& image) {
    image.width = 5;
    image.height = 3;
    image.pixels = new unsigned char[5 * 3 * 3];
    // The values run from 1 to 44 * 5 + 1 = 221, so they fit a byte and no two are equal. A
    // shifted row or swapped channel therefore shows up in a comparison.
    for (int i = 0; i < 5 * 3 * 3; ++i) image.pixels[i] = static_cast<unsigned char>(i * 5 + 1);
}

TEST_F(KelvaraImageGL, TextureHoldsThePixelsAtTheImageSize) {
    Image image;
    fillOddImage(image);
    image.createTexture();
    ASSERT_NE(image.texture, 0u);
    // The image's texture must be bound here by hand, because createTexture puts back whatever
    // binding its caller had.
    glBindTexture(GL_TEXTURE_2D, image.texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    std::vector<unsigned char> back(5 * 3 * 3);
    // With the default pack alignment of 4, each 15-byte row would be padded to 16, and the third
    // row would end at byte 47 of a 45-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, std::vector<unsigned char>(image.pixels, image.pixels + back.size()));
    // A level that was never given an image reports a width of 0.
    GLint level1 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 0) << "no mipmaps";
    EXPECT_EQ(image.textureWidth, 5);
    EXPECT_EQ(image.textureHeight, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Longer than GL's largest texture on one side: that side is halved until it
// fits, the other keeps its pixels, and one line says so.
TEST_F(KelvaraImageGL, ImageLargerThanLargestTextureIsHalvedToFit) {
    GLint maxSide = 0;
    // The limit differs between GL implementations, so the sizes are built from it at run time.
    // Each case goes one pixel over, once in width and once in height.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GT(maxSide, 0);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{maxSide + 1, 2}, {3, maxSide + 1}}) {
        Image image;
        image.path = "long.ppm";
        image.width = w;
        image.height = h;
        // The cast comes first so that the whole product is computed in std::size_t and not in
        // int.
        image.pixels = new unsigned char[static_cast<std::size_t>(w) * h * 3];
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 3; ++i)
            image.pixels[i] = static_cast<unsigned char>(i * 7 % 251);
        // The expected copy comes from fitWithin with the same pixels and limit. What is compared
        // below is that createTexture uploads exactly this copy and reports its size.
        const PixelCopy want = fitWithin(image.pixels, w, h, 3, maxSide);
        ASSERT_TRUE(fitsWithin(want.width, want.height, maxSide));

        testing::internal::CaptureStdout();
        image.createTexture();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Image long.ppm is " + std::to_string(w) + " x " + std::to_string(h) +
                      ", larger than this GL's largest texture (" + std::to_string(maxSide) + "); drawn from a " +
                      std::to_string(want.width) + " x " + std::to_string(want.height) + " copy.\n");
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(image.textureWidth, want.width);
        EXPECT_EQ(image.textureHeight, want.height);
        glBindTexture(GL_TEXTURE_2D, image.texture);
        GLint tw = 0, th = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        EXPECT_EQ(tw, want.width);
        EXPECT_EQ(th, want.height);
        std::vector<unsigned char> back(want.pixels.size());
        // Rows of the 3-pixel-wide case are 9 bytes, which the default alignment would pad to 12,
        // past the end of the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
        EXPECT_TRUE(back == want.pixels) << "the texture holds the halved copy";
        // Only the texture shrinks. Width and height must stay as they were, since they give the
        // image its extent in the world.
        EXPECT_EQ(image.width, w) << "the image keeps its world size";
        EXPECT_EQ(image.height, h);
    }
}

// An upload GL refuses (here: an unpack buffer too small for the pixels) is
// reported in one line and the image draws nothing, rather than a block of
// the current colour.
TEST_F(KelvaraImageGL, FailedUploadIsReportedAndDrawsNothing) {
    if (!GLEW_VERSION_2_1) GTEST_SKIP() << "needs pixel unpack buffers";
    Image image;
    fillOddImage(image);
    image.path = "refused.ppm";
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // While an unpack buffer is bound, GL takes the pixel pointer of an upload as an offset into
    // that buffer. The buffer made here holds 4 bytes and the image needs 45, so GL answers with
    // GL_INVALID_OPERATION.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 4, nullptr, GL_STATIC_DRAW);
    // Both streams are captured, because the failure must go to stderr alone and leave stdout
    // empty.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    image.createTexture();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The buffer is unbound before anything else uploads, or later textures in this shared context
    // would also be read from it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Image refused.ppm could not be made a 5 x 3 texture (invalid operation); it is not drawn.\n");
    EXPECT_EQ(image.textureWidth, 0);
    // glGetError clears what it returns, so finding no error here means createTexture has already
    // consumed the one it reported.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the error was read";

    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so a drawn 5 x 3 image would cover x 0 to 5 and y 0 to 3. The pixel
    // read below, (2, 1), is its centre.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    // Red over a black background makes a wrongly drawn quad visible, since a quad without a
    // usable texture takes the current colour.
    glColor3f(1, 0, 0);
    image.draw();
    glDisable(GL_TEXTURE_2D);
    // The bytes start at 1, not 0, so a read that wrote nothing could not pass for black.
    unsigned char pixel[3] = {1, 1, 1};
    glReadBuffer(GL_BACK);
    glReadPixels(2, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<unsigned char>(pixel, pixel + 3), std::vector<unsigned char>(3, 0));
}

TEST_F(KelvaraImageGL, TextureFilteringAndWrapping) {
    Image image;
    fillOddImage(image);
    image.createTexture();
    glBindTexture(GL_TEXTURE_2D, image.texture);
    // The minifying filter matters most: GL's default one uses mipmaps, and a texture with level 0
    // alone would be incomplete under it and not be sampled.
    const std::array<std::pair<GLenum, GLint>, 4> expected = {{{GL_TEXTURE_WRAP_S, GL_CLAMP},
                                                               {GL_TEXTURE_WRAP_T, GL_CLAMP},
                                                               {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                               {GL_TEXTURE_MIN_FILTER, GL_NEAREST}}};
    for (const auto& [name, value] : expected) {
        GLint got = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &got);
        EXPECT_EQ(got, value) << "parameter 0x" << std::hex << name;
    }
}

TEST_F(KelvaraImageGL, TextureUploadRestoresCallersState) {
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    // 8 is a legal alignment that is neither the default 4 nor the 1 that tightly packed rows call
    // for, so a value left behind by the upload would be noticed. The non-zero binding serves the
    // same purpose.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    Image image;
    fillOddImage(image);
    image.createTexture();
    GLint alignment = 0, bound = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    // The default goes back for the tests that follow in the same context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// An image that failed to load still gets a texture name, without error.
TEST_F(KelvaraImageGL, EmptyImageGetsATextureName) {
    Image image;
    image.createTexture();
    EXPECT_NE(image.texture, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct Point {
    float x, y;
};

// The cases below fill these members by position, so their order must match the initialisers. The
// rotation is in degrees, positive turning x towards y: at 90, (100, 0) goes to (0, 100).
struct TransformCase {
    std::string name;
    float translateX, translateY, rotation, scaleX, scaleY, skew;
    std::vector<std::pair<Point, Point>> points;  // image point -> world point
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class KelvaraImageTransform : public KelvaraImageGL, public testing::WithParamInterface<TransformCase> {};

// Starting from the identity, the modelview matrix read back holds just what applyTransform
// multiplied on. The points are then mapped on the CPU, and nothing is drawn.
TEST_P(KelvaraImageTransform, MapsImagePointsToWorld) {
    const TransformCase& c = GetParam();
    Image image;
    image.translateX = c.translateX;
    image.translateY = c.translateY;
    image.rotation = c.rotation;
    image.scaleX = c.scaleX;
    image.scaleY = c.scaleY;
    image.skew = c.skew;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    image.applyTransform();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (const auto& [in, want] : c.points) {
        // GL returns the matrix by columns: m[0], m[1] are the image of x, m[4], m[5] that of y,
        // and m[12], m[13] the translation. In the order case these are (0, 3), (-2, 1.5) and (10,
        // 20), so (4, 2) gives x = -4 + 10 = 6 and y = 12 + 3 + 20 = 35.
        const float x = m[0] * in.x + m[4] * in.y + m[12];
        const float y = m[1] * in.x + m[5] * in.y + m[13];
        // The tolerance is needed because the cosine of 90 degrees does not come out as exactly 0
        // in floating point.
        EXPECT_NEAR(x, want.x, 1e-3) << "image point (" << in.x << ", " << in.y << ")";
        EXPECT_NEAR(y, want.y, 1e-3) << "image point (" << in.x << ", " << in.y << ")";
    }
    // The z axis is never touched.
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[14], 0.0f);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KelvaraImageTransform,
    testing::Values(
        TransformCase{"reset", 0, 0, 0, 1, 1, 0, {{{0, 0}, {0, 0}}, {{100, 50}, {100, 50}}}},
        // The top edge of a 100 x 100 image slides right, the bottom edge stays.
        TransformCase{"skew_shears_along_x",
                      0, 0, 0, 1, 1, 1,
                      {{{0, 0}, {0, 0}}, {{100, 0}, {100, 0}}, {{0, 100}, {100, 100}}, {{100, 100}, {200, 100}}}},
        // A 100 x 50 image turns about its origin corner: x from -50 to 0, y from 0 to 100.
        TransformCase{"rotation_turns_about_origin_corner",
                      0, 0, 90, 1, 1, 0,
                      {{{0, 0}, {0, 0}}, {{100, 0}, {0, 100}}, {{100, 50}, {-50, 100}}, {{0, 50}, {-50, 0}}}},
        // After a rotation the scale still stretches along world x and y.
        TransformCase{"scale_along_world_axes_after_rotation",
                      0, 0, 90, 2, 3, 0, {{{10, 0}, {0, 30}}, {{0, 10}, {-20, 0}}}},
        // Shear, then rotation, then scale, then translation:
        // (4, 2) -> (5, 2) -> (-2, 5) -> (-4, 15) -> (6, 35).
        TransformCase{"order_shear_rotate_scale_translate", 10, 20, 90, 2, 3, 0.5f, {{{4, 2}, {6, 35}}}},
        TransformCase{"translation_moves_origin_corner", 20, 40, 0, 1, 1, 0, {{{0, 0}, {20, 40}}, {{64, 64}, {84, 104}}}}),
    [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

}  // namespace
