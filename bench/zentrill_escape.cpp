// Escape-time work of one whole frame (no GL): every row of the grid, as
// display() computes it before drawing the row's cells.
#include <benchmark/benchmark.h>

#include <vector>

#include "escape_rows.h"

namespace {

using RowFunction = void (*)(const FrameSetup&, int, int*, float*);

// The row buffers are allocated once, before the timed loop, and every row overwrites them, so the
// figure holds the escape work and no allocation.
void runFrame(benchmark::State& state, const FrameSetup& frame, RowFunction row) {
    std::vector<int> its(frame.grid.gridWidth);
    std::vector<float> R(frame.grid.gridWidth);
    long cells = 0;
    for (auto _ : state) {
        for (int i = 0; i < frame.grid.gridHeight; ++i) {
            row(frame, i, its.data(), R.data());
            // Nothing reads the results, so handing both pointers to the library keeps the
            // compiler from dropping the row's work as unused.
            benchmark::DoNotOptimize(its.data());
            benchmark::DoNotOptimize(R.data());
        }
        // Widened before multiplying, so the product is formed in long; a 512 x 512 grid adds
        // 262,144 cells per iteration.
        cells += static_cast<long>(frame.grid.gridWidth) * frame.grid.gridHeight;
    }
    // kIsRate divides the total by the measured time, so cells must cover all iterations, not one
    // frame.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}

// Each setup is shared by a pair of benchmarks that differ only in the row function, so their
// times compare directly.
const FrameSetup juliaStart{CellGrid(juliaHomeView, 512, 512), true, startJuliaC};
const FrameSetup mandelbrotHome{CellGrid(mandelbrotHomeView, 512, 512), false, startJuliaC};

void BM_JuliaStartFrame(benchmark::State& state) { runFrame(state, juliaStart, escapeRow); }
void BM_JuliaStartFrameScalar(benchmark::State& state) { runFrame(state, juliaStart, escapeRowScalar); }
void BM_MandelbrotHomeFrame(benchmark::State& state) { runFrame(state, mandelbrotHome, escapeRow); }
void BM_MandelbrotHomeFrameScalar(benchmark::State& state) { runFrame(state, mandelbrotHome, escapeRowScalar); }

BENCHMARK(BM_JuliaStartFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JuliaStartFrameScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MandelbrotHomeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MandelbrotHomeFrameScalar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
