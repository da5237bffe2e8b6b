// The OBJ reader and the order of the calls a mesh draws with, without GL.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Mesh.h"

namespace {

struct Parsed {
    Mesh mesh;
    std::string echoed;  // what reading wrote to standard output
    MeshReadResult result;
};

Parsed parse(const std::string& text) {
    Parsed p;
    std::istringstream in(text);
    testing::internal::CaptureStdout();
    p.result = p.mesh.read(in);
    p.echoed = testing::internal::GetCapturedStdout();
    return p;
}

// Records the renderer calls a mesh makes, one string per call.
struct Recorder {
    std::vector<std::string> calls;
    void glBegin(unsigned int mode) { calls.push_back("begin " + std::to_string(mode)); }
    void glEnd() { calls.push_back("end"); }
    void glNormal3f(float x, float y, float z) { calls.push_back("n " + str(x, y, z)); }
    void glTexCoord2f(float s, float t) { calls.push_back("t " + str(s, t)); }
    void glVertex4f(float x, float y, float z, float w) { calls.push_back("v " + str(x, y, z, w)); }

    template <class... F>
    static std::string str(F... v) {
        std::string s;
        ((s += (s.empty() ? "" : " ") + num(v)), ...);
        return s;
    }
    static std::string num(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
        return b;
    }
};

std::vector<std::string> drawCalls(const Mesh& mesh) {
    Recorder r;
    mesh.draw(r);
    return r.calls;
}

using Indices = std::vector<std::int32_t>;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kTriangle = "v 0 0 0\nv 2 0 0\nv 0 2 0\n";

// Within two units in the last place of 1: what a correctly scaled division
// and square root leave.
void expectUnit(const Point3& n, int index) {
    EXPECT_NEAR(std::hypot(n.x, n.y, n.z), 1.0, 2 * DBL_EPSILON) << "normal " << index;
}

struct ReadCase {
    const char* name;
    std::string text;
    std::function<void(const Parsed&)> check;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CorvaneMeshRead : public testing::TestWithParam<ReadCase> {};

TEST_P(CorvaneMeshRead, Reads) {
    const ReadCase& c = GetParam();
    c.check(parse(c.text));
}

const ReadCase kReadCases[] = {
    {"flat_face_normal_from_first_three_corners", kTriangle + "f 1 2 3\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.faces.size(), 1u);
         EXPECT_EQ(p.mesh.faces[0].vertexCount, 3);
         EXPECT_EQ(p.mesh.faces[0].firstIndex, 0);
         EXPECT_EQ(p.mesh.faces[0].normal, (Point3{0, 0, 1}));
         EXPECT_TRUE(p.mesh.useFaceNormals);
         EXPECT_EQ(p.mesh.faceMode, kPolygonMode);
         EXPECT_EQ(p.echoed, "");
     }},
    {"clockwise_face_normal_points_away", kTriangle + "f 1 3 2\n",
     [](const Parsed& p) { EXPECT_EQ(p.mesh.faces[0].normal, (Point3{0, 0, -1})); }},
    {"corner_normal_after_a_face_switches_whole_mesh", kTriangle + "f 1 2 3\nvn 0 0 1\nf 1//1 2//1 3//1\n",
     [](const Parsed& p) {
         EXPECT_FALSE(p.mesh.useFaceNormals);
         EXPECT_EQ(p.mesh.normalIndices, (Indices{-1, -1, -1, 0, 0, 0}));
     }},
    // A face of two corners would draw nothing: it is left out, and counted.
    {"two_corner_face_is_dropped", kTriangle + "f 1 2\n",
     [](const Parsed& p) {
         EXPECT_TRUE(p.mesh.faces.empty());
         EXPECT_TRUE(p.mesh.positionIndices.empty());
         EXPECT_EQ(p.result.droppedFaces, 1u);
     }},
    {"corner_forms", "f 7 7/3 7//5 7/3/5 7/3/5/9 +7/-/x\n" + repeat("v 1 2 3\n", 7),
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positionIndices, (Indices{6, 6, 6, 6, 6, 6}));
         EXPECT_EQ(p.mesh.texCoordIndices, (Indices{-1, 2, -1, 2, 2, -1}));
         EXPECT_EQ(p.mesh.normalIndices, (Indices{-1, -1, 4, 4, 4, -1}));
         // Named no existing position when it was read.
         EXPECT_EQ(p.mesh.faces[0].normal, (Point3{}));
     }},
    {"second_face_starts_after_first", kTriangle + "f 1 2 3\nf 3 2 1 1\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.faces.size(), 2u);
         EXPECT_EQ(p.mesh.faces[1].firstIndex, 3);
         EXPECT_EQ(p.mesh.faces[1].vertexCount, 4);
         EXPECT_EQ(p.mesh.positionIndices.size(), 7u);
         EXPECT_EQ(p.mesh.texCoordIndices.size(), 7u);
         EXPECT_EQ(p.mesh.normalIndices.size(), 7u);
     }},
    {"negative_and_out_of_range_indices_are_absent", kTriangle + "f -1 2 4 3 1\nf 0 1 2 3\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positionIndices, (Indices{-2, 1, 3, 2, 0, -1, 0, 1, 2}));
         EXPECT_EQ(p.mesh.faces[0].normal, (Point3{}));
         // The second face's first three corners are not all named either.
         EXPECT_EQ(p.mesh.faces[1].normal, (Point3{}));
         EXPECT_EQ(p.result.droppedFaces, 0u);
     }},
    {"huge_indices_saturate", kTriangle + "f 99999999999 -99999999999 2147483648/1/-2147483648 1 2 3\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positionIndices, (Indices{2147483646, INT32_MIN, 2147483646, 0, 1, 2}));
         EXPECT_EQ(p.mesh.normalIndices, (Indices{-1, -1, INT32_MIN, -1, -1, -1}));
     }},
    {"hash_comment_skipped_blank_hash_echoed", "# a comment\n #not a comment\nv 1 2 3 # trailing\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.echoed, " #not a comment\n");
         ASSERT_EQ(p.mesh.positions.size(), 1u);
         EXPECT_EQ(p.mesh.positions[0], (Point3{1, 2, 3}));
     }},
    {"unknown_keywords_echoed_group_smoothing_u_ignored",
     "mtllib scene.mtl\ng body\ns off\nu red\nusemtl red\nV 1 2 3\no thing\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.echoed, "mtllib scene.mtl\nusemtl red\nV 1 2 3\no thing\n");
         EXPECT_TRUE(p.mesh.positions.empty());
     }},
    {"blank_lines_and_whitespace_only_lines_skipped", "\n   \n\t\n\r\n",
     [](const Parsed& p) { EXPECT_EQ(p.echoed, ""); }},
    {"empty_file", "",
     [](const Parsed& p) {
         EXPECT_TRUE(p.mesh.faces.empty());
         EXPECT_EQ(p.mesh.boundsMin, (Point3{}));
         EXPECT_EQ(p.mesh.boundsMax, (Point3{}));
     }},
    {"last_line_without_line_feed", "v 1 2 3\nv 4 5 6",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.positions.size(), 2u);
         EXPECT_EQ(p.mesh.positions[1], (Point3{4, 5, 6}));
     }},
    {"crlf_line_endings", "v 1 2 3\r\nvt 0.5 1\r\nf 1/1 1/1 1/1\r\nhello\r\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positions.at(0), (Point3{1, 2, 3}));
         EXPECT_EQ(p.mesh.texCoords.at(0), (TexCoord2{0.5, 1}));
         EXPECT_EQ(p.mesh.texCoordIndices, (Indices{0, 0, 0}));
         EXPECT_EQ(p.echoed, "hello\n");  // the carriage return is not part of the line
     }},
    {"tabs_separate_tokens", "v\t1\t2 \t3\n",
     [](const Parsed& p) { EXPECT_EQ(p.mesh.positions.at(0), (Point3{1, 2, 3})); }},
    {"long_lines_read_whole",
     "v 1 2 3" + std::string(300, ' ') + "\nv 1." + std::string(250, '0') + "1 5 6\n" + "unknown " +
         std::string(240, 'x') + "\nf" + std::string(100, ' ') + repeat("1 2 3 ", 40) + "\nv 7 8 9\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.positions.size(), 3u);
         EXPECT_EQ(p.mesh.positions[1], (Point3{1, 5, 6}));
         EXPECT_EQ(p.mesh.positions[2], (Point3{7, 8, 9}));
         EXPECT_EQ(p.echoed, "unknown " + std::string(240, 'x') + "\n");
         ASSERT_EQ(p.mesh.faces.size(), 1u);
         EXPECT_EQ(p.mesh.faces[0].vertexCount, 120);
     }},
    // Echoed lines reach a terminal: control bytes (escape sequences, bell,
    // a carriage return inside the line, C1 controls) and bytes that are no
    // UTF-8 are shown as \xHH; UTF-8 text and tabs are kept.
    {"echoed_lines_escape_control_and_non_text_bytes",
     "o \x1b]0;title\x07 caf\xc3\xa9\tend\r\nusemtl a\rb \xff\xc3 \xc2\x9b" "1m \x7f\\\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.echoed, "o \\x1b]0;title\\x07 caf\xc3\xa9\tend\n"
                             "usemtl a\\x0db \\xff\\xc3 \\xc2\\x9b1m \\x7f\\\n");
     }},
    // Lines that are not understood are shown, but not without end: the first
    // twenty, each cut at 256 bytes, then one line that says so.
    {"echoes_stop_after_twenty_lines", repeat("o thing\n", 30) + "vertex " + std::string(300, 'x') + "\nv 1 2 3\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.echoed, repeat("o thing\n", 20) + "(further lines that are not understood are not shown)\n");
         EXPECT_EQ(p.mesh.positions.size(), 1u);
     }},
    {"long_echoed_line_is_cut", "vertex " + std::string(300, 'x') + "\n",
     [](const Parsed& p) { EXPECT_EQ(p.echoed, "vertex " + std::string(249, 'x') + "...\n"); }},
    {"missing_coordinates_read_as_zero", "v 1\nv\nvt 0.25\nvt\nvn 0 2\nvn\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positions, (std::vector<Point3>{{1, 0, 0}, {0, 0, 0}}));
         EXPECT_EQ(p.mesh.texCoords, (std::vector<TexCoord2>{{0.25, 0}, {0, 0}}));
         EXPECT_EQ(p.mesh.normals, (std::vector<Point3>{{0, 1, 0}, {0, 0, 0}}));
     }},
    {"extra_coordinates_ignored", "v 1 2 3 4\nvt 1 2 3\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.positions.at(0), (Point3{1, 2, 3}));
         EXPECT_EQ(p.mesh.texCoords.at(0), (TexCoord2{1, 2}));
     }},
    {"numbers_read_from_leading_characters", "v 1e2 -.5 +3abc\nv abc nan inf\nv 0x10 1e-400 -1e400\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.positions.size(), 3u);
         EXPECT_EQ(p.mesh.positions[0], (Point3{100, -0.5, 3}));
         EXPECT_EQ(p.mesh.positions[1], (Point3{0, 0, 0}));
         EXPECT_EQ(p.mesh.positions[2].x, 0);
         EXPECT_EQ(p.mesh.positions[2].y, 0);
         EXPECT_EQ(p.mesh.positions[2].z, -HUGE_VAL);
     }},
    {"normals_normalised_zero_stays_zero", "vn 3 4 0\nvn 0 0 0\nvn 0 0 -1e300\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.normals.size(), 3u);
         EXPECT_DOUBLE_EQ(p.mesh.normals[0].x, 0.6);
         EXPECT_DOUBLE_EQ(p.mesh.normals[0].y, 0.8);
         EXPECT_EQ(p.mesh.normals[1], (Point3{}));
         EXPECT_EQ(p.mesh.normals[2], (Point3{0, 0, -1}));
     }},
    // Every finite non-zero direction gives a unit normal, also when its
    // length would underflow or overflow; no direction (zero, infinite) stays zero.
    {"normals_of_subnormal_and_huge_vectors_are_unit",
     "vn 1e-310 2e-310 0\nvn 5e-324 1e-323 0\nvn 0 0 -5e-324\nvn 1.5e308 -1.5e308 1.5e308\nvn 1e999 0 0\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.normals.size(), 5u);
         for (int i = 0; i < 4; ++i) expectUnit(p.mesh.normals[i], i);
         // 1e-310 keeps about 44 bits, so the direction is only that close.
         EXPECT_NEAR(p.mesh.normals[0].x, 1 / std::sqrt(5.0), 1e-12);
         EXPECT_NEAR(p.mesh.normals[0].y, 2 / std::sqrt(5.0), 1e-12);
         EXPECT_NEAR(p.mesh.normals[1].x, 1 / std::sqrt(5.0), 1e-15);
         EXPECT_NEAR(p.mesh.normals[1].y, 2 / std::sqrt(5.0), 1e-15);
         EXPECT_EQ(p.mesh.normals[2], (Point3{0, 0, -1}));
         EXPECT_NEAR(p.mesh.normals[3].y, -1 / std::sqrt(3.0), 1e-15);
         EXPECT_EQ(p.mesh.normals[4], (Point3{}));  // an infinite component has no direction
     }},
    {"face_normals_of_subnormal_and_huge_faces_are_unit",
     "v 0 0 0\nv 1e-310 0 0\nv 0 1e-310 0\n"            // edge products underflow
     "v 0 0 0\nv 3e-320 1e-320 0\nv 1e-320 4e-320 0\n"  // a few bits per coordinate
     "v -1e308 0 0\nv 1e308 0 0\nv 0 1e308 0\n"         // edges overflow
     "v 0 0 0\nv 1e200 0 0\nv 0 0 1e200\n"              // the cross product overflows
     "v 1e999 0 0\nv 0 1 0\nv 0 0 1\n"                  // an infinite corner
     "f 1 2 3\nf 4 5 6\nf 7 8 9\nf 10 11 12\nf 13 14 15\n",
     [](const Parsed& p) {
         ASSERT_EQ(p.mesh.faces.size(), 5u);
         EXPECT_EQ(p.mesh.faces[0].normal, (Point3{0, 0, 1}));
         expectUnit(p.mesh.faces[1].normal, 1);
         EXPECT_GT(p.mesh.faces[1].normal.z, 0.999);
         EXPECT_EQ(p.mesh.faces[2].normal, (Point3{0, 0, 1}));
         EXPECT_EQ(p.mesh.faces[3].normal, (Point3{0, -1, 0}));
         EXPECT_EQ(p.mesh.faces[4].normal, (Point3{}));
     }},
    // A fuzzer's input: its box is wider than float, the scale is not.
    {"box_beyond_float_still_scaled", "v\n\nv e-4 1e39-1 1",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.boundsMax, (Point3{0, 1e39, 1}));
         EXPECT_EQ(meshScale(p.mesh.boundsMin, p.mesh.boundsMax), static_cast<float>(2 / 1e39));
     }},
    {"bounds_over_all_positions", "v 1 -2 3\nv -4 5 0.5\nv 0 0 9\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.boundsMin, (Point3{-4, -2, 0.5}));
         EXPECT_EQ(p.mesh.boundsMax, (Point3{1, 5, 9}));
     }},
    {"bounds_of_one_position_away_from_origin", "v 3 4 5\n",
     [](const Parsed& p) {
         EXPECT_EQ(p.mesh.boundsMin, (Point3{3, 4, 5}));
         EXPECT_EQ(p.mesh.boundsMax, (Point3{3, 4, 5}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CorvaneMeshRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(CorvaneMeshDraw, FlatFaceSendsItsNormalOnceBeforeTheFirstCorner) {
    Parsed p = parse(kTriangle + "vt 0.5 0.25\nf 1/1 2 3\n");
    EXPECT_EQ(drawCalls(p.mesh), (std::vector<std::string>{"begin 9", "n 0 0 1", "t 0.5 0.25", "v 0 0 0 1",
                                                           "v 2 0 0 1", "v 0 2 0 1", "end"}));
}

TEST(CorvaneMeshDraw, CornerNormalsReplaceFaceNormalsForEveryFace) {
    // The first face names no normals: no normal call at all, the previous one stays current.
    Parsed p = parse(kTriangle + "f 1 2 3\nvn 0 0 5\nvn 1 0 0\nf 1//1 2//2 3//7\n");
    EXPECT_EQ(drawCalls(p.mesh),
              (std::vector<std::string>{"begin 9", "v 0 0 0 1", "v 2 0 0 1", "v 0 2 0 1", "end", "begin 9", "n 0 0 1",
                                        "v 0 0 0 1", "n 1 0 0", "v 2 0 0 1", "v 0 2 0 1", "end"}));
}

TEST(CorvaneMeshDraw, CornersNamingNoPositionAreLeftOut) {
    Parsed p = parse(kTriangle + "f 1 -1 9 2 0 3\nf 1 2\n");
    EXPECT_EQ(drawCalls(p.mesh), (std::vector<std::string>{"begin 9", "n 0 0 0", "v 0 0 0 1", "v 2 0 0 1",
                                                           "v 0 2 0 1", "end"}));
    // A face of fewer corners is not read, but one made in memory is drawn
    // as it is: the renderer refuses it.
    p.mesh.faces.push_back({2, static_cast<std::int32_t>(p.mesh.positionIndices.size()), {}});
    for (std::int32_t k : {0, 1}) {
        p.mesh.positionIndices.push_back(k);
        p.mesh.texCoordIndices.push_back(-1);
        p.mesh.normalIndices.push_back(-1);
    }
    const std::vector<std::string> calls = drawCalls(p.mesh);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 6, calls.end()),
              (std::vector<std::string>{"begin 9", "n 0 0 0", "v 0 0 0 1", "v 2 0 0 1", "end"}));
}

TEST(CorvaneMeshDraw, ValuesAreNarrowedToFloat) {
    Parsed p = parse("v 0.1 1e300 -1e-300\nf 1 1 1\n");
    Recorder r;
    p.mesh.draw(r);
    EXPECT_EQ(r.calls.at(2), "v " + Recorder::str(0.1f, INFINITY, -0.0f, 1.0f));
}

// Drawn about the centre of its box: positions are moved in double before
// they are narrowed, so a mesh far from the origin keeps its detail; the
// origin 0 leaves every value as it was.
TEST(CorvaneMeshDraw, PositionsAreTakenRelativeToTheOrigin) {
    Parsed p = parse("v 1e6 -2.5 0.1\nv 1000002 -0.5 0.1\nv 1000000 -0.5 -0.0\nf 1 2 3\n");
    const Point3 centre = meshCentre(p.mesh.boundsMin, p.mesh.boundsMax);
    EXPECT_EQ(centre, (Point3{1000001, -1.5, 0.05}));
    Recorder r;
    p.mesh.draw(r, centre);
    const std::string normal = drawCalls(p.mesh).at(1);  // moving the mesh leaves its normal
    EXPECT_EQ(r.calls, (std::vector<std::string>{"begin 9", normal, "v -1 -1 " + Recorder::num(0.05f) + " 1",
                                                 "v 1 1 " + Recorder::num(0.05f) + " 1",
                                                 "v -1 1 " + Recorder::num(-0.05f) + " 1", "end"}));
    Recorder unmoved;
    p.mesh.draw(unmoved, Point3{});
    EXPECT_EQ(unmoved.calls, drawCalls(p.mesh));
}

TEST(CorvaneMeshDraw, CentreOfEveryBox) {
    const struct {
        const char* name;
        Point3 lo, hi, want;
    } cases[] = {
        {"centred", {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
        {"away_from_origin", {10, -20, 30}, {14, -10, 31}, {12, -15, 30.5}},
        {"empty_mesh", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // The sum of the corners would overflow; their halves do not.
        {"near_the_double_range", {DBL_MAX, 0, 0}, {DBL_MAX, 0, 0}, {DBL_MAX, 0, 0}},
        // A box with an infinite or undefined corner has no centre: not moved.
        {"infinite_corner", {-HUGE_VAL, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {"undefined_corner", {0, 0, 0}, {NAN, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meshCentre(c.lo, c.hi), c.want);
    }
}

// A stream that never ends: `unit` over and over.
class EndlessBuffer : public std::streambuf {
public:
    explicit EndlessBuffer(std::string unit) : unit_(repeat(unit, 4096 / static_cast<int>(unit.size()) + 1)) {
        setg(unit_.data(), unit_.data(), unit_.data() + unit_.size());
    }

protected:
    int_type underflow() override {
        setg(unit_.data(), unit_.data(), unit_.data() + unit_.size());
        return traits_type::to_int_type(unit_[0]);
    }

private:
    std::string unit_;
};

// Each limit stops an endless or overlarge stream where it is passed, keeps
// what was read before it, and says why and where.
TEST(CorvaneMeshLimits, ReadingStopsAtEachLimit) {
    const MeshLimits small{64, 1 << 20, 4096};
    const struct {
        const char* name;
        std::string unit;
        MeshProblem problem;
        std::string reason;
    } cases[] = {
        {"endless_comments", "# nothing\n", MeshProblem::FileTooLarge, "the file is larger than 1 MiB"},
        {"endless_vertices", "v 1 2 3\n", MeshProblem::MeshTooLarge,
         "its vertices and faces need more than 4 KiB (at line 512)"},
        {"endless_line", "v 1 2 3 ", MeshProblem::LineTooLong, "line 1 is longer than 64 bytes"},
        {"zero_byte_after_text", std::string("v 1 2 3\n\0", 9), MeshProblem::NotText, "not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessBuffer buffer(c.unit);
        std::istream in(&buffer);
        Mesh mesh;
        testing::internal::CaptureStdout();
        const MeshReadResult result = mesh.read(in, small);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(result.problem, c.problem);
        EXPECT_EQ(describe(result, small), c.reason);
        EXPECT_LE(mesh.meshBytes(), 4096u + 512 * sizeof(Point3));
    }
    // Within every limit: read to the end.
    std::istringstream in(kTriangle + "f 1 2 3\n");
    Mesh mesh;
    EXPECT_EQ(mesh.read(in, small).problem, MeshProblem::None);
    EXPECT_EQ(mesh.faces.size(), 1u);
}

// The lists, the flags and the bounds, byte for byte: -0 and 0, or two NaNs,
// are told apart.
template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSameMesh(const Mesh& got, const Mesh& want) {
    EXPECT_TRUE(sameBytes(got.positions, want.positions));
    EXPECT_TRUE(sameBytes(got.normals, want.normals));
    EXPECT_TRUE(sameBytes(got.texCoords, want.texCoords));
    EXPECT_TRUE(sameBytes(got.faces, want.faces));
    EXPECT_EQ(got.positionIndices, want.positionIndices);
    EXPECT_EQ(got.texCoordIndices, want.texCoordIndices);
    EXPECT_EQ(got.normalIndices, want.normalIndices);
    EXPECT_EQ(got.useFaceNormals, want.useFaceNormals);
    EXPECT_EQ(got.faceMode, want.faceMode);
    EXPECT_TRUE(sameBytes(std::vector<Point3>{got.boundsMin, got.boundsMax},
                          std::vector<Point3>{want.boundsMin, want.boundsMax}));
}

// The quick reading of common lines against the general one: each line it
// takes gives the mesh readLine gives, to the bit; each it declines leaves
// the mesh as it was. `quick` says which lines are common enough that it
// must take them.
TEST(CorvaneMeshCommonLines, ReadExactlyAsTheGeneralReader) {
    const struct {
        std::string line;
        bool quick;
    } cases[] = {
        {"v 0.5 -1 2", true},
        {"v 0.000000 1.000000 -0.000000", true},
        {"v\t1\t2 \t3  ", true},
        {"v 1 2 3\r", true},
        {"v +.5 5. -0", true},
        {"v 123456789012345 0.12345678901234 1", true},
        {"v 1234567890123456 0.1234567890123456 1e5", true},  // beyond 15 digits, an exponent
        {"v 1e400 -1e400 1e-400", true},
        {"v nan inf 0x1p3", true},
        {"v 3abc . -", true},
        {"v 1", true},
        {"v", false},
        {"v 1.5e-320 2e308 -4.9e-324", true},
        {"vn 3 4 0", true},
        {"vn 0 0 0", true},
        {"vn 1e-310 2e-310 0", true},
        {"vn 1e999 0 0", true},
        {"vt 0.25 0.75", true},
        {"vt 1", true},
        {"vt 1 2 3", true},
        {"f 1 2 3", true},
        {"f 1/1/1 2/2/2 3/3/3", true},
        {"f 1//1 2//2 3//3", true},
        {"f 1/1 2/2 3/3\r", true},
        {"f 1/ 2// 3/1/", true},
        {"f 3 2 1 1", true},
        {"f 000000001 2 3", true},
        {"f 999999999 1 2", true},
        {"f 1 2", true},
        {"f", false},
        {"f 1234567890 1 2", false},  // saturation is readFace's
        {"f -1 2 3", false},
        {"f +1 2 3", false},
        {"f 1 2 /3", false},
        {"f 7/3/5/9 1 2", false},
        {"f 1 2 3x", false},
        {"f 1/x 2 3", false},
        {"f 1\r2 3", false},
        {"vx 1 2 3", false},
        {"vertex 1 2 3", false},
        {" v 1 2 3", false},
        {"# v 1 2 3", false},
        {"fo 1 2 3", false},
        {"usemtl a", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        Mesh quick, general;
        for (Mesh* m : {&quick, &general}) {
            m->readLine("v 0 0 0");
            m->readLine("v 2 0 0");
            m->readLine("v 0 2 0");
        }
        const Mesh before = quick;
        testing::internal::CaptureStdout();
        const bool taken = quick.readCommonLine(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(taken, c.quick);
        if (taken) {
            testing::internal::CaptureStdout();
            general.readLine(c.line);
            testing::internal::GetCapturedStdout();
            expectSameMesh(quick, general);
        } else {
            expectSameMesh(quick, before);
        }
    }
}

// The general reader alone, line by line, as files were read before the
// quick path: what read must give for every file within the limits.
Parsed readLineByLine(const std::string& text) {
    Parsed p;
    testing::internal::CaptureStdout();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        p.mesh.readLine(std::string_view(text).substr(start, end - start));
    if (start < text.size()) p.mesh.readLine(std::string_view(text).substr(start));
    p.result.droppedFaces = p.mesh.dropFacesWithoutThreeCorners();
    p.mesh.computeBounds();
    p.echoed = testing::internal::GetCapturedStdout();
    return p;
}

// An OBJ text of every kind of line, number and corner, common and odd, from
// a fixed seed: the quick path and the general reader meet at every border
// between them.
std::string variedObj(int lineCount) {
    std::mt19937 random(25);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto digits = [&](std::size_t n) {
        std::string d;
        for (std::size_t i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
        return d;
    };
    const char* const odd[] = {"1e400", "-1e400", "1e-400", "nan", "-nan", "inf", "0x1p3", "+.5", "-0", "5.",
                               ".",     "-",      "3abc",   "1e",  "1e+",  ".e1", "00012.5000", "4.9e-324",
                               "2.2250738585072011e-308", "179769313486231570000000000000000000000000000000000"};
    auto number = [&]() -> std::string {
        switch (pick(6)) {
            case 0: return odd[pick(std::size(odd))];
            case 1: return (pick(2) ? "-" : "") + digits(1 + pick(20)) + "." + digits(pick(20));
            case 2: return digits(1 + pick(3)) + "." + digits(pick(6)) + (pick(2) ? "e" : "E") +
                           (pick(2) ? "-" : "+") + digits(1 + pick(3));
            default: return (pick(3) == 0 ? "-" : "") + digits(1 + pick(3)) + "." + digits(pick(9));
        }
    };
    int positions = 0;
    auto index = [&]() -> std::string {
        switch (pick(12)) {
            case 0: return std::to_string(static_cast<int>(pick(7)) - 3);
            case 1: return digits(10);
            case 2: return "+" + std::to_string(1 + pick(5));
            case 3: return std::to_string(positions + 1 + static_cast<int>(pick(3)));
            default: return std::to_string(1 + pick(static_cast<std::size_t>(positions) + 1));
        }
    };
    const char* const separators[] = {" ", " ", " ", "\t", "  ", " \t"};
    auto separator = [&] { return std::string(separators[pick(std::size(separators))]); };
    const char* const others[] = {"# a comment", "", "  ", "g body", "s 1", "u red", "usemtl red", "o thing",
                                  " v 1 2 3", "\tf 1 2 3", "vx 1", "f", "v", "vn", "vt", "ff 1 2 3"};
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        std::string line;
        const std::size_t kind = pick(20);
        if (kind < 6) {
            line = "v";
            for (std::size_t k = 0, n = pick(8) == 0 ? pick(5) : 3; k < n; ++k) line += separator() + number();
            ++positions;
        } else if (kind < 8) {
            line = "vn";
            for (std::size_t k = 0, n = pick(8) == 0 ? pick(5) : 3; k < n; ++k) line += separator() + number();
        } else if (kind < 10) {
            line = "vt";
            for (std::size_t k = 0, n = pick(8) == 0 ? pick(4) : 2; k < n; ++k) line += separator() + number();
        } else if (kind < 17) {
            line = "f";
            const char* const forms[] = {"%", "%/%", "%//%", "%/%/%", "%/", "%/%/", "%/%/%/%", "%x", "/%"};
            for (std::size_t k = 0, n = pick(6) == 0 ? pick(7) : 3 + pick(2); k < n; ++k) {
                line += separator();
                const std::string form = forms[pick(4) == 0 ? pick(std::size(forms)) : pick(4)];
                for (char f : form) line += f == '%' ? index() : std::string(1, f);
            }
        } else {
            line = others[pick(std::size(others))];
        }
        if (pick(10) == 0) line += separator();
        text += line + (pick(4) == 0 ? "\r\n" : "\n");
    }
    return text;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Parsed parseOnThreads(const std::string& text, int threads) {
    Parsed p;
    std::istringstream in(text);
    testing::internal::CaptureStdout();
    p.result = p.mesh.read(in, {}, threads);
    p.echoed = testing::internal::GetCapturedStdout();
    return p;
}

// Every file read whole, on one thread or several, gives the same mesh,
// echoes and count of dropped faces as the general reader line by line: the
// fuzzer's seed files, the program's sphere, the 100,000-face sphere, and
// generated texts of every kind of line, one of them beginning only after
// the reader's blocks have grown large enough to be shared out.
TEST(CorvaneMeshRead, SameMeshAsTheGeneralReaderLineByLine) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(MESH_CORPUS_DIR))
        files.emplace_back(entry.path().filename().string(), fileText(entry.path()));
    files.emplace_back("sphere.obj", fileText(std::filesystem::path(CORVANE_DATA_DIR) / "sphere.obj"));
    files.emplace_back("sphere_100k.obj", fileText(std::filesystem::path(CORVANE_DATA_DIR) / "sphere_100k.obj"));
    ASSERT_GT(files.back().second.size(), 1000000u) << "the 100,000-face sphere is missing";
    files.emplace_back("varied", variedObj(60000));
    files.emplace_back("varied_after_2_MB", repeat("v 1 2 3\n", 300000) + variedObj(20000));
    for (const auto& [name, text] : files) {
        const Parsed want = readLineByLine(text);
        for (const int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(name + " on " + std::to_string(threads) + " threads");
            const Parsed got = parseOnThreads(text, threads);
            EXPECT_EQ(got.result.problem, MeshProblem::None);
            expectSameMesh(got.mesh, want.mesh);
            EXPECT_EQ(got.echoed, want.echoed);
            EXPECT_EQ(got.result.droppedFaces, want.result.droppedFaces);
        }
    }
}

// A file refused after the reader's blocks have grown large enough to be
// shared out is refused at the same line, keeping the same mesh, on any
// number of threads: each limit, and a line too long in the middle of a
// large block.
TEST(CorvaneMeshLimits, RefusalsAreTheSameOnAnyNumberOfThreads) {
    const std::string vertices = repeat("v 1 2 3\nvt 0.5 0.25\nf 1/1 2/1 3/1\n", 100000);  // 3.2 MB
    const struct {
        const char* name;
        std::string text;
        MeshLimits limits;
        MeshProblem problem;
    } cases[] = {
        {"mesh_too_large", vertices, {1 << 20, 1 << 30, 2 << 20}, MeshProblem::MeshTooLarge},
        {"file_too_large", vertices, {1 << 20, 3 << 20, 256 << 20}, MeshProblem::FileTooLarge},
        {"line_too_long", vertices.substr(0, 2500000) + "o " + std::string(5000, 'x') + "\n" + vertices,
         {4096, 1 << 30, 256 << 20}, MeshProblem::LineTooLong},
        {"not_text", vertices.substr(0, 2500000) + std::string(1, '\0') + vertices, {}, MeshProblem::NotText},
    };
    for (const auto& c : cases) {
        Mesh one;
        std::istringstream oneIn(c.text);
        const MeshReadResult want = one.read(oneIn, c.limits, 1);
        EXPECT_EQ(want.problem, c.problem) << c.name;
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            Mesh many;
            std::istringstream in(c.text);
            const MeshReadResult got = many.read(in, c.limits, threads);
            EXPECT_EQ(got.problem, want.problem);
            EXPECT_EQ(got.line, want.line);
            expectSameMesh(many, one);
        }
    }
}

// A line of exactly the limit is read, one byte longer is refused, whether it
// ends with a line feed or ends the file, wherever it starts in the reader's
// blocks (the prefix moves it across the first block's end), and on one
// thread or two.
TEST(CorvaneMeshLimits, LineAtTheLimitIsReadOneByteLongerIsRefused) {
    struct Case {
        std::size_t limit;
        int prefixLines;
        std::size_t length;
        bool lastLine;
        int threads;
    };
    std::vector<Case> cases;
    for (const std::size_t limit : {std::size_t{64}, MeshLimits{}.longestLine})
        for (const int prefixLines : {0, 511})
            for (const std::size_t length : {limit, limit + 1})
                for (const bool lastLine : {false, true})
                    for (const int threads : {1, 2}) cases.push_back({limit, prefixLines, length, lastLine, threads});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", " << c.prefixLines << " lines before, length "
                                        << c.length << (c.lastLine ? ", last line" : "") << ", threads " << c.threads);
        // The line is a vertex padded with blanks: read, it adds a position.
        const std::string line = "v 1 2 3" + std::string(c.length - 7, ' ');
        std::istringstream in(repeat("v 0 0 0\n", c.prefixLines) + line + (c.lastLine ? "" : "\nv 4 5 6\n"));
        Mesh mesh;
        const MeshReadResult result =
            mesh.read(in, {c.limit, MeshLimits{}.largestFile, MeshLimits{}.largestMesh}, c.threads);
        const auto before = static_cast<std::size_t>(c.prefixLines);
        if (c.length <= c.limit) {
            EXPECT_EQ(result.problem, MeshProblem::None);
            EXPECT_EQ(mesh.positions.size(), before + (c.lastLine ? 1 : 2));
        } else {
            EXPECT_EQ(result.problem, MeshProblem::LineTooLong);
            EXPECT_EQ(result.line, before + 1);
            EXPECT_EQ(mesh.positions.size(), before);
        }
    }
}

// Faces that name fewer than three existing positions are left out when the
// file is read, with their corners; the others keep their order, and whether
// a position exists is settled at the end of the file.
TEST(CorvaneMeshRead, FacesWithoutThreeUsableCornersAreDropped) {
    const Parsed p = parse(kTriangle +
                           "f 1 2\n"        // two corners
                           "f 3 2 1\n"      // kept
                           "f 4 5 6\n"      // past the last position
                           "f 1 9 2 3\n"    // three of four corners usable: kept
                           "f\n"            // no corner
                           "f 1/1 -3 0\n"   // one usable corner
                           "f 1 2 4\n"      // its third position comes later: kept
                           "v 1 1 1\n");
    EXPECT_EQ(p.result.droppedFaces, 4u);
    ASSERT_EQ(p.mesh.faces.size(), 3u);
    EXPECT_EQ(p.mesh.faces[0].firstIndex, 0);
    EXPECT_EQ(p.mesh.faces[0].vertexCount, 3);
    EXPECT_EQ(p.mesh.faces[0].normal, (Point3{0, 0, -1}));
    EXPECT_EQ(p.mesh.faces[1].firstIndex, 3);
    EXPECT_EQ(p.mesh.faces[1].vertexCount, 4);
    EXPECT_EQ(p.mesh.faces[2].firstIndex, 7);
    EXPECT_EQ(p.mesh.faces[2].vertexCount, 3);
    // Its third corner named no position when it was read.
    EXPECT_EQ(p.mesh.faces[2].normal, (Point3{}));
    EXPECT_EQ(p.mesh.positionIndices, (Indices{2, 1, 0, 0, 8, 1, 2, 0, 1, 3}));
    EXPECT_EQ(p.mesh.texCoordIndices, Indices(10, -1));
    EXPECT_EQ(p.mesh.normalIndices, Indices(10, -1));
    EXPECT_EQ(p.echoed, "");
}

// Reading a file says in one line how many faces it left out; a file that
// leaves out none says nothing.
TEST(CorvaneMeshFile, DroppedFacesAreCountedInOneLine) {
    const auto path =
        std::filesystem::temp_directory_path() / ("corvane_mesh_dropped_" + std::to_string(::getpid()) + ".obj");
    const struct {
        const char* name;
        std::string text;
        std::string printed;
    } cases[] = {
        {"many", kTriangle + repeat("f 1 2\n", 200000) + "f 1 2 3\n",
         "Mesh " + path.string() + ": dropped 200000 faces with fewer than three usable corners.\n"},
        {"one", kTriangle + "f 1 2 3\nf 1 2 9\n",
         "Mesh " + path.string() + ": dropped 1 face with fewer than three usable corners.\n"},
        {"none", kTriangle + "f 1 2 3\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.text;
        Mesh mesh;
        testing::internal::CaptureStdout();
        const MeshFileResult result = mesh.readFile(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(mesh.faces.size(), 1u);
    }
    std::filesystem::remove(path);
}

TEST(CorvaneMeshFile, ReadsAFileWithoutFinalLineFeed) {
    auto path = std::filesystem::temp_directory_path() / ("corvane_mesh_test_" + std::to_string(::getpid()) + ".obj");
    {
        std::ofstream out(path, std::ios::binary);
        out << "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3";
    }
    Mesh mesh;
    const MeshFileResult result = mesh.readFile(path.c_str());
    std::filesystem::remove(path);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(mesh.faces.size(), 1u);
    EXPECT_EQ(mesh.faces[0].vertexCount, 3);
    EXPECT_EQ(mesh.boundsMax, (Point3{1, 1, 0}));
}

// A file the program cannot use is reported to the caller with the one line
// the program ends with; the reader itself prints nothing and reads no
// further than the refusal, keeping what it read before it.
struct UnusableFile {
    std::string path;
    std::string message;
    std::size_t positionsKept = 0;
};

void expectReported(const UnusableFile& c) {
    SCOPED_TRACE(c.path);
    Mesh mesh;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const MeshFileResult result = mesh.readFile(c.path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(mesh.positions.size(), c.positionsKept);
}

TEST(CorvaneMeshFile, MissingFileIsReportedWithTheProgramsLine) {
    expectReported({"no/such/sphere.obj", "Cannot open file: no/such/sphere.obj exiting."});
    // A path reaches the terminal with its control bytes escaped.
    expectReported({"no/such/\x1b[2J.obj", "Cannot open file: no/such/\\x1b[2J.obj exiting."});
}

TEST(CorvaneMeshFile, DirectoryCountsAsUnopenable) {
    const std::string dir = std::filesystem::temp_directory_path().string();
    expectReported({dir, "Cannot open file: " + dir + " exiting."});
}

// An endless file, a file that is not text and a line without end are each
// refused in one line naming the file.
TEST(CorvaneMeshFile, EndlessOrBinaryFilesAreRefusedInOneLine) {
    const auto temp = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    const std::string png = (temp / ("corvane_mesh_test_" + tag + ".png")).string();
    const std::string longLine = (temp / ("corvane_mesh_test_long_" + tag + ".obj")).string();
    {
        // The start of a PNG: its signature and header chunk hold zero bytes.
        const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0";
        std::ofstream(png, std::ios::binary).write(header, sizeof header - 1);
        std::ofstream(longLine, std::ios::binary) << "v 1 2 3\nv " << std::string(3 << 20, '1') << "\nv 4 5 6\n";
    }
    expectReported({"/dev/zero", "Cannot read mesh /dev/zero: not a text file; exiting."});
    expectReported({png, "Cannot read mesh " + png + ": not a text file; exiting."});
    expectReported({longLine, "Cannot read mesh " + longLine + ": line 2 is longer than 1 MiB; exiting.", 1});
    std::filesystem::remove(png);
    std::filesystem::remove(longLine);
}

struct ScaleCase {
    const char* name;
    Point3 lo, hi;
    float want;
};

// The scale is 2 / diagonal rounded once to float; where that leaves the
// float range it stops at the largest or the smallest positive float, so
// every finite box is scaled and nothing is scaled to zero or infinity.
TEST(CorvaneMeshScale, DiagonalBecomesTwoUnitsForEveryFiniteBox) {
    const double huge = DBL_MAX;
    const ScaleCase cases[] = {
        {"cube", {-1, -1, -1}, {1, 1, 1}, static_cast<float>(2 / std::sqrt(12.0))},
        {"along_x", {0, 0, 0}, {2, 0, 0}, 1.0f},
        {"centre_not_at_origin", {10, 20, 30}, {13, 24, 30}, 0.4f},
        {"empty_mesh", {0, 0, 0}, {0, 0, 0}, 1.0f},
        {"all_vertices_in_one_point", {5, 5, 5}, {5, 5, 5}, 1.0f},
        // Wider than the square root of the largest float: the square overflowed float.
        {"wider_than_2e19", {-1e20, 0, 0}, {1e20, 0, 0}, 1e-20f},
        {"wider_than_2e19_every_axis",
         {-1e20, -1e20, -1e20},
         {1e20, 1e20, 1e20},
         static_cast<float>(2 / (2e20 * std::sqrt(3.0)))},
        {"scale_a_subnormal_float", {0, 0, 0}, {3e38, 0, 0}, static_cast<float>(2 / 3e38)},
        {"corners_beyond_float", {-1e300, 0, 0}, {1e300, 0, 0}, FLT_TRUE_MIN},
        {"extent_beyond_double", {-huge, -huge, -huge}, {huge, huge, huge}, FLT_TRUE_MIN},
        // Narrower than the square root of the smallest float: the square underflowed.
        {"narrower_than_1e-19", {0, 0, 0}, {1e-30, 0, 0}, 2e30f},
        {"narrowest_with_a_float_scale", {0, 0, 0}, {1.2e-38, 0, 0}, static_cast<float>(2 / 1.2e-38)},
        {"scale_beyond_float", {0, 0, 0}, {1e-45, 0, 0}, FLT_MAX},
        {"subnormal_box", {0, 0, 0}, {5e-324, 5e-324, 0}, FLT_MAX},
        // A box with an infinite or undefined corner has no diagonal: unscaled.
        {"infinite_corner", {-HUGE_VAL, 0, 0}, {1, 1, 1}, 1.0f},
        {"undefined_corner", {0, 0, 0}, {NAN, 1, 1}, 1.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meshScale(c.lo, c.hi), c.want);
    }
}

}  // namespace
