// The vertices a held mesh has already taken to clip space. A mesh sends a
// shared corner once for every face around it (six times on a sphere), with
// the same position, normal, colour and texture coordinates, and while the
// state is held its transforms and lighting are the same too: the corner
// comes out of eye space, stage L and clip space with the same bits every
// time. So the driver keeps what each recorded vertex became and looks it up
// before it computes it again.
//
// Keys are the recorded vertex's bits (so -0 and 0, and each NaN, are keys
// of their own), in a table of fixed size where a new vertex takes the place
// of an old one: a mesh's corners come back within a few bands of faces, and
// a vertex no longer in the table is only computed again. Plain data, no GL.
#pragma once

#include <cstdint>
#include <vector>

#include "Records.h"

class VertexCache {
public:
    // Forgets every vertex and takes new ones again: the transforms or the
    // lighting may change.
    void clear();
    // Forgets every vertex and takes none until the next clear(): the
    // vertices do not end in clip space (stage L hands them over in eye
    // space), so each polygon goes the driver's own way.
    void stop() {
        clear();
        stopped_ = true;
    }
    bool stopped() const { return stopped_; }
    // The slot `recorded` is held in, if it is held: find and insert take
    // it, so that a look-up followed by an insert hashes the vertex once.
    static std::size_t slotOf(const Vertex& recorded);
    // What `recorded` became, or null when it is not held.
    const Vertex* find(const Vertex& recorded) const { return find(recorded, slotOf(recorded)); }
    const Vertex* find(const Vertex& recorded, std::size_t slot) const;
    // Holds that `recorded` became `processed`, in place of whatever was
    // held in its slot.
    void insert(const Vertex& recorded, const Vertex& processed) { insert(recorded, processed, slotOf(recorded)); }
    void insert(const Vertex& recorded, const Vertex& processed, std::size_t slot);

private:
    // Two cache lines, the key in the first: a look-up that misses reads one.
    struct alignas(64) Entry {
        std::uint32_t generation = 0;  // held only when it is the cache's
        Vertex recorded;
        Vertex processed;
    };
    static constexpr int kSlotBits = 11;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

    std::vector<Entry> entries_;    // kSlots, made at the first insert
    std::uint32_t generation_ = 1;  // entries of other generations are empty
    bool stopped_ = false;
};
