// Lighting stage: colours from light 0 and the front material of the
// demonstration program, for directional and positional lights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Stages.h"

namespace {

void set4(float* dst, float a, float b, float c, float d) {
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
    dst[3] = d;
}

// Light 0 and the material the demonstration program sets.
class StagesLighting : public ::testing::Test {
protected:
    void SetUp() override {
        in.light0Enabled = true;
        set4(in.lightAmbient, 0.1f, 0.1f, 0.1f, 1);
        set4(in.lightDiffuse, 1, 1, 1, 1);
        set4(in.lightSpecular, 1, 1, 1, 1);
        set4(in.materialAmbient, 0.4f, 0.8f, 0.2f, 1);
        set4(in.materialDiffuse, 0.4f, 0.8f, 0.2f, 1);
        set4(in.materialSpecular, 0.4f, 0.4f, 0.4f, 1);
        in.materialShininess = 32;
    }

    static Vertex vertex(float x, float y, float z, float nx, float ny, float nz) {
        Vertex v;
        set4(v.position, x, y, z, 1);
        set4(v.color, 0.25f, 0.5f, 0.75f, 0.5f);  // recorded colour: must be replaced
        v.normal[0] = nx;
        v.normal[1] = ny;
        v.normal[2] = nz;
        return v;
    }

    LightingInputs in;
};

// ambient + diffuse * kd + specular * ks with the demonstration's products.
std::vector<double> demoColour(double kd, double ks) {
    const double ambient[4] = {0.04, 0.08, 0.02, 1}, diffuse[4] = {0.4, 0.8, 0.2, 1};
    std::vector<double> c(4);
    for (int i = 0; i < 4; ++i) c[i] = ambient[i] + diffuse[i] * kd + (i < 3 ? 0.4 : 1.0) * ks;
    return c;
}

struct LightCase {
    std::string name;
    float light[4];
    float position[3];
    float normal[3];
    float shininess;
    std::vector<double> expected;
};

TEST_F(StagesLighting, ColoursForLightAndMaterialCases) {
    const float r3 = 1.0f / std::sqrt(3.0f);
    const double h = 1.0 / std::sqrt(2.0);
    // Vertex (10, 0, -5) under the light from (-1, 0, 1): d = 1/sqrt2,
    // R = (h, 0, h) and V = (-10, 0, 5)/sqrt125, so c = -h * 5/sqrt125 < 0.
    const LightCase cases[] = {
        {"head_on_directional", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 32, {0.84, 1.28, 0.62, 3.0}},
        {"normal_at_light_off_axis_eye", {1, 1, 1, 0}, {0, 0, -5}, {r3, r3, r3}, 32,
         demoColour(1.0, std::pow(1.0 / std::sqrt(3.0), 32))},
        {"facing_away_gets_ambient_only", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, -1}, 32, {0.04, 0.08, 0.02, 1}},
        {"reflection_about_normal", {-1, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 2, demoColour(h, h * h)},
        // A cosine that is not positive gives no highlight whatever the
        // shininess. These cases once pinned pow(c, shininess) as it comes:
        // an even power of a negative c (here c^2 = 0.1) lit the side facing
        // away, and shininess 0 lit every vertex in full.
        {"even_shininess_negative_c_no_highlight", {-1, 0, 1, 0}, {10, 0, -5}, {0, 0, 1}, 2, demoColour(h, 0)},
        // The eye straight along -R: c = -1, and (-1)^32 would be a full highlight.
        {"demo_shininess_c_minus_one_no_highlight", {-1, 0, 1, 0}, {5, 0, 5}, {0, 0, 1}, 32, demoColour(h, 0)},
        {"odd_shininess_negative_c_no_highlight", {-1, 0, 1, 0}, {10, 0, -5}, {0, 0, 1}, 3, demoColour(h, 0)},
        {"fractional_shininess_negative_c_no_highlight", {-1, 0, 1, 0}, {10, 0, -5}, {0, 0, 1}, 2.5f, demoColour(h, 0)},
        {"shininess_zero_facing_away_no_highlight", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, -1}, 0, demoColour(0, 0)},
        {"shininess_zero_positive_c_full_highlight", {-1, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 0, demoColour(h, 1)},
        {"vertex_at_eye_zero_view_vector", {0, 0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 32, demoColour(1, 0)},
        // Positional light: L = light - P over four components, with no
        // division by the light's w: (0, 0, 5, 1)/sqrt26, so d = 5/sqrt26 and
        // R = (0, 0, 5, -1)/sqrt26, c = 5/sqrt26.
        {"positional_light_four_component", {0, 0, 0, 2}, {0, 0, -5}, {0, 0, 1}, 1,
         demoColour(5 / std::sqrt(26.0), 5 / std::sqrt(26.0))},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        set4(in.lightPosition, c.light[0], c.light[1], c.light[2], c.light[3]);
        in.materialShininess = c.shininess;
        VertexList polygon{vertex(c.position[0], c.position[1], c.position[2], c.normal[0], c.normal[1], c.normal[2])};
        stage::light(in, polygon);
        ASSERT_EQ(polygon.size(), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], c.expected[i], 2e-6) << "component " << i;
        // Position and normal are read only.
        EXPECT_EQ(polygon[0].position[2], c.position[2]);
        EXPECT_EQ(polygon[0].normal[2], c.normal[2]);
    }
}

TEST_F(StagesLighting, EachVertexLitFromItsOwnPositionAndNormal) {
    set4(in.lightPosition, 0, 0, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 1), vertex(1, 0, -5, 0, 0, -1), vertex(0, 1, -5, 0, 0, 1)};
    stage::light(in, polygon);
    EXPECT_NEAR(polygon[0].color[1], 1.28, 2e-6);
    EXPECT_NEAR(polygon[1].color[1], 0.08, 2e-6);  // facing away: ambient
    // Off-axis eye: lit diffusely in full, highlight reduced but present.
    EXPECT_GT(polygon[2].color[1], 0.88);
    EXPECT_LT(polygon[2].color[1], 1.28);
}

TEST_F(StagesLighting, ZeroNormalGetsAmbientWithoutNaN) {
    set4(in.lightPosition, 1, 1, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 0)};
    stage::light(in, polygon);
    const float expected[4] = {0.04f, 0.08f, 0.02f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], expected[i], 1e-6);
}

TEST_F(StagesLighting, LightZeroDisabledKeepsRecordedColours) {
    in.light0Enabled = false;
    set4(in.lightPosition, 0, 0, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 1), vertex(1, 0, -5, 0, 0, 1)};
    stage::light(in, polygon);
    for (const Vertex& v : polygon) {
        EXPECT_EQ(v.color[0], 0.25f);
        EXPECT_EQ(v.color[3], 0.5f);
    }
}

// OpenGL's rules: GL 1.x's lighting equation, checked against values worked
// out by hand from it. cos(pi/8) is the cosine between the normal (0, 0, 1)
// and the half vector of the light (1, 0, 1)/sqrt2 and the infinite viewer's
// (0, 0, 1).
struct GLLightCase {
    std::string name;
    float light[4];
    float position[3];
    float normal[3];
    float shininess;
    bool localViewer;
    std::vector<double> expected;  // r, g, b, a after clamping
};

// ambient + diffuse * kd + specular * ks with the demonstration's products,
// clamped to [0, 1] as GL does; alpha is the material's diffuse alpha.
std::vector<double> glColour(double kd, double ks, const double base[3] = nullptr) {
    const double ambient[3] = {0.04, 0.08, 0.02}, diffuse[3] = {0.4, 0.8, 0.2};
    std::vector<double> c(4);
    for (int i = 0; i < 3; ++i) {
        const double v = (base ? base[i] : 0.0) + ambient[i] + diffuse[i] * kd + 0.4 * ks;
        c[i] = v < 0 ? 0 : (v > 1 ? 1 : v);
    }
    c[3] = 1;
    return c;
}

TEST_F(StagesLighting, OpenGLRulesFollowGLsEquation) {
    const double h = 1.0 / std::sqrt(2.0);
    const double cos8 = std::cos(std::acos(-1.0) / 8);
    const GLLightCase cases[] = {
        // Green would be 1.28: clamped, and alpha is not the sum 3.0 but the
        // diffuse alpha.
        {"head_on_clamped", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 32, false, {0.84, 1, 0.62, 1}},
        {"blinn_infinite_viewer", {1, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 32, false, glColour(h, std::pow(cos8, 32))},
        // The vertex off the axis: its direction to the eye, (-1, 0, 1)/sqrt2,
        // and the light's add up to the normal, so the highlight is full;
        // the infinite viewer at the same vertex sees the smaller one above.
        {"blinn_local_viewer", {1, 0, 1, 0}, {5, 0, -5}, {0, 0, 1}, 32, true, glColour(h, 1)},
        {"blinn_infinite_viewer_off_axis", {1, 0, 1, 0}, {5, 0, -5}, {0, 0, 1}, 32, false,
         glColour(h, std::pow(cos8, 32))},
        // Phong would give a highlight of (1/sqrt2)^4 here (R.V = cos 45);
        // Blinn's N.H is cos 22.5 degrees.
        {"blinn_not_phong", {1, 0, 1, 0}, {0, 0, -5}, {0, 0, 1}, 4, true, glColour(h, std::pow(cos8, 4))},
        // A light just behind the surface: N.H is positive, but N.L is not,
        // so there is no highlight (and no diffuse term).
        {"light_behind_no_highlight", {1, 0, -0.2f, 0}, {0, 0, -5}, {0, 0, 1}, 1, false, glColour(0, 0)},
        {"grazing_light_no_highlight", {1, 0, 0, 0}, {0, 0, -5}, {0, 0, 1}, 1, false, glColour(0, 0)},
        // A positional light's coordinates are divided by its w: (2, 0, 0, 2)
        // stands at (1, 0, 0), at 45 degrees from the vertex (0, 0, -1).
        {"positional_light_divided_by_w", {2, 0, 0, 2}, {0, 0, -1}, {0, 0, 1}, 8, false,
         glColour(h, std::pow(cos8, 8))},
        {"zero_normal_ambient_only", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, 0}, 32, false, glColour(0, 0)},
        // At the eye a local viewer has no direction; the half vector is the
        // light's own.
        {"vertex_at_eye_local_viewer", {0, 0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 32, true, {0.84, 1, 0.62, 1}},
    };
    in.rules.openGL = true;
    for (const GLLightCase& c : cases) {
        SCOPED_TRACE(c.name);
        set4(in.lightPosition, c.light[0], c.light[1], c.light[2], c.light[3]);
        in.materialShininess = c.shininess;
        in.localViewer = c.localViewer;
        VertexList polygon{vertex(c.position[0], c.position[1], c.position[2], c.normal[0], c.normal[1], c.normal[2])};
        stage::light(in, polygon);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], c.expected[i], 2e-6) << "component " << i;
    }
}

// Emission and the light model's ambient add to every vertex, lit or not, and
// with light 0 off they are all there is; the sum is clamped at both ends.
TEST_F(StagesLighting, OpenGLRulesAddEmissionAndModelAmbientAndClamp) {
    in.rules.openGL = true;
    set4(in.lightPosition, 0, 0, 1, 0);
    set4(in.lightModelAmbient, 0.2f, 0.2f, 0.2f, 1);
    set4(in.materialEmission, 0.1f, 0, -0.5f, 0.5f);
    set4(in.materialDiffuse, 0.4f, 0.8f, 0.2f, 0.5f);

    struct Case {
        const char* name;
        bool light0;
        float normalZ;
        double expected[4];
    };
    // Facing away: emission + model ambient * 0.4, 0.8, 0.2 + light ambient
    // products; blue goes below 0 and is clamped. Alpha is the diffuse
    // alpha, never the emission's.
    const Case cases[] = {
        {"facing_away", true, -1, {0.1 + 0.08 + 0.04, 0.16 + 0.08, 0, 0.5}},
        {"light_off", false, 1, {0.1 + 0.08, 0.16, 0, 0.5}},
        {"head_on", true, 1, {1, 1, -0.5 + 0.04 + 0.02 + 0.2 + 0.4, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.light0Enabled = c.light0;
        VertexList polygon{vertex(0, 0, -5, 0, 0, c.normalZ)};
        stage::light(in, polygon);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], c.expected[i], 2e-6) << "component " << i;
    }
}

// The designed rules take no notice of what only OpenGL's read: the same
// vertices come out bit for bit with emission, model ambient and a local
// viewer set as without them.
TEST_F(StagesLighting, DesignedRulesIgnoreWhatOnlyOpenGLsRead) {
    set4(in.lightPosition, 0, 0, 1, 0);
    const VertexList start{vertex(0, 0, -5, 0, 0, 1), vertex(3, 1, -4, 0.6f, 0, 0.8f), vertex(0, 0, -5, 0, 0, -1)};
    VertexList plain = start;
    stage::light(in, plain);
    set4(in.lightModelAmbient, 0.2f, 0.2f, 0.2f, 1);
    set4(in.materialEmission, 0.3f, 0.3f, 0.3f, 1);
    in.localViewer = !in.localViewer;
    in.rules.subpixelBits = 4;
    VertexList withModel = start;
    stage::light(in, withModel);
    ASSERT_EQ(plain.size(), withModel.size());
    for (size_t v = 0; v < plain.size(); ++v)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(plain[v].color[i], withModel[v].color[i]) << v << " " << i;
    EXPECT_GT(plain[0].color[1], 1.0f) << "designed rules do not clamp";
}

// A NaN normal lights to a finite colour: the rasterizer never interpolates a NaN.
TEST_F(StagesLighting, OpenGLRulesNeverLeaveANaN) {
    in.rules.openGL = true;
    in.localViewer = true;
    set4(in.lightPosition, 0, 0, 0, 1);
    const float nan = std::nanf("");
    VertexList polygon{vertex(0, 0, 0, nan, 0, 1), vertex(nan, 0, -1, 0, 0, 1)};
    stage::light(in, polygon);
    for (const Vertex& v : polygon)
        for (float c : v.color) {
            EXPECT_FALSE(std::isnan(c));
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
}

}  // namespace
