// Benchmarks of the software stages: lighting a mesh face's vertices and
// clipping typical polygons, each under the designed rules and OpenGL's, and the
// rasterizer on small (~10 px), medium (~1,000 px) and large (~100,000 px)
// triangles, untextured and textured (affine and perspective), with and
// without the depth test, through both pixel loops. stages_gl_bench draws
// the same triangles with the display's GL for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "RowSharing.h"
#include "Stages.h"
#include "test_support.h"

namespace {

Vertex clipVertex(float x, float y, float z, float w) {
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = w;
    v.color[0] = 1;
    v.color[3] = 1;
    v.normal[2] = 1;
    return v;
}

// Typical polygons: a triangle wholly inside, the demonstration's quad under
// perspective partly outside, its five-sided polygon reaching past three
// sides, and a triangle with a corner behind the eye.
std::vector<VertexList> typicalPolygons() {
    return {
        {clipVertex(-0.5f, -0.4f, 0.1f, 1), clipVertex(0.6f, -0.3f, 0.2f, 1), clipVertex(0.1f, 0.7f, 0.3f, 1)},
        {clipVertex(-1.3f, -0.9f, 0.5f, 1.2f), clipVertex(0.4f, -0.8f, 0.5f, 1.1f), clipVertex(0.5f, 1.4f, 0.4f, 1.3f),
         clipVertex(-1.2f, 1.2f, 0.4f, 1.4f)},
        {clipVertex(-1.2f, -1.2f, 0, 1), clipVertex(0.7f, -1.1f, 0, 1), clipVertex(1.2f, 0.1f, 0, 1),
         clipVertex(0.1f, 0.6f, 0, 1), clipVertex(-0.5f, 0.4f, 0, 1)},
        {clipVertex(0, 0, 0, -1), clipVertex(0.5f, 0, 0, 1), clipVertex(0, 0.5f, 0, 1)},
    };
}

void BM_ClipPolygon(benchmark::State& state) {
    const VertexList polygon = typicalPolygons()[state.range(0)];
    VertexList out;
    for (auto _ : state) {
        out.clear();
        stage::clip(polygon, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    const char* names[] = {"inside_triangle", "perspective_quad", "demo_polygon", "behind_eye"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ClipPolygon)->DenseRange(0, 3);

void BM_ClipPolygonOpenGL(benchmark::State& state) {
    const VertexList polygon = typicalPolygons()[state.range(0)];
    VertexList out;
    PipelineRules rules;
    rules.openGL = true;
    for (auto _ : state) {
        out.clear();
        stage::clip(polygon, out, rules);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    const char* names[] = {"inside_triangle", "perspective_quad", "demo_polygon", "behind_eye"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ClipPolygonOpenGL)->DenseRange(0, 3);

// A lit face of four vertices with the demonstration's light and material;
// argument 1: under OpenGL's rules (half vector, local viewer, clamping).
void BM_LightFace(benchmark::State& state) {
    LightingInputs in;
    in.light0Enabled = true;
    in.localViewer = true;
    in.rules.openGL = state.range(0) != 0;
    const float lightPosition[4] = {1, 1, 1, 0}, ambient[4] = {0.1f, 0.1f, 0.1f, 1}, white[4] = {1, 1, 1, 1};
    const float material[4] = {0.4f, 0.8f, 0.2f, 1}, specular[4] = {0.4f, 0.4f, 0.4f, 1};
    std::copy_n(lightPosition, 4, in.lightPosition);
    std::copy_n(ambient, 4, in.lightAmbient);
    std::copy_n(white, 4, in.lightDiffuse);
    std::copy_n(white, 4, in.lightSpecular);
    std::copy_n(material, 4, in.materialAmbient);
    std::copy_n(material, 4, in.materialDiffuse);
    std::copy_n(specular, 4, in.materialSpecular);
    in.materialShininess = 32;
    VertexList face;
    for (int i = 0; i < 4; ++i) {
        Vertex v = clipVertex(0.1f * static_cast<float>(i), 0.2f, -2, 1);
        const float n[3] = {0.3f * static_cast<float>(i), 0.4f, 0.8f};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) v.normal[k] = n[k] / length;
        face.push_back(v);
    }
    for (auto _ : state) {
        VertexList lit = face;
        stage::light(in, lit);
        benchmark::DoNotOptimize(lit.data());
    }
    state.SetItemsProcessed(state.iterations() * 4);
    state.SetLabel(in.rules.openGL ? "OpenGL's rules" : "designed rules");
}
BENCHMARK(BM_LightFace)->Arg(0)->Arg(1);

// Triangle of a fixed, non-axis-aligned shape scaled to about `pixels`
// pixels, placed in a 640 x 640 frame buffer.
constexpr int kFrame = 640;
constexpr float kShape[3][2] = {{0.1f, 0.2f}, {1.0f, 0.35f}, {0.4f, 0.95f}};
constexpr float kShapeArea = 0.315f;

struct Scene {
    RasterInputs in;
    TextureCopy texture;
    FrameBuffer fb;
    int numRasterized = 0;
    Vertex window[3];
    Vertex clip[3];
};

enum Mode { Untextured, Affine, Perspective };

void setUp(Scene& scene, int pixels, Mode mode, bool depth) {
    scene.fb.resize(kFrame, kFrame);
    scene.in.depthTest = depth;
    scene.in.texture2D = mode != Untextured;
    scene.in.options.perspectiveTexturing = mode == Perspective;
    scene.in.texture = &scene.texture;
    test_support::oneLevelTexture(scene.texture, 256, 256, wrapMode::repeat, [](int, int, float* texel) {
        for (int i = 0; i < 4; ++i) texel[i] = 0.5f;
    });
    const float scale = std::sqrt(pixels / kShapeArea);
    const float w[3] = {1.0f, 2.0f, 3.0f};
    const float st[3][2] = {{0, 0}, {1, 0.2f}, {0.3f, 1}};
    for (int i = 0; i < 3; ++i) {
        Vertex& v = scene.window[i];
        v.position[0] = 8.3f + kShape[i][0] * scale;
        v.position[1] = 8.6f + kShape[i][1] * scale;
        v.position[2] = 0.9f;
        v.position[3] = 1;
        v.color[0] = 0.2f * i;
        v.color[1] = 0.5f;
        v.color[2] = 1 - 0.3f * i;
        v.color[3] = 1;
        v.texCoord[0] = st[i][0];
        v.texCoord[1] = st[i][1];
        scene.clip[i].position[3] = mode == Perspective ? w[i] : 1.0f;
    }
}

int pixelsWritten(Scene& scene, RasterLoop loop) {
    FrameBuffer& fb = scene.fb;
    std::fill(fb.color.begin(), fb.color.end(), -1.0f);
    stage::rasterize(scene.in, scene.window, scene.clip, fb, scene.numRasterized, loop);
    int count = 0;
    for (size_t i = 0; i < fb.color.size(); i += 4) count += fb.color[i] != -1.0f;
    std::fill(fb.depth.begin(), fb.depth.end(), 1.0f);
    return count;
}

// Threads of a benchmark row: 2 shares large triangles' rows with a second
// thread, as corvane does on two threads or more. The rows are timed by the
// clock on the wall, since the second thread's time is not the caller's.
void useThreads(Scene& scene, RowSharing& sharing, std::int64_t threads) {
    scene.in.rowSharing = threads > 1 ? &sharing : nullptr;
}

// Args: pixels, mode, depth test, loop (0 reference, 1 SIMD), threads.
void BM_RasterizeTriangle(benchmark::State& state) {
    Scene scene;
    RowSharing sharing;
    const Mode mode = static_cast<Mode>(state.range(1));
    const bool depth = state.range(2) != 0;
    const RasterLoop loop = state.range(3) ? RasterLoop::Simd : RasterLoop::Reference;
    setUp(scene, static_cast<int>(state.range(0)), mode, depth);
    useThreads(scene, sharing, state.range(4));
    const int pixels = pixelsWritten(scene, loop);
    float z = 0.9f;
    for (auto _ : state) {
        // Each triangle a little nearer, so the depth test passes and writes.
        for (Vertex& v : scene.window) v.position[2] = z;
        z -= 4e-6f;
        stage::rasterize(scene.in, scene.window, scene.clip, scene.fb, scene.numRasterized, loop);
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(double(pixels) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["px"] = pixels;
    const char* modes[] = {"untextured", "affine", "perspective"};
    state.SetLabel(std::string(modes[mode]) + (depth ? " depth" : "") + (state.range(3) ? " simd" : " reference") +
                   (state.range(4) > 1 ? " 2 threads" : " 1 thread"));
}
BENCHMARK(BM_RasterizeTriangle)
    ->ArgsProduct({{10, 1000, 100000}, {Untextured, Affine, Perspective}, {0, 1}, {0}, {1}})
    ->ArgsProduct({{10, 1000, 100000}, {Untextured, Affine, Perspective}, {0, 1}, {1}, {1, 2}})
    ->ArgNames({"px", "mode", "depth", "simd", "threads"})
    ->UseRealTime();

// The same triangles under OpenGL's rules (one loop serves both choices):
// perspective-correct colour always (the affine triangle's corners share
// one w, so there it leaves the divide out), and the texture sampled with
// its filters; Args: pixels, mode, depth test, minification filter (0
// nearest, 1 trilinear over the full mipmap chain), threads.
void BM_RasterizeTriangleOpenGLRules(benchmark::State& state) {
    Scene scene;
    RowSharing sharing;
    const Mode mode = static_cast<Mode>(state.range(1));
    setUp(scene, static_cast<int>(state.range(0)), mode, state.range(2) != 0);
    useThreads(scene, sharing, state.range(4));
    scene.in.rules.openGL = true;
    const bool trilinear = state.range(3) != 0;
    if (trilinear) {
        std::vector<TextureLevelSize> sizes;
        for (int side = 256; side >= 1; side /= 2) sizes.push_back({side, side});
        shapeTextureCopy(scene.texture, sizes);
        std::fill(scene.texture.block.begin(), scene.texture.block.end(), 0.5f);
        scene.texture.minFilter = filterMode::linearMipmapLinear;
        scene.texture.magFilter = filterMode::linear;
    } else {
        scene.texture.minFilter = scene.texture.magFilter = filterMode::nearest;
    }
    const int pixels = pixelsWritten(scene, RasterLoop::Simd);
    float z = 0.9f;
    for (auto _ : state) {
        for (Vertex& v : scene.window) v.position[2] = z;
        z -= 4e-6f;
        stage::rasterize(scene.in, scene.window, scene.clip, scene.fb, scene.numRasterized);
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(double(pixels) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["px"] = pixels;
    const char* modes[] = {"untextured", "affine", "perspective"};
    state.SetLabel(std::string(modes[mode]) + (state.range(2) ? " depth" : "") + (trilinear ? " trilinear" : "") +
                   " OpenGL rules" + (state.range(4) > 1 ? " 2 threads" : " 1 thread"));
}
BENCHMARK(BM_RasterizeTriangleOpenGLRules)
    ->ArgsProduct({{10, 1000, 100000}, {Untextured, Affine, Perspective}, {0, 1}, {0, 1}, {1, 2}})
    ->ArgNames({"px", "mode", "depth", "trilinear", "threads"})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
