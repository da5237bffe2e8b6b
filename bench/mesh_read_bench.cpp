// Reading a 1,000,000-face OBJ through the mesh reader: a 1000 x 1000 sphere
// with v/vt/vn corners, written once by our generator into a temporary
// folder. The read is timed on one thread and on as many as the reader takes
// by itself (one per processor), each row with its thread count; the mesh is
// the same either way. Run it as
//   uptime; build/corvane/mesh_read_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Mesh.h"

namespace {

namespace fs = std::filesystem;

struct BigObj {
    fs::path folder;
    std::string path;
    BigObj() {
        folder = fs::temp_directory_path() / ("mesh_read_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        path = (folder / "sphere_1m.obj").string();
        const std::string generate = std::string(GEN_CORVANE_DATA) + " --sphere 1000 1000 " + path;
        if (std::system(generate.c_str()) != 0) {
            std::fprintf(stderr, "cannot run %s\n", generate.c_str());
            std::exit(1);
        }
    }
    ~BigObj() { fs::remove_all(folder); }
};

// The argument is the thread count asked for; 0 leaves it to the reader.
void BM_ReadMillionFaces(benchmark::State& state) {
    static const BigObj obj;
    const int threads = static_cast<int>(state.range(0));
    std::size_t faces = 0;
    for (auto _ : state) {
        Mesh mesh;
        if (const MeshFileResult read = mesh.readFile(obj.path.c_str(), {}, threads); !read.ok) {
            state.SkipWithError(read.message.c_str());
            break;
        }
        faces = mesh.faces.size();
        benchmark::DoNotOptimize(mesh.faces.data());
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["MB"] = static_cast<double>(fs::file_size(obj.path)) / 1e6;
    state.counters["threads"] = meshReadThreads(threads);
}
BENCHMARK(BM_ReadMillionFaces)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
