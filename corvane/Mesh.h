// A polygon mesh read from a Wavefront OBJ file and drawn face by face through
// the renderer's immediate-mode calls.
//
// The reader understands "v", "vn", "vt" and "f"; "g", "s" and the bare "u"
// are skipped, '#' comments are skipped, and every other line is echoed to
// standard output. Indices are stored 0-based; an index that does not name an
// element of its list (-1 for a missing field, anything below that for OBJ's
// relative indices, which are not supported) means "absent". Faces that name
// fewer than three existing positions draw nothing and are left out.
//
// Values are kept as doubles and narrowed to float only when drawn. Reading is
// plain C++ (no GL), so it can be tested and fuzzed without a window, and it
// reports a file it cannot use to its caller, which decides what follows.
//
// No file may cost more than seconds and bounded memory, whatever it holds:
// a file with a zero byte is not text and is refused on reaching that byte,
// as are a line, a file or a mesh beyond MeshLimits. Lines that are echoed
// reach a terminal, so their control bytes and bytes that are not UTF-8 are
// shown escaped, and only the first few are shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Point3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Point3&) const = default;
};

struct TexCoord2 {
    double s = 0, t = 0;
    bool operator==(const TexCoord2&) const = default;
};

struct Face {
    std::int32_t vertexCount = 0;
    std::int32_t firstIndex = 0;  // corners are firstIndex .. firstIndex + vertexCount - 1
    Point3 normal;                // unit normal from the first three corners, or zero
};

// The value of GL_POLYGON, kept here so that the reader needs no GL header.
inline constexpr std::int32_t kPolygonMode = 0x0009;

// How far reading goes before it refuses a file.
struct MeshLimits {
    std::size_t longestLine = std::size_t{1} << 20;      // bytes, the line feed not counted
    std::uint64_t largestFile = std::uint64_t{1} << 30;  // bytes read
    // Bytes held in the mesh's lists: some three million triangles with their
    // normals, and with the lists' spare room still under a gigabyte.
    std::size_t largestMesh = std::size_t{256} << 20;
};

enum class MeshProblem { None, NotText, LineTooLong, FileTooLarge, MeshTooLarge };

// Why reading stopped before the end of the stream; None when it did not.
struct MeshReadResult {
    MeshProblem problem = MeshProblem::None;
    // 1-based: the line too long, or the last line read before the file or
    // the mesh grew too large; 0 for a file that is not text.
    std::size_t line = 0;
    // Faces left out for naming fewer than three existing positions.
    std::size_t droppedFaces = 0;
};

// The reason in a few words, for "Cannot read mesh <path>: <reason>".
std::string describe(const MeshReadResult& result, const MeshLimits& limits);

// A mesh file read whole, or the one line that says why it cannot be used.
struct MeshFileResult {
    bool ok = true;
    // When not ok, without a line feed: "Cannot open file: <path> exiting." for
    // a file that does not open or cannot be read (a directory), "Cannot read
    // mesh <path>: <reason>; exiting." for one refused. The words are those of
    // the program, which cannot go on without its mesh.
    std::string message;
};

// The text as a terminal may be given it: control bytes and bytes that are not
// UTF-8 as \xHH, the rest as it is.
std::string printable(std::string_view text);

class Mesh {
public:
    // An empty mesh: no faces, bounds (0, 0, 0).
    Mesh() = default;

    // Reads the whole file, as read does. What was read before a refusal stays.
    // Faces dropped from a file that is read are counted in one line on
    // standard output: "Mesh <path>: dropped N faces with fewer than three
    // usable corners."
    MeshFileResult readFile(const char* path, const MeshLimits& limits = {}, int threads = 0);
    // Reads lines until the end of the stream or a refusal, then drops the
    // faces without three usable corners and computes the bounds of what was
    // read. Each line goes to readCommonLine, and to readLine when that
    // declines it. The lines of a large block are read on up to `threads`
    // threads (0: one per processor, up to 8), each part into a mesh of its
    // own, appended in file order: the mesh, the echoes and every refusal
    // are the same whatever the number of threads.
    MeshReadResult read(std::istream& in, const MeshLimits& limits = {}, int threads = 0);
    // Handles one line, without its line feed (a trailing carriage return is
    // dropped here): any line, read as described at the top.
    void readLine(std::string_view line);
    // The same for the lines most files are made of ("v", "vn" and "vt", and
    // "f" with corners of plain indices), read without cutting the line into
    // tokens first; false, with the mesh unchanged, for any other line, which
    // readLine then reads. What it reads is exactly what readLine would.
    bool readCommonLine(std::string_view line);
    // Leaves out the faces that name fewer than three existing positions, with
    // their corners, keeping the order of the rest; they would draw nothing and
    // each be refused by the renderer on every frame. Returns how many.
    std::size_t dropFacesWithoutThreeCorners();
    void computeBounds();

    // Sends every face through the renderer's mirrored calls (or any object
    // with them), each position taken relative to `origin` in double, then
    // narrowed; the program draws about meshCentre, so that a mesh far from
    // the origin is drawn in view.
    template <class Target>
    void draw(Target& target, const Point3& origin = {}) const;

    // Bytes the lists hold (their used part).
    std::size_t meshBytes() const;

    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<TexCoord2> texCoords;
    std::vector<Face> faces;
    std::vector<std::int32_t> positionIndices;
    std::vector<std::int32_t> normalIndices;
    std::vector<std::int32_t> texCoordIndices;
    bool useFaceNormals = true;
    std::int32_t faceMode = kPolygonMode;
    Point3 boundsMin;
    Point3 boundsMax;

private:
    // What a mesh reading one part of a block for another holds back: the
    // lines it would echo, and the faces whose normal needs positions read
    // in an earlier part of the block, each with the number of positions
    // the part had read by then.
    struct PartReading {
        const std::vector<Point3>* earlier = nullptr;  // the whole mesh's positions, read before the block
        std::vector<std::string_view> echoes;
        std::vector<std::pair<std::size_t, std::size_t>> waitingNormals;
        std::size_t lines = 0;
        bool lineTooLong = false;
    };

    // Reads whole lines; returns the number of the first line longer than
    // the limit, which is not read, or 0.
    std::size_t readLines(std::string_view lines, std::size_t longestLine, std::size_t& lineNumber);
    class Workers;
    // Reads whole lines on `threads` threads, each piece into one of `parts`
    // appended to the mesh after, and returns true, or does nothing and
    // returns false: a block too small to be worth it, or one with a line
    // too long. One thread reads the block as one piece.
    bool readLinesInParts(std::string_view lines, std::size_t longestLine, int threads,
                          std::unique_ptr<Workers>& workers, std::vector<Mesh>& parts, std::size_t& lineNumber);
    void clearForPart();
    void appendPart(const Mesh& part);
    Point3 normalOfNewFace(const Face& face);
    void readFace(std::string_view rest);
    bool readCommonFace(const char* p, const char* end);
    void echo(std::string_view line);
    int echoedLines = 0;
    PartReading* part = nullptr;  // set while reading a part of a block
};

// The number of threads a read on `requested` threads uses: 0 asks for one
// per processor, up to 8.
int meshReadThreads(int requested);

// Scale that makes the bounding-box diagonal 2 units long: computed in double
// without squaring a coordinate, so every finite box has one, then rounded to
// float. Beyond the float range it stops at the largest finite or the smallest
// positive float. A box whose diagonal is zero, or that has a non-finite
// corner, is drawn unscaled.
float meshScale(const Point3& boundsMin, const Point3& boundsMax);

// The centre of the box, which the mesh is drawn about; the origin for a box
// with a non-finite corner, which has no centre.
Point3 meshCentre(const Point3& boundsMin, const Point3& boundsMax);

template <class Target>
void Mesh::draw(Target& target, const Point3& origin) const {
    auto names = [](std::int32_t index, std::size_t size) {
        return index >= 0 && static_cast<std::size_t>(index) < size;
    };
    // Read once: the calls below keep the compiler from knowing that the
    // lists stay as they are, and each count is a division.
    const std::size_t normalCount = normals.size(), texCoordCount = texCoords.size();
    const std::size_t positionCount = positions.size();
    // Between faces only the target's own calls are made, so a renderer may
    // keep the state it captured at the first face.
    constexpr bool canHold = requires { target.holdCapturedState(true); };
    if constexpr (canHold) target.holdCapturedState(true);
    for (const Face& face : faces) {
        target.glBegin(static_cast<unsigned int>(faceMode));
        for (std::int32_t k = face.firstIndex; k < face.firstIndex + face.vertexCount; ++k) {
            if (useFaceNormals) {
                // Sent once; it stays the current normal for the other corners.
                if (k == face.firstIndex)
                    target.glNormal3f(static_cast<float>(face.normal.x), static_cast<float>(face.normal.y),
                                      static_cast<float>(face.normal.z));
            } else if (std::int32_t n = normalIndices[k]; names(n, normalCount)) {
                const Point3& p = normals[n];
                target.glNormal3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            }
            if (std::int32_t t = texCoordIndices[k]; names(t, texCoordCount))
                target.glTexCoord2f(static_cast<float>(texCoords[t].s), static_cast<float>(texCoords[t].t));
            if (std::int32_t v = positionIndices[k]; names(v, positionCount)) {
                // Subtracting the origin 0 leaves every position as it is.
                const Point3& p = positions[v];
                target.glVertex4f(static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y),
                                  static_cast<float>(p.z - origin.z), 1.0f);
            }
        }
        target.glEnd();
    }
    if constexpr (canHold) target.holdCapturedState(false);
    // Triangles queued for another thread are drawn and counted by now.
    if constexpr (requires { target.finishRasterizing(); }) target.finishRasterizing();
}
