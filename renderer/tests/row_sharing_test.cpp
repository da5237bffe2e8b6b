// Large triangles' rows shared with a second thread: every row scanned once,
// by one thread or the other, and the frame buffer the same, bit for bit, as
// when the caller scans every row itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RowSharing.h"
#include "Stages.h"
#include "frame_buffer_checks.h"
#include "test_support.h"

namespace {

// A scan that notes which thread took each row and writes row bounds that
// depend on the row alone.
struct NotingScan {
    std::vector<std::atomic<int>>* timesScanned;
    std::mutex* mutex;
    std::set<std::thread::id>* threads;

    raster::WrittenBounds operator()(int first, int last) const {
        {
            std::lock_guard<std::mutex> lock(*mutex);
            threads->insert(std::this_thread::get_id());
        }
        raster::WrittenBounds bounds;
        for (int row = first; row <= last; ++row) {
            ++(*timesScanned)[static_cast<std::size_t>(row)];
            if (row % 3 != 0) bounds.addRow(row, 100 - row % 50, 200 + row % 70);
        }
        return bounds;
    }
};

raster::WrittenBounds scannedAlone(int begin, int end) {
    raster::WrittenBounds bounds;
    for (int row = begin; row <= end; ++row)
        if (row % 3 != 0) bounds.addRow(row, 100 - row % 50, 200 + row % 70);
    return bounds;
}

void expectSameBounds(const raster::WrittenBounds& a, const raster::WrittenBounds& b) {
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.y1, b.y1);
}

TEST(RowSharing, ScansEveryRowOnceAndMergesTheBounds) {
    RowSharing sharing;
    // One row, a band and a row either side of one, many bands, and a range
    // whose only row writes nothing.
    const int ranges[][2] = {{5, 5}, {10, 16}, {10, 17}, {10, 18}, {0, 999}, {3, 3}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range[0]) + ".." + std::to_string(range[1]));
        std::vector<std::atomic<int>> times(1000);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        const raster::WrittenBounds bounds = sharing.scanRows(range[0], range[1], NotingScan{&times, &mutex, &threads});
        for (int row = 0; row < 1000; ++row) {
            const bool inRange = row >= range[0] && row <= range[1];
            ASSERT_EQ(times[static_cast<std::size_t>(row)].load(), inRange ? 1 : 0) << "row " << row;
        }
        expectSameBounds(bounds, scannedAlone(range[0], range[1]));
    }
}

TEST(RowSharing, TheHelperTakesBandsAndASecondCallerScansAlone) {
    RowSharing sharing;
    // The caller's first band waits until another thread has taken one, so
    // the helper must take part (it wakes within the wait's limit).
    std::atomic<int> bandsByOthers{0};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> callerWaited{false};
    auto scan = [&](int first, int last) {
        if (std::this_thread::get_id() != caller) {
            ++bandsByOthers;
        } else if (!callerWaited.exchange(true)) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (bandsByOthers.load() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        }
        return scannedAlone(first, last);
    };
    expectSameBounds(sharing.scanRows(0, 799, scan), scannedAlone(0, 799));
    EXPECT_GT(bandsByOthers.load(), 0);

    // While one caller holds the helper, another's rows are all its own.
    std::atomic<bool> inside{false}, secondDone{false};
    std::thread::id secondCaller;
    std::set<std::thread::id> secondThreads;
    std::mutex mutex;
    std::thread first([&] {
        sharing.scanRows(0, 15, [&](int a, int b) {
            inside = true;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!secondDone.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            return scannedAlone(a, b);
        });
    });
    while (!inside.load()) std::this_thread::yield();
    std::thread second([&] {
        secondCaller = std::this_thread::get_id();
        const raster::WrittenBounds bounds = sharing.scanRows(0, 799, [&](int a, int b) {
            std::lock_guard<std::mutex> lock(mutex);
            secondThreads.insert(std::this_thread::get_id());
            return scannedAlone(a, b);
        });
        expectSameBounds(bounds, scannedAlone(0, 799));
        secondDone = true;
    });
    second.join();
    first.join();
    EXPECT_EQ(secondThreads, std::set<std::thread::id>{secondCaller});
}

// Large random triangles, most far over the size that is shared, drawn with
// and without the helper under both rule sets, both loops and random state.
TEST(RowSharing, LargeTrianglesDrawTheSameWithTheHelper) {
    RowSharing sharing;
    for (const bool openGL : {false, true}) {
        SCOPED_TRACE(openGL ? "OpenGL rules" : "designed rules");
        std::mt19937 rng(20261218);
        std::uniform_real_distribution<float> unit(0, 1), x(-80, 380), y(-60, 320), texCoord(-1.5f, 2.5f),
            clipW(0.2f, 5.0f);
        FrameBuffer alone, shared;
        TextureCopy texture;
        test_support::oneLevelTexture(texture, 37, 23, wrapMode::repeat, [&](int, int, float* texel) {
            for (int i = 0; i < 4; ++i) texel[i] = unit(rng);
        });
        for (int scene = 0; scene < 40; ++scene) {
            SCOPED_TRACE("scene " + std::to_string(scene));
            test_support::resetFrameBuffer(alone, 300, 260, 0.0f);
            test_support::resetFrameBuffer(shared, 300, 260, 0.0f);
            const RasterInputs in = test_support::randomRasterInputs(rng, texture, openGL);
            const RasterLoop loop = scene % 4 == 3 ? RasterLoop::Reference : RasterLoop::Simd;
            RasterInputs withHelper = in;
            withHelper.rowSharing = &sharing;
            int countAlone = 0, countShared = 0;
            for (int i = 0; i < 6; ++i) {
                Vertex window[3], clip[3];
                for (int k = 0; k < 3; ++k) {
                    window[k].position[0] = x(rng);
                    window[k].position[1] = y(rng);
                    window[k].position[2] = unit(rng);
                    window[k].position[3] = 1;
                    for (float& c : window[k].color) c = unit(rng);
                    window[k].texCoord[0] = texCoord(rng);
                    window[k].texCoord[1] = texCoord(rng);
                    clip[k].position[3] = clipW(rng);
                }
                stage::rasterize(in, window, clip, alone, countAlone, loop);
                stage::rasterize(withHelper, window, clip, shared, countShared, loop);
            }
            ASSERT_EQ(countAlone, countShared);
            test_support::expectSameFrameBuffer(alone, shared);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
