#include "RasterQueue.h"

#include <algorithm>
#include <cstdint>

#include "SpinWait.h"
#include "Transforms.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// The batches are reused, so the lines this thread appends to were last read
// by the worker, from its own cache. Each store must first take its line
// back from the other core; while one waits, the stores behind it wait in
// the store buffer, and once that is full the capture's own stores stall
// too. On a mesh that doubled the calling thread's time. Asking for the lines
// for writing (PREFETCHW) some way ahead of the appends lets those transfers
// overlap with the work in between.
constexpr std::size_t kWriteAhead = 1024;  // bytes; a few polygons ahead


bool canPrefetchForWriting() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 8)) != 0;
#else
    return false;
#endif
}

const bool kPrefetchForWriting = canPrefetchForWriting();

// Asks for the lines of [address, address + bytes) for writing. Only a hint:
// it never faults, so the range may lie past the storage.
void prefetchForWriting(std::uintptr_t address, std::size_t bytes) {
#if defined(__x86_64__) || defined(__i386__)
    if (!kPrefetchForWriting) return;
    for (std::uintptr_t line = address & ~std::uintptr_t{63}; line < address + bytes; line += 64)
        asm volatile("prefetchw %0" ::"m"(*reinterpret_cast<const char*>(line)));
#else
    (void)address;
    (void)bytes;
#endif
}

std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// What the next job appends to a batch's list, kWriteAhead bytes on.
template <class T>
void prefetchAppend(const std::vector<T>& list, std::size_t count) {
    prefetchForWriting(addressOf(list.data() + list.size()) + kWriteAhead, count * sizeof(T));
}

// The first lines of a list taken up again, which the appends' look-ahead
// has passed.
template <class T>
void prefetchStart(const std::vector<T>& list) {
    prefetchForWriting(addressOf(list.data()), std::min(kWriteAhead, list.capacity() * sizeof(T)));
}

}  // namespace

RasterQueue::~RasterQueue() {
    if (!worker.joinable()) return;
    hand();  // the worker draws every queued triangle before it stops
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void RasterQueue::push(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle,
                       FrameBuffer& fb) {
    prefetchAppend(filling.jobs, 1);
    prefetchAppend(filling.vertices, 6);
    Job& job = filling.jobs.emplace_back();
    job.in = in;
    job.first = static_cast<int>(filling.vertices.size());
    job.count = 6;
    filling.vertices.insert(filling.vertices.end(), windowTriangle, windowTriangle + 3);
    filling.vertices.insert(filling.vertices.end(), clipTriangle, clipTriangle + 3);
    queued(fb);
}

void RasterQueue::pushPolygon(const RasterInputs& in, const VertexList& polygon, const int viewport[4],
                              FrameBuffer& fb) {
    prefetchAppend(filling.jobs, 1);
    prefetchAppend(filling.vertices, polygon.size());
    Job& job = filling.jobs.emplace_back();
    job.in = in;
    job.first = static_cast<int>(filling.vertices.size());
    job.count = static_cast<int>(polygon.size());
    job.polygon = true;
    std::copy(viewport, viewport + 4, job.viewport);
    filling.vertices.insert(filling.vertices.end(), polygon.begin(), polygon.end());
    queued(fb);
}

void RasterQueue::startWorker() { worker = std::thread([this] { work(); }); }

void RasterQueue::queued(FrameBuffer& fb) {
    if (!worker.joinable()) startWorker();
    fillingTarget = &fb;
    queuedSinceFinish = true;
    if (filling.jobs.size() >= kBatch) hand();
}

void RasterQueue::hand() {
    if (filling.jobs.empty()) return;
    Batch next;
    {
        // Ahead of the worker by kMostReady batches, this thread watches for
        // room before it sleeps: the worker frees a batch every few tens of
        // microseconds, and waking a sleeper would cost it a system call
        // for each.
        if (readyCount.load(std::memory_order_relaxed) >= kMostReady)
            watchFor(kWatchBeforeSleep, [this] { return readyCount.load(std::memory_order_relaxed) < kMostReady; });
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [this] { return ready.size() < kMostReady; });
        target = fillingTarget;
        ready.push_back(std::move(filling));
        readyCount.store(ready.size(), std::memory_order_relaxed);
        if (!spare.empty()) {
            next = std::move(spare.back());
            spare.pop_back();
        }
    }
    wake.notify_one();
    filling = std::move(next);
    filling.jobs.clear();
    filling.vertices.clear();
    prefetchStart(filling.jobs);
    prefetchStart(filling.vertices);
}

int RasterQueue::finish() {
    if (!queuedSinceFinish) return 0;
    hand();
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return ready.empty() && !busy; });
    queuedSinceFinish = false;
    const int n = counted;
    counted = 0;
    return n;
}

void RasterQueue::draw(const Batch& batch, FrameBuffer& fb, int& count) {
    for (const Job& job : batch.jobs) {
        const Vertex* v = batch.vertices.data() + job.first;
        if (!job.polygon) {
            stage::rasterize(job.in, v, v + 3, fb, count);
            continue;
        }
        polygon.assign(v, v + job.count);
        if (stage::clipKeepsWhole(polygon.data(), polygon.size(), job.in.rules)) {
            // Most faces of a mesh in view: stage C would copy the polygon
            // unchanged and stage T fan it, and each corner is mapped to the
            // window on its own, so mapping the polygon once and drawing its
            // fan gives the same triangles without the lists' copies.
            toWindowSpace(job.viewport, polygon);
            for (int i = 2; i < job.count; ++i) {
                const Vertex window[3] = {polygon[0], polygon[i - 1], polygon[i]};
                const Vertex clip[3] = {v[0], v[i - 1], v[i]};
                stage::rasterize(job.in, window, clip, fb, count);
            }
            continue;
        }
        // The driver's steps from clip space, on the worker's own lists.
        clipped.clear();
        stage::clip(polygon, clipped, job.in.rules);
        triangles.clear();
        stage::triangulate(clipped, triangles);
        clipCopy.assign(triangles.begin(), triangles.end());
        toWindowSpace(job.viewport, triangles);
        for (size_t i = 0; i + 3 <= triangles.size(); i += 3)
            stage::rasterize(job.in, &triangles[i], &clipCopy[i], fb, count);
    }
}

void RasterQueue::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (ready.empty() && !stopping) {
            // The next batch of a mesh is usually a few tens of microseconds
            // away: the worker watches for it before it sleeps, and the
            // calling thread's notify then finds no sleeper to wake.
            lock.unlock();
            watchFor(kWatchBeforeSleep, [this] { return readyCount.load(std::memory_order_relaxed) > 0; });
            lock.lock();
        }
        wake.wait(lock, [this] { return stopping || !ready.empty(); });
        if (ready.empty()) return;  // stopping with nothing left
        Batch batch = std::move(ready.front());
        ready.erase(ready.begin());
        readyCount.store(ready.size(), std::memory_order_relaxed);
        room.notify_one();
        busy = true;
        FrameBuffer& fb = *target;
        int count = counted;
        lock.unlock();
        draw(batch, fb, count);
        batch.jobs.clear();
        batch.vertices.clear();
        lock.lock();
        counted = count;
        spare.push_back(std::move(batch));
        busy = false;
        if (ready.empty()) idle.notify_all();
    }
}
