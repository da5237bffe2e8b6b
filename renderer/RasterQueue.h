// Stage R on a thread of its own: the triangles the pipeline sets up go into
// an ordered queue, and one worker draws them into the frame buffer in that
// order, while the calling thread goes on with the next polygons (capture,
// transform, lighting). A polygon may also be queued in clip space, when
// stages C, T and R are all on: the worker then clips, triangulates, divides
// and maps it to the viewport as the driver does, and draws its triangles.
// One worker draws every triangle in the order given, with the same
// functions, so depth and every pixel come out exactly as when they are
// drawn one by one on the calling thread.
//
// The owner calls finish() before it reads or changes the frame buffer or the
// texture the queued triangles use; until then both belong to the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "Stages.h"

class RasterQueue {
public:
    RasterQueue() = default;
    ~RasterQueue();
    RasterQueue(const RasterQueue&) = delete;
    RasterQueue& operator=(const RasterQueue&) = delete;

    // Queues one triangle for `fb` (the same frame buffer until finish());
    // the worker starts with the first.
    void push(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle, FrameBuffer& fb);
    // Queues a clip-space polygon: stage C under in.rules, stage T, the
    // divide and viewport mapping, then stage R for each triangle.
    void pushPolygon(const RasterInputs& in, const VertexList& polygon, const int viewport[4], FrameBuffer& fb);
    // Waits until every queued triangle is drawn; returns how many got past
    // the cull test since the last finish (what stage::rasterize counts).
    int finish();
    // Triangles were queued since the last finish().
    bool pending() const { return queuedSinceFinish; }

private:
    struct Job {
        RasterInputs in;
        int first = 0, count = 0;  // vertices; a triangle: 3 window, then 3 clip
        bool polygon = false;
        int viewport[4] = {0, 0, 0, 0};
    };
    struct Batch {
        std::vector<Job> jobs;
        VertexList vertices;
    };

    void queued(FrameBuffer& fb);
    // Once, at the first job: out of line, so that queued() stays small
    // enough to inline into every push.
    [[gnu::cold, gnu::noinline]] void startWorker();
    void hand();  // passes the batch being filled to the worker
    void work();
    void draw(const Batch& batch, FrameBuffer& fb, int& count);

    static constexpr size_t kBatch = 256;  // jobs handed over at once
    // Batches handed but not yet drawn, at most: a calling thread further
    // ahead waits, so the batches in flight stay few, warm in the caches and
    // reused, instead of a frame's worth of cold memory.
    static constexpr size_t kMostReady = 4;

    Batch filling;  // the calling thread's
    bool queuedSinceFinish = false;
    FrameBuffer* fillingTarget = nullptr;

    std::mutex mutex;
    std::condition_variable wake, idle, room;
    std::vector<Batch> ready;  // handed, in order
    // How many batches `ready` holds, for either thread to watch without
    // the lock before it sleeps: the worker for one to draw, the calling
    // thread for room.
    std::atomic<std::size_t> readyCount{0};
    std::vector<Batch> spare;  // drawn, kept for reuse
    bool busy = false;
    bool stopping = false;
    FrameBuffer* target = nullptr;  // of the handed batches
    int counted = 0;                // numRasterized of the drawn triangles
    // The worker's working lists, kept from polygon to polygon, on cache
    // lines of their own: the worker writes them at every polygon.
    alignas(64) VertexList polygon;
    VertexList clipped, triangles, clipCopy;
    alignas(64) std::thread worker;
};
