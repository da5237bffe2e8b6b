// A second thread for the rows of a large triangle. The rows are cut into
// bands of a few, and the calling thread and the helper each take the next
// band nobody has taken until none is left. Every pixel lies in one row and
// each row is scanned whole by one thread with the same arithmetic, so the
// frame buffer comes out the same, bit for bit, whichever thread scanned
// which band. The caller never waits for the helper to wake: the bands it
// finds untaken it scans itself.
//
// One caller at a time: while another thread shares the helper, a caller
// scans all its rows alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "RasterSetup.h"

class RowSharing {
public:
    RowSharing() = default;
    ~RowSharing();
    RowSharing(const RowSharing&) = delete;
    RowSharing& operator=(const RowSharing&) = delete;

    // Triangles of fewer pixels are scanned by their caller alone: waking
    // the helper would cost about as much as it saves.
    static constexpr double kLeastPixels = 8192;

    // Runs scan(first, last) over rows [begin, end] band by band, some on
    // the helper; returns the bounds of every pixel written, as one scan of
    // [begin, end] would.
    template <class Scan>
    raster::WrittenBounds scanRows(int begin, int end, const Scan& scan) {
        return share(
            begin, end, [](const void* s, int first, int last) { return (*static_cast<const Scan*>(s))(first, last); },
            &scan);
    }

private:
    using ScanFunction = raster::WrittenBounds (*)(const void* scan, int first, int last);
    struct Job {
        ScanFunction function;
        const void* scan;
        int begin, end;
        std::atomic<int> nextBand{0};
        std::atomic<bool> done{false};  // the helper took the job and finished it
        raster::WrittenBounds helperBounds;
    };

    raster::WrittenBounds share(int begin, int end, ScanFunction function, const void* scan);
    static raster::WrittenBounds takeBands(Job& job);
    void work();

    std::mutex callers;  // held by the one caller sharing the helper
    // A job the helper has not taken yet: whoever exchanges it for null
    // first, the helper taking it or the caller taking it back, decides.
    std::atomic<Job*> posted{nullptr};
    std::atomic<bool> sleeping{false};  // the helper waits on `wake`
    std::mutex mutex;                   // for `wake` and `stopping`
    std::condition_variable wake;
    bool stopping = false;
    std::thread helper;
};
