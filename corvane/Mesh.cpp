#include "Mesh.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "huge_pages.h"

namespace {

// Most characters are above the blank, so one comparison settles them.
bool isSeparator(char c) { return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n'); }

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

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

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
    // Plain decimals (no exponent, at most 15 digits, the common case in OBJ
    // files): the digits as an integer below 2^53 and a power of ten up to
    // 10^15 are both exact doubles, so their one quotient is the correctly
    // rounded value from_chars gives.
    {
        std::uint64_t digits = 0;
        int count = 0, decimals = 0;
        std::size_t k = 0;
        for (; k < rest.size() && isDigit(rest[k]); ++k, ++count) digits = digits * 10 + (rest[k] - '0');
        if (k < rest.size() && rest[k] == '.')
            for (++k; k < rest.size() && isDigit(rest[k]); ++k, ++count, ++decimals)
                digits = digits * 10 + (rest[k] - '0');
        if (count <= 15 && (k == rest.size() || (rest[k] != 'e' && rest[k] != 'E'))) {
            const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
            return negative ? -value : value;
        }
    }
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

bool isFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// 2^k for k from -1074 (the smallest subnormal) to 1023.
double powerOfTwo(int k) {
    if (k >= -1022) return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    return std::bit_cast<double>(std::uint64_t{1} << (k + 1074));
}

// The vector times a power of two that brings its largest component into
// [1, 2): exact for every component that stays normal, and the rest are too
// small to matter beside the largest. Zero stays zero; finite vectors only.
Point3 scaledToUnitRange(const Point3& p) {
    const double largest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    if (largest == 0) return {};
    // ilogb's value, read from the bits where the number is normal.
    const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(largest) >> 52 & 0x7ff);
    const int e = biased != 0 ? biased - 1023 : std::ilogb(largest);
    // A product with an exact power of two is rounded once, as scalbn is, so
    // it gives scalbn's values without its call. Beyond 2^1023 the factor is
    // no double: two factors then, both scaling up, which is exact.
    if (-e <= 1023) {
        const double f = powerOfTwo(-e);
        return {p.x * f, p.y * f, p.z * f};
    }
    const double f = powerOfTwo(-e - 1023), g = powerOfTwo(1023);
    return {p.x * g * f, p.y * g * f, p.z * g * f};
}

// Unit length, or zero when the vector has no direction (zero, infinite or
// NaN). Scaled first, so neither the squares of subnormal components nor the
// length of a huge vector leave the double range.
Point3 normalized(const Point3& p) {
    if (!isFinite(p)) return {};
    const Point3 q = scaledToUnitRange(p);
    const double length = std::hypot(q.x, q.y, q.z);
    if (length == 0) return {};
    return {q.x / length, q.y / length, q.z / length};
}

// q - p, finite for finite corners: where the difference overflows, half of
// it is taken instead and `halved` says so.
Point3 edge(const Point3& p, const Point3& q, bool& halved) {
    const Point3 d{q.x - p.x, q.y - p.y, q.z - p.z};
    halved = !isFinite(d) && isFinite(p) && isFinite(q);
    if (!halved) return d;
    return {q.x * 0.5 - p.x * 0.5, q.y * 0.5 - p.y * 0.5, q.z * 0.5 - p.z * 0.5};
}

// The direction of (p1 - p0) x (p2 - p0): each edge is scaled first, so the
// products of subnormal or huge coordinates neither underflow nor overflow.
Point3 faceNormal(const Point3& p0, const Point3& p1, const Point3& p2) {
    bool halved = false;  // the length of an edge does not change the direction
    const Point3 a = edge(p0, p1, halved);
    const Point3 b = edge(p0, p2, halved);
    if (!isFinite(a) || !isFinite(b)) return {};
    const Point3 u = scaledToUnitRange(a);
    const Point3 v = scaledToUnitRange(b);
    return normalized({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

// Whether the index names an element of a list of that size.
bool names(std::int32_t index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// The normal of a face from the positions of its first three corners, or zero
// when one of them names no position read so far.
Point3 faceNormalOf(const Point3* positions, std::size_t count, const std::int32_t* corners) {
    for (int i = 0; i < 3; ++i)
        if (!names(corners[i], count)) return {};
    return faceNormal(positions[corners[0]], positions[corners[1]], positions[corners[2]]);
}

// The next token of [p, end) read as parseNumber reads it, p moved past it; 0
// when no token is left. Plain decimals are read here, without cutting out the
// token first, by the same quotient as parseNumber's; any other token goes to
// parseNumber whole.
double nextNumber(const char*& next, const char* end) {
    // Worked on in a local: the characters read may alias `next`, so a loop on
    // `next` itself would store it at every step.
    const char* p = next;
    while (p != end && isSeparator(*p)) ++p;
    next = p;
    if (p == end) return 0.0;
    const char* const start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint64_t digits = 0;  // wraps beyond 19 digits, and is then not used
    int count = 0, decimals = 0;
    const char* const whole = p;
    for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
        digits = digits * 10 + d;
    count = static_cast<int>(p - whole);
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
            digits = digits * 10 + d;
        decimals = static_cast<int>(p - fraction);
        count += decimals;
    }
    if (count >= 1 && count <= 15 && (p == end || isSeparator(*p))) {
        next = p;
        const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
        return negative ? -value : value;
    }
    while (p != end && !isSeparator(*p)) ++p;
    next = p;
    return parseNumber(std::string_view(start, static_cast<std::size_t>(p - start)));
}

// The length of the UTF-8 sequence at the start of s when it encodes a
// printable character (U+00A0 and above: no C1 control, no surrogate, no
// overlong form), else 0.
std::size_t printableUtf8Length(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, code = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, code = lead & 0x07u;
    else return 0;
    if (s.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        if ((c & 0xc0u) != 0x80u) return 0;
        code = code << 6 | (c & 0x3fu);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0xa0, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

}  // namespace

// Printable ASCII, tabs and UTF-8 text as they are; every other byte as \xHH,
// so that nothing from a file can move the cursor, ring the bell or change
// the terminal's state.
std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x20 && c < 0x7f) || c == '\t') {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = printableUtf8Length(s.substr(i)); n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        }
    }
    return out;
}

namespace {

// "1 MiB" for whole binary units, else the bytes.
std::string sizeText(std::uint64_t bytes) {
    const char* const units[] = {"bytes", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) bytes /= 1024, ++unit;
    return std::to_string(bytes) + " " + units[unit];
}

}  // namespace

std::string describe(const MeshReadResult& result, const MeshLimits& limits) {
    switch (result.problem) {
        case MeshProblem::None: return "read";
        case MeshProblem::NotText: return "not a text file";
        case MeshProblem::LineTooLong:
            return "line " + std::to_string(result.line) + " is longer than " + sizeText(limits.longestLine);
        case MeshProblem::FileTooLarge: return "the file is larger than " + sizeText(limits.largestFile);
        case MeshProblem::MeshTooLarge:
            return "its vertices and faces need more than " + sizeText(limits.largestMesh) + " (at line " +
                   std::to_string(result.line) + ")";
    }
    return "unknown problem";
}

MeshFileResult Mesh::readFile(const char* path, const MeshLimits& limits, int threads) {
    std::ifstream in(path, std::ios::binary);
    MeshReadResult result;
    if (in) result = read(in, limits, threads);
    const std::string shownPath = printable(path);
    // A path that opens but cannot be read (a directory) is as unusable as a
    // missing one.
    if (!in.is_open() || in.bad()) return {false, "Cannot open file: " + shownPath + " exiting."};
    if (result.problem != MeshProblem::None)
        return {false, "Cannot read mesh " + shownPath + ": " + describe(result, limits) + "; exiting."};
    if (const std::size_t n = result.droppedFaces; n > 0)
        std::printf("Mesh %s: dropped %zu %s with fewer than three usable corners.\n", shownPath.c_str(), n,
                    n == 1 ? "face" : "faces");
    return {};
}

MeshReadResult Mesh::read(std::istream& in, const MeshLimits& limits, int threads) {
    // The block is cut at its last line feed where it is parsed, the unended
    // last line carried to the front for the next read: no allocation per
    // line. It starts small, so a small file costs a small block, doubles
    // while the file fills it, up to 1 MiB, and grows beyond only as far as a
    // line needs, which the line limit bounds.
    constexpr std::size_t kFirstBlock = 4096, kLargestBlock = std::size_t{1} << 20;
    std::string block(kFirstBlock, '\0');
    std::size_t carried = 0, lineNumber = 0;
    std::uint64_t total = 0;
    const int threadCount = meshReadThreads(threads);
    std::unique_ptr<Workers> workers;  // started with the first block worth sharing out
    std::vector<Mesh> parts;
    MeshReadResult result;
    for (;;) {
        if (carried == block.size()) block.resize(block.size() * 2);
        in.read(block.data() + carried, static_cast<std::streamsize>(block.size() - carried));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        total += got;
        // Text has no zero byte; binary files (images, archives, /dev/zero)
        // nearly always have one early.
        if (std::memchr(block.data() + carried, '\0', got)) {
            result = {MeshProblem::NotText, 0};
            break;
        }
        if (total > limits.largestFile) {
            result = {MeshProblem::FileTooLarge, lineNumber};
            break;
        }
        const std::size_t filled = carried + got;
        const std::string_view text(block.data(), filled);
        const std::size_t cut = text.rfind('\n') + 1;  // 0 when the block holds no line feed
        if (!readLinesInParts(text.substr(0, cut), limits.longestLine, threadCount, workers, parts, lineNumber)) {
            if (const std::size_t tooLong = readLines(text.substr(0, cut), limits.longestLine, lineNumber)) {
                result = {MeshProblem::LineTooLong, tooLong};
                break;
            }
        }
        carried = filled - cut;
        if (carried > limits.longestLine) {
            result = {MeshProblem::LineTooLong, lineNumber + 1};
            break;
        }
        if (meshBytes() > limits.largestMesh) {
            result = {MeshProblem::MeshTooLarge, lineNumber};
            break;
        }
        if (!in) {
            if (carried > 0 && !readCommonLine(text.substr(cut))) readLine(text.substr(cut));
            break;
        }
        std::memmove(block.data(), block.data() + cut, carried);
        if (filled == block.size() && block.size() < kLargestBlock) block.resize(block.size() * 2);
    }
    result.droppedFaces = dropFacesWithoutThreeCorners();
    computeBounds();
    return result;
}

std::size_t Mesh::readLines(std::string_view lines, std::size_t longestLine, std::size_t& lineNumber) {
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find('\n', start)) != std::string_view::npos; start = end + 1) {
        ++lineNumber;
        // Measured here, not only while the line is unended: the block may
        // have grown past the limit to find the line's end.
        if (end - start > longestLine) return lineNumber;
        const std::string_view line = lines.substr(start, end - start);
        if (!readCommonLine(line)) readLine(line);
    }
    return 0;
}

// Threads that read the pieces of one block after another, kept for the
// whole read. Pieces are handed out one at a time to whichever thread asks,
// the reading thread too, so a thread that the machine is slow to run holds
// up no more than the one piece it took.
class Mesh::Workers {
public:
    explicit Workers(int count) {
        for (int k = 0; k < count; ++k) {
            try {
                threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;  // fewer threads: the reading thread takes the rest
            }
        }
    }
    ~Workers() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : threads) t.join();
    }
    // Calls job(k) for every k below count and returns when all are done.
    void run(std::size_t count, const std::function<void(std::size_t)>& job) {
        std::unique_lock<std::mutex> lock(mutex);
        current = &job;
        pieces = count;
        next = done = 0;
        work.notify_all();
        take(lock);
        finished.wait(lock, [&] { return done == pieces; });
        pieces = next = 0;
        current = nullptr;
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stop || next < pieces; });
            if (stop) return;
            take(lock);
        }
    }
    void take(std::unique_lock<std::mutex>& lock) {
        while (next < pieces) {
            const std::size_t k = next++;
            const std::function<void(std::size_t)>& job = *current;
            lock.unlock();
            job(k);
            lock.lock();
            if (++done == pieces) finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable work, finished;
    const std::function<void(std::size_t)>* current = nullptr;
    std::size_t pieces = 0, next = 0, done = 0;
    bool stop = false;
    std::vector<std::thread> threads;
};

bool Mesh::readLinesInParts(std::string_view lines, std::size_t longestLine, int threads,
                            std::unique_ptr<Workers>& workers, std::vector<Mesh>& parts, std::size_t& lineNumber) {
    // Below this a piece costs more to hand out than it saves; a few pieces
    // a thread keep the threads busy when one of them is slow to run. One
    // thread reads in a part too: appended as a whole, it lands in storage
    // advised for huge pages, which the mesh's own growth would not be.
    constexpr std::size_t kSmallestPiece = std::size_t{64} << 10;
    if (lines.size() < 2 * kSmallestPiece) return false;
    const std::size_t count =
        threads < 2 ? 1 : std::min(lines.size() / kSmallestPiece, 4 * static_cast<std::size_t>(threads));
    if (!workers) workers = std::make_unique<Workers>(threads - 1);

    // Each piece is a whole number of lines, about the same length.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0, k = 1; start < lines.size(); ++k) {
        std::size_t end = k < count ? lines.find('\n', std::max(start, lines.size() * k / count)) + 1 : lines.size();
        if (end == 0) end = lines.size();
        pieces.push_back(lines.substr(start, end - start));
        start = end;
    }
    if (parts.size() < pieces.size()) parts.resize(pieces.size());
    std::vector<PartReading> readings(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        parts[k].clearForPart();
        readings[k].earlier = &positions;
        parts[k].part = &readings[k];
    }
    workers->run(pieces.size(), [&](std::size_t k) {
        std::size_t read = 0;
        readings[k].lineTooLong = parts[k].readLines(pieces[k], longestLine, read) != 0;
        readings[k].lines = read;
    });

    // A line too long is the serial reading's to find and report, with what
    // was read before it.
    bool lineTooLong = false;
    for (const PartReading& r : readings) lineTooLong = lineTooLong || r.lineTooLong;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (!lineTooLong) {
            appendPart(parts[k]);
            lineNumber += readings[k].lines;
        }
        parts[k].part = nullptr;
    }
    return !lineTooLong;
}

void Mesh::clearForPart() {
    positions.clear();
    normals.clear();
    texCoords.clear();
    faces.clear();
    positionIndices.clear();
    normalIndices.clear();
    texCoordIndices.clear();
    useFaceNormals = true;
}

namespace {

// Appends `from`, growing `to` by at least half its size when it must grow,
// into a buffer advised for huge pages before anything is written to it: a
// mesh of a million faces faulted in 4 KiB at a time took twice as long as
// parsing it.
template <class T>
void appendInHugePages(std::vector<T>& to, const std::vector<T>& from) {
    const std::size_t needed = to.size() + from.size();
    if (needed > to.capacity()) {
        std::vector<T> larger;
        larger.reserve(std::max(needed, to.capacity() + to.capacity() / 2));
        adviseHugePages(larger.data(), larger.capacity() * sizeof(T));
        larger.insert(larger.end(), to.begin(), to.end());
        to.swap(larger);
    }
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void Mesh::appendPart(const Mesh& p) {
    const std::size_t positionsBefore = positions.size(), facesBefore = faces.size();
    const auto cornersBefore = static_cast<std::int32_t>(positionIndices.size());
    appendInHugePages(positions, p.positions);
    appendInHugePages(normals, p.normals);
    appendInHugePages(texCoords, p.texCoords);
    appendInHugePages(positionIndices, p.positionIndices);
    appendInHugePages(texCoordIndices, p.texCoordIndices);
    appendInHugePages(normalIndices, p.normalIndices);
    appendInHugePages(faces, p.faces);
    for (std::size_t k = facesBefore; k < faces.size(); ++k) faces[k].firstIndex += cornersBefore;
    // The positions that existed when the face was read: those before the
    // part and those the part had read by then.
    for (const auto& [face, partPositions] : p.part->waitingNormals) {
        Face& f = faces[facesBefore + face];
        f.normal = faceNormalOf(positions.data(), positionsBefore + partPositions, &positionIndices[f.firstIndex]);
    }
    if (!p.useFaceNormals) useFaceNormals = false;
    for (std::string_view line : p.part->echoes) echo(line);
}

Point3 Mesh::normalOfNewFace(const Face& face) {
    const std::int32_t* corners = &positionIndices[face.firstIndex];
    if (!part) return faceNormalOf(positions.data(), positions.size(), corners);
    // Corners that name positions read before the block (or none at all) are
    // settled now; one that may name a position of an earlier part waits.
    const std::size_t earlier = part->earlier->size();
    if (corners[0] < static_cast<std::int64_t>(earlier) && corners[1] < static_cast<std::int64_t>(earlier) &&
        corners[2] < static_cast<std::int64_t>(earlier))
        return faceNormalOf(part->earlier->data(), earlier, corners);
    part->waitingNormals.emplace_back(faces.size(), positions.size());
    return {};
}

std::size_t Mesh::meshBytes() const {
    return positions.size() * sizeof(Point3) + normals.size() * sizeof(Point3) +
           texCoords.size() * sizeof(TexCoord2) + faces.size() * sizeof(Face) +
           positionIndices.size() * 3 * sizeof(std::int32_t);
}

void Mesh::echo(std::string_view line) {
    if (part) {
        part->echoes.push_back(line);
        return;
    }
    // A screenful of lines, each a line or two of a terminal, is enough to
    // tell what the file holds; a long file of them would flood the console.
    constexpr int kMostLines = 20;
    constexpr std::size_t kLongestLine = 256;
    if (echoedLines > kMostLines) return;
    if (echoedLines++ == kMostLines) {
        std::fputs("(further lines that are not understood are not shown)\n", stdout);
        return;
    }
    std::string shown = printable(line.substr(0, kLongestLine));
    if (line.size() > kLongestLine) shown += "...";
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stdout);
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
        echo(line);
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

    if (face.vertexCount >= 3) face.normal = normalOfNewFace(face);
    faces.push_back(face);
}

bool Mesh::readCommonLine(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    if (p != end && end[-1] == '\r') --end;
    if (end - p < 2) return false;
    if (p[0] == 'v' && isSeparator(p[1])) {
        ++p;
        const double x = nextNumber(p, end), y = nextNumber(p, end), z = nextNumber(p, end);
        positions.push_back({x, y, z});
        return true;
    }
    if (p[0] == 'v' && end - p >= 3 && (p[1] == 'n' || p[1] == 't') && isSeparator(p[2])) {
        const bool normal = p[1] == 'n';
        p += 2;
        const double x = nextNumber(p, end), y = nextNumber(p, end);
        if (normal)
            normals.push_back(normalized({x, y, nextNumber(p, end)}));
        else
            texCoords.push_back({x, y});
        return true;
    }
    if (p[0] == 'f' && isSeparator(p[1])) return readCommonFace(p + 1, end);
    return false;
}

bool Mesh::readCommonFace(const char* p, const char* end) {
    const std::size_t corners = positionIndices.size();
    Face face;
    face.firstIndex = static_cast<std::int32_t>(corners);
    bool namesNormals = false;
    for (;;) {
        while (p != end && isSeparator(*p)) ++p;
        if (p == end) break;
        // Up to three fields of at most nine digits, below any saturation;
        // the first one not empty. Any other corner is readFace's.
        std::int32_t field[3] = {0, 0, 0};
        for (int i = 0;; ++i) {
            const char* const digits = p;
            std::uint32_t value = 0;  // wraps beyond nine digits, and is then not used
            for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
                value = value * 10 + d;
            const bool tooLong = p - digits > 9;
            const bool emptyFirst = i == 0 && p == digits;
            field[i] = static_cast<std::int32_t>(value);
            const bool cornerEnds = p == end || isSeparator(*p);
            if (tooLong || emptyFirst || (!cornerEnds && (*p != '/' || i == 2))) {
                positionIndices.resize(corners);
                texCoordIndices.resize(corners);
                normalIndices.resize(corners);
                return false;
            }
            if (cornerEnds) break;
            ++p;
        }
        positionIndices.push_back(field[0] - 1);
        texCoordIndices.push_back(field[1] - 1);
        normalIndices.push_back(field[2] - 1);
        ++face.vertexCount;
        namesNormals = namesNormals || field[2] != 0;
    }
    if (namesNormals) useFaceNormals = false;
    if (face.vertexCount >= 3) face.normal = normalOfNewFace(face);
    faces.push_back(face);
    return true;
}

std::size_t Mesh::dropFacesWithoutThreeCorners() {
    // Faces are kept in order and their corners moved down over the dropped
    // ones; nothing moves before the first dropped face.
    std::size_t kept = 0, corner = 0;
    for (const Face& face : faces) {
        int usable = 0;
        for (std::int32_t k = face.firstIndex; k < face.firstIndex + face.vertexCount && usable < 3; ++k)
            usable += names(positionIndices[k], positions.size()) ? 1 : 0;
        if (usable < 3) continue;
        Face moved = face;
        if (static_cast<std::size_t>(face.firstIndex) != corner) {
            for (std::int32_t k = 0; k < face.vertexCount; ++k) {
                positionIndices[corner + k] = positionIndices[face.firstIndex + k];
                texCoordIndices[corner + k] = texCoordIndices[face.firstIndex + k];
                normalIndices[corner + k] = normalIndices[face.firstIndex + k];
            }
            moved.firstIndex = static_cast<std::int32_t>(corner);
        }
        corner += static_cast<std::size_t>(face.vertexCount);
        faces[kept++] = moved;
    }
    const std::size_t dropped = faces.size() - kept;
    faces.resize(kept);
    positionIndices.resize(corner);
    texCoordIndices.resize(corner);
    normalIndices.resize(corner);
    return dropped;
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

int meshReadThreads(int requested) {
    if (requested > 0) return requested;
    // More than a few threads wait on the copy of their parts into the mesh.
    return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}

float meshScale(const Point3& boundsMin, const Point3& boundsMax) {
    if (!isFinite(boundsMin) || !isFinite(boundsMax)) return 1.0f;
    bool halved = false;
    const Point3 extent = edge(boundsMin, boundsMax, halved);
    const double largest = std::max({std::fabs(extent.x), std::fabs(extent.y), std::fabs(extent.z)});
    if (!(largest > 0)) return 1.0f;
    // 2 / diagonal, with the diagonal as largest * hypot(extent / largest),
    // whose second factor lies in [1, sqrt(3)]: no square leaves the range.
    const double shape = std::hypot(extent.x / largest, extent.y / largest, extent.z / largest);
    const double scale = (halved ? 1.0 : 2.0) / shape / largest;
    // The draw scales in float: stop at the float range rather than fall to 0
    // or grow to infinity, so every finite box keeps a positive, finite scale.
    if (!(scale < FLT_MAX)) return FLT_MAX;
    const float s = static_cast<float>(scale);
    return s > 0 ? s : std::numeric_limits<float>::denorm_min();
}

Point3 meshCentre(const Point3& boundsMin, const Point3& boundsMax) {
    if (!isFinite(boundsMin) || !isFinite(boundsMax)) return {};
    // Halved before they are added, so the sum of two large corners cannot
    // overflow; for corners that are not subnormal this is (min + max) / 2.
    return {boundsMin.x * 0.5 + boundsMax.x * 0.5, boundsMin.y * 0.5 + boundsMax.y * 0.5,
            boundsMin.z * 0.5 + boundsMax.z * 0.5};
}
