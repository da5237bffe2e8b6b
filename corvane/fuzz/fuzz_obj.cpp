// libFuzzer target for the OBJ reader: the input is the whole file. Checks the
// mesh against the general reader's, line by line, and the invariants the
// drawing relies on, then draws into a sink that checks every value it is
// handed.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Mesh.h"

namespace {

struct CheckingSink {
    bool open = false;
    void glBegin(unsigned int mode) {
        if (open || mode != static_cast<unsigned int>(kPolygonMode)) __builtin_trap();
        open = true;
    }
    void glEnd() {
        if (!open) __builtin_trap();
        open = false;
    }
    void glNormal3f(float, float, float) {
        if (!open) __builtin_trap();
    }
    void glTexCoord2f(float, float) {
        if (!open) __builtin_trap();
    }
    // Drawn about the box's centre, no position without NaN becomes NaN.
    void glVertex4f(float x, float y, float z, float w) {
        if (!open || w != 1.0f || std::isnan(x) || std::isnan(y) || std::isnan(z)) __builtin_trap();
    }
};

// Unit within a few units in the last place, whatever the size of the vector
// the normal came from.
bool unitOrZero(const Point3& n) {
    if (n == Point3{}) return true;
    return std::fabs(std::hypot(n.x, n.y, n.z) - 1.0) <= 4 * DBL_EPSILON;
}

// The scale against 2 / diagonal in long double, whose range holds the square
// of every double: within float rounding, held at the float range's ends,
// and 1 for a box without a diagonal.
bool scaleAgrees(const Point3& lo, const Point3& hi, float s) {
    const long double dx = static_cast<long double>(hi.x) - lo.x;
    const long double dy = static_cast<long double>(hi.y) - lo.y;
    const long double dz = static_cast<long double>(hi.z) - lo.z;
    const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(d) || !(d > 0)) return s == 1.0f;
    const long double want = 2 / d;
    if (want > FLT_MAX) return s == FLT_MAX;
    if (want < FLT_TRUE_MIN) return s == FLT_TRUE_MIN;
    return std::fabs(s - want) <= std::max(want * 2 * FLT_EPSILON, static_cast<long double>(FLT_TRUE_MIN));
}

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unknown lines are echoed; keep the fuzzer's log readable.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Mesh mesh;
    const MeshReadResult result = mesh.read(in);
    // An input of a fuzzer's size reaches no size limit: it is refused as not
    // text exactly when it holds a zero byte, and read to its end otherwise.
    if (size <= MeshLimits{}.longestLine) {
        const bool hasZero = std::memchr(data, 0, size) != nullptr;
        if (result.problem != (hasZero ? MeshProblem::NotText : MeshProblem::None)) __builtin_trap();
    }

    // Read whole, the mesh is the general reader's, line by line, to the bit.
    if (result.problem == MeshProblem::None) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        Mesh general;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
            general.readLine(text.substr(start, end - start));
        if (start < text.size()) general.readLine(text.substr(start));
        if (general.dropFacesWithoutThreeCorners() != result.droppedFaces) __builtin_trap();
        general.computeBounds();
        if (!sameBytes(mesh.positions, general.positions) || !sameBytes(mesh.normals, general.normals) ||
            !sameBytes(mesh.texCoords, general.texCoords) || !sameBytes(mesh.faces, general.faces) ||
            mesh.positionIndices != general.positionIndices || mesh.texCoordIndices != general.texCoordIndices ||
            mesh.normalIndices != general.normalIndices || mesh.useFaceNormals != general.useFaceNormals)
            __builtin_trap();
    }

    const std::size_t corners = mesh.positionIndices.size();
    if (mesh.texCoordIndices.size() != corners || mesh.normalIndices.size() != corners) __builtin_trap();
    std::size_t next = 0;
    for (const Face& f : mesh.faces) {
        if (f.vertexCount < 0 || static_cast<std::size_t>(f.firstIndex) != next) __builtin_trap();
        next += static_cast<std::size_t>(f.vertexCount);
        if (!unitOrZero(f.normal)) __builtin_trap();
    }
    if (next != corners) __builtin_trap();
    for (const Point3& n : mesh.normals)
        if (!unitOrZero(n)) __builtin_trap();
    for (const Point3& p : mesh.positions)
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) __builtin_trap();
    if (mesh.boundsMin.x > mesh.boundsMax.x || mesh.boundsMin.y > mesh.boundsMax.y ||
        mesh.boundsMin.z > mesh.boundsMax.z)
        __builtin_trap();
    const float s = meshScale(mesh.boundsMin, mesh.boundsMax);
    if (!std::isfinite(s) || s <= 0) __builtin_trap();
    if (!scaleAgrees(mesh.boundsMin, mesh.boundsMax, s)) __builtin_trap();

    CheckingSink sink;
    mesh.draw(sink, meshCentre(mesh.boundsMin, mesh.boundsMax));
    if (sink.open) __builtin_trap();
    return 0;
}
