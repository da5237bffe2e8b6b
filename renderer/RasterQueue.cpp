#include "RasterQueue.h"

#include <algorithm>

#include "Transforms.h"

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
    Job& job = filling.jobs.emplace_back();
    job.in = in;
    job.first = static_cast<int>(filling.vertices.size());
    job.count = static_cast<int>(polygon.size());
    job.polygon = true;
    std::copy(viewport, viewport + 4, job.viewport);
    filling.vertices.insert(filling.vertices.end(), polygon.begin(), polygon.end());
    queued(fb);
}

void RasterQueue::queued(FrameBuffer& fb) {
    if (!worker.joinable()) worker = std::thread([this] { work(); });
    fillingTarget = &fb;
    queuedSinceFinish = true;
    if (filling.jobs.size() >= kBatch) hand();
}

void RasterQueue::hand() {
    if (filling.jobs.empty()) return;
    Batch next;
    {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [this] { return ready.size() < kMostReady; });
        target = fillingTarget;
        ready.push_back(std::move(filling));
        if (!spare.empty()) {
            next = std::move(spare.back());
            spare.pop_back();
        }
    }
    wake.notify_one();
    filling = std::move(next);
    filling.jobs.clear();
    filling.vertices.clear();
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
        // The driver's steps from clip space, on the worker's own lists.
        polygon.assign(v, v + job.count);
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
        wake.wait(lock, [this] { return stopping || !ready.empty(); });
        if (ready.empty()) return;  // stopping with nothing left
        Batch batch = std::move(ready.front());
        ready.erase(ready.begin());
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
