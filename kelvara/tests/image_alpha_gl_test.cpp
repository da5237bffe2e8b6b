// An image with alpha in a real context: its texture keeps the alpha, and
// drawing it blends over what is already in the frame, leaving GL's blend
// state as it found it.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Image.h"
#include "gl_window.h"

namespace {

constexpr int kSize = 16;

class KelvaraImageAlpha : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (openGLWindow("kelvara_alpha_gl_test", kSize, kSize, GLUT_DOUBLE | GLUT_RGB)) glewInit();
    }
    void SetUp() override {
        while (glGetError() != GL_NO_ERROR) {
        }
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, kSize, 0, kSize);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }

    // Fills the frame with `below`, then draws the image over all of it as the
    // viewer does (texture colour replaces the vertex colour) and reads the
    // centre pixel back.
    static std::vector<int> drawOver(const Image& image, const std::vector<int>& below) {
        glClearColor(below[0] / 255.0f, below[1] / 255.0f, below[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glPushMatrix();
        glScalef(static_cast<float>(kSize) / image.width, static_cast<float>(kSize) / image.height, 1.0f);
        image.draw();
        glPopMatrix();
        glDisable(GL_TEXTURE_2D);
        unsigned char rgb[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
};

// A 4 x 4 image of one pixel value, RGB or RGBA. Its centre is clear of the
// edges, where GL_CLAMP mixes in the border colour.
void uniform(Image& image, const std::vector<unsigned char>& pixel) {
    image.width = 4;
    image.height = 4;
    image.channels = static_cast<int>(pixel.size());
    image.pixels = new unsigned char[16 * pixel.size()];
    for (std::size_t i = 0; i < 16 * pixel.size(); ++i) image.pixels[i] = pixel[i % pixel.size()];
}

TEST_F(KelvaraImageAlpha, TextureKeepsTheAlpha) {
    Image image;
    uniform(image, {40, 0, 20, 128});
    image.createTexture();
    glBindTexture(GL_TEXTURE_2D, image.texture);
    std::vector<unsigned char> back(16 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, std::vector<unsigned char>(image.pixels, image.pixels + back.size()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct BlendCase {
    const char* name;
    std::vector<unsigned char> pixel;  // premultiplied when it has alpha
    std::vector<int> below, want;
};

TEST_F(KelvaraImageAlpha, DrawingBlendsOverWhatIsBelow) {
    const BlendCase cases[] = {
        // Half-transparent green, premultiplied: 100 of green plus half of the red below.
        {"half_over_red", {0, 100, 0, 128}, {200, 0, 0}, {100, 100, 0}},
        {"transparent_shows_below", {0, 0, 0, 0}, {30, 60, 90}, {30, 60, 90}},
        {"opaque_covers", {10, 20, 30, 255}, {200, 200, 200}, {10, 20, 30}},
        // RGB images are opaque, whatever the current colour's alpha.
        {"rgb_covers", {10, 20, 30}, {200, 200, 200}, {10, 20, 30}},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        uniform(image, c.pixel);
        image.createTexture();
        glColor4f(1, 1, 1, 0);
        const std::vector<int> got = drawOver(image, c.below);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1) << "channel " << k;
    }
}

// An image longer than GL's largest texture is halved with its alpha: four
// bytes a pixel, premultiplied colours averaged with their alphas.
TEST_F(KelvaraImageAlpha, WideImageIsHalvedWithItsAlpha) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    Image image;
    image.width = maxSide + 2;
    image.height = 1;
    image.channels = 4;
    image.pixels = new unsigned char[4 * image.width];
    for (int x = 0; x < image.width; ++x) {
        const unsigned char pixel[4] = {0, 100, 0, 128};  // half-transparent green, premultiplied
        for (int c = 0; c < 4; ++c) image.pixels[4 * x + c] = pixel[c];
    }
    testing::internal::CaptureStdout();
    image.createTexture();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.textureWidth, maxSide / 2 + 1);
    const std::vector<int> got = drawOver(image, {200, 0, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], (std::vector<int>{100, 100, 0}[k]), 1) << "channel " << k;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KelvaraImageAlpha, DrawingLeavesTheBlendStateAsItWas) {
    Image image;
    uniform(image, {0, 100, 0, 128});
    image.createTexture();
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawOver(image, {0, 0, 0});
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
    glBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
