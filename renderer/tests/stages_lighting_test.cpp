// Lighting stage: colours from light 0 and the front material of the
// demonstration program, for directional and positional lights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Sorvex.h"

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
        sorvex.lightingStageOn = true;
        sorvex.light0Enabled = 1;
        set4(sorvex.lightAmbient, 0.1f, 0.1f, 0.1f, 1);
        set4(sorvex.lightDiffuse, 1, 1, 1, 1);
        set4(sorvex.lightSpecular, 1, 1, 1, 1);
        set4(sorvex.materialAmbient, 0.4f, 0.8f, 0.2f, 1);
        set4(sorvex.materialDiffuse, 0.4f, 0.8f, 0.2f, 1);
        set4(sorvex.materialSpecular, 0.4f, 0.4f, 0.4f, 1);
        sorvex.materialShininess = 32;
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

    Sorvex sorvex;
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
        set4(sorvex.lightPosition, c.light[0], c.light[1], c.light[2], c.light[3]);
        sorvex.materialShininess = c.shininess;
        VertexList polygon{vertex(c.position[0], c.position[1], c.position[2], c.normal[0], c.normal[1], c.normal[2])};
        ASSERT_TRUE(sorvex.lightVertices(polygon));
        ASSERT_EQ(polygon.size(), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], c.expected[i], 2e-6) << "component " << i;
        // Position and normal are read only.
        EXPECT_EQ(polygon[0].position[2], c.position[2]);
        EXPECT_EQ(polygon[0].normal[2], c.normal[2]);
    }
}

TEST_F(StagesLighting, EachVertexLitFromItsOwnPositionAndNormal) {
    set4(sorvex.lightPosition, 0, 0, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 1), vertex(1, 0, -5, 0, 0, -1), vertex(0, 1, -5, 0, 0, 1)};
    ASSERT_TRUE(sorvex.lightVertices(polygon));
    EXPECT_NEAR(polygon[0].color[1], 1.28, 2e-6);
    EXPECT_NEAR(polygon[1].color[1], 0.08, 2e-6);  // facing away: ambient
    // Off-axis eye: lit diffusely in full, highlight reduced but present.
    EXPECT_GT(polygon[2].color[1], 0.88);
    EXPECT_LT(polygon[2].color[1], 1.28);
}

TEST_F(StagesLighting, ZeroNormalGetsAmbientWithoutNaN) {
    set4(sorvex.lightPosition, 1, 1, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 0)};
    ASSERT_TRUE(sorvex.lightVertices(polygon));
    const float expected[4] = {0.04f, 0.08f, 0.02f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(polygon[0].color[i], expected[i], 1e-6);
}

TEST_F(StagesLighting, LightZeroDisabledKeepsRecordedColours) {
    sorvex.light0Enabled = 0;
    set4(sorvex.lightPosition, 0, 0, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 1), vertex(1, 0, -5, 0, 0, 1)};
    ASSERT_TRUE(sorvex.lightVertices(polygon));
    for (const Vertex& v : polygon) {
        EXPECT_EQ(v.color[0], 0.25f);
        EXPECT_EQ(v.color[3], 0.5f);
    }
}

TEST_F(StagesLighting, StageOffDeclinesAndChangesNothing) {
    sorvex.lightingStageOn = false;
    set4(sorvex.lightPosition, 0, 0, 1, 0);
    VertexList polygon{vertex(0, 0, -5, 0, 0, 1)};
    EXPECT_FALSE(sorvex.lightVertices(polygon));
    EXPECT_EQ(polygon[0].color[0], 0.25f);
    EXPECT_EQ(polygon[0].color[2], 0.75f);
}

}  // namespace
