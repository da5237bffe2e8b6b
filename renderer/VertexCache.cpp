#include "VertexCache.h"

#include <emmintrin.h>

#include <cstring>

namespace {

// The position, normal and first texture coordinate pick the slot: they
// tell a mesh's corners apart; vertices alike in all of them only share a
// slot, and each is still compared whole.
std::uint64_t hashOf(const Vertex& v) {
    // Only the words hashed are read, each straight from the vertex.
    auto word = [&v](int i) -> std::uint64_t {
        std::uint32_t w;
        std::memcpy(&w, reinterpret_cast<const unsigned char*>(&v) + 4 * i, sizeof w);
        return w;
    };
    std::uint64_t h = (word(0) << 32 | word(1)) * 0x9E3779B97F4A7C15ull;
    h ^= (word(2) << 32 | word(8)) * 0xC2B2AE3D27D4EB4Full;
    h ^= (word(9) << 32 | word(10)) * 0x165667B19E3779F9ull;
    h ^= word(11) * 0x27D4EB2F165667C5ull;
    return h;
}

// The 52 bytes of two vertices, equal bit for bit: four loads each, the
// last overlapping the one before.
bool sameBits(const Vertex& a, const Vertex& b) {
    const auto* p = reinterpret_cast<const unsigned char*>(&a);
    const auto* q = reinterpret_cast<const unsigned char*>(&b);
    auto equalAt = [p, q](int offset) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + offset)));
    };
    const __m128i equal = _mm_and_si128(_mm_and_si128(equalAt(0), equalAt(16)), _mm_and_si128(equalAt(32), equalAt(36)));
    return _mm_movemask_epi8(equal) == 0xFFFF;
}

}  // namespace

// The top bits: those every bit of the words reaches.
std::size_t VertexCache::slotOf(const Vertex& v) { return static_cast<std::size_t>(hashOf(v) >> (64 - kSlotBits)); }

void VertexCache::clear() {
    stopped_ = false;
    if (++generation_ != 0) return;
    // Generation 0 is that of entries never written: start over.
    entries_.clear();
    generation_ = 1;
}

const Vertex* VertexCache::find(const Vertex& recorded, std::size_t slot) const {
    if (entries_.empty()) return nullptr;
    const Entry& e = entries_[slot];
    if (e.generation != generation_ || !sameBits(e.recorded, recorded)) return nullptr;
    return &e.processed;
}

void VertexCache::insert(const Vertex& recorded, const Vertex& processed, std::size_t slot) {
    if (entries_.empty()) entries_.resize(kSlots);
    Entry& e = entries_[slot];
    e.recorded = recorded;
    e.processed = processed;
    e.generation = generation_;
}
