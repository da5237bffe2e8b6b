#include "Mesh.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits at blanks, tabs and line feeds; calls f for each token until f
// returns false.
template <class F>
void forEachToken(std::string_view line, F f) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i])) ++i;
        if (i > start && !f(line.substr(start, i - start))) return;
    }
}

// The longest leading decimal number of the token, 0 when there is none, as
// atof would read it but without its hexadecimal, "inf" and "nan" forms, which
// are no decimal numbers.
double parseNumber(std::string_view token) {
    bool negative = false;
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::string_view rest = token.substr(i);
    bool startsNumber = (!rest.empty() && isDigit(rest[0])) || (rest.size() > 1 && rest[0] == '.' && isDigit(rest[1]));
    if (!startsNumber) return 0.0;
    double value = 0.0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; strtod gives the infinity or the
        // underflowed value the C conversion would.
        std::string digits(rest.data(), end);
        value = std::strtod(digits.c_str(), nullptr);
    }
    return negative ? -value : value;
}

// Optional sign, then digits; 0 when the field does not start that way.
// Saturates at the int range instead of overflowing.
std::int32_t parseIndex(std::string_view field) {
    bool negative = false;
    std::size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && isDigit(field[i]); ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<std::int32_t>(value);
}

// Field value to 0-based index; saturates so that INT_MIN stays absent.
std::int32_t toIndex(std::int32_t field) { return field == INT_MIN ? INT_MIN : field - 1; }

// Unit length, or zero when the vector has no usable direction (zero, or so
// large that its length overflows).
Point3 normalized(Point3 p) {
    double length = std::hypot(p.x, p.y, p.z);
    if (length > 0 && std::isfinite(length)) return {p.x / length, p.y / length, p.z / length};
    return {};
}

}  // namespace

Mesh::Mesh(const char* path) {
    std::ifstream in(path);
    if (in) read(in);
    // A path that opens but cannot be read (a directory) is as unusable as a
    // missing one.
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "Cannot open file: %s exiting.\n", path);
        std::exit(-1);
    }
}

void Mesh::read(std::istream& in) {
    // Lines are read whole, whatever their length.
    std::string line;
    while (std::getline(in, line)) readLine(line);
    computeBounds();
}

void Mesh::readLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') return;

    std::string_view keyword;
    std::string_view rest;
    forEachToken(line, [&](std::string_view token) {
        keyword = token;
        rest = line.substr(static_cast<std::size_t>(token.data() + token.size() - line.data()));
        return false;
    });
    if (keyword.empty()) return;

    // Up to `count` numbers after the keyword; missing ones read as 0.
    auto numbers = [&](double* out, int count) {
        int n = 0;
        forEachToken(rest, [&](std::string_view token) {
            out[n++] = parseNumber(token);
            return n < count;
        });
    };

    if (keyword == "v") {
        double c[3] = {0, 0, 0};
        numbers(c, 3);
        positions.push_back({c[0], c[1], c[2]});
    } else if (keyword == "vn") {
        double c[3] = {0, 0, 0};
        numbers(c, 3);
        normals.push_back(normalized({c[0], c[1], c[2]}));
    } else if (keyword == "vt") {
        double c[2] = {0, 0};
        numbers(c, 2);
        texCoords.push_back({c[0], c[1]});
    } else if (keyword == "f") {
        readFace(rest);
    } else if (keyword == "g" || keyword == "s" || keyword == "u") {
        // Groups, smoothing groups and materials do not change what is drawn.
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

void Mesh::readFace(std::string_view rest) {
    Face face;
    face.firstIndex = static_cast<std::int32_t>(positionIndices.size());
    forEachToken(rest, [&](std::string_view token) {
        // At most three fields: the third runs to the end of the token.
        std::int32_t field[3] = {0, 0, 0};
        std::string_view remaining = token;
        for (int i = 0; i < 3; ++i) {
            std::size_t slash = (i < 2) ? remaining.find('/') : std::string_view::npos;
            field[i] = parseIndex(remaining.substr(0, slash));
            if (slash == std::string_view::npos) break;
            remaining = remaining.substr(slash + 1);
        }
        positionIndices.push_back(toIndex(field[0]));
        texCoordIndices.push_back(toIndex(field[1]));
        normalIndices.push_back(toIndex(field[2]));
        ++face.vertexCount;
        if (field[2] != 0) useFaceNormals = false;
        return true;
    });

    if (face.vertexCount >= 3) {
        const Point3* p[3];
        bool allNamed = true;
        for (int i = 0; i < 3; ++i) {
            std::int32_t index = positionIndices[face.firstIndex + i];
            allNamed = allNamed && index >= 0 && static_cast<std::size_t>(index) < positions.size();
            p[i] = allNamed ? &positions[index] : nullptr;
        }
        if (allNamed) {
            Point3 a{p[1]->x - p[0]->x, p[1]->y - p[0]->y, p[1]->z - p[0]->z};
            Point3 b{p[2]->x - p[0]->x, p[2]->y - p[0]->y, p[2]->z - p[0]->z};
            Point3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            face.normal = normalized(cross);
        }
    }
    faces.push_back(face);
}

void Mesh::computeBounds() {
    boundsMin = boundsMax = Point3{};
    if (positions.empty()) return;
    boundsMin = boundsMax = positions[0];
    for (const Point3& p : positions) {
        boundsMin.x = std::min(boundsMin.x, p.x);
        boundsMin.y = std::min(boundsMin.y, p.y);
        boundsMin.z = std::min(boundsMin.z, p.z);
        boundsMax.x = std::max(boundsMax.x, p.x);
        boundsMax.y = std::max(boundsMax.y, p.y);
        boundsMax.z = std::max(boundsMax.z, p.z);
    }
}

float meshScale(const Point3& boundsMin, const Point3& boundsMax) {
    float dx = static_cast<float>(boundsMax.x) - static_cast<float>(boundsMin.x);
    float dy = static_cast<float>(boundsMax.y) - static_cast<float>(boundsMin.y);
    float dz = static_cast<float>(boundsMax.z) - static_cast<float>(boundsMin.z);
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    float s = 1.0f / (d * 0.5f);
    return (std::isfinite(s) && s > 0) ? s : 1.0f;
}
