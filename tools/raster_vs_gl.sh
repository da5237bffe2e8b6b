#!/usr/bin/env bash
# The rasterizer against the display's GL (llvmpipe, LP_NUM_THREADS=2 unless
# set), size class by size class: stages_bench and stages_gl_bench back to
# back for a few rounds, then each side's median rate per class. The speed of
# a shared virtual machine swings between moments, so a class is decided on
# medians of rounds taken in turn, not on one run of each.
#
#   tools/with-xvfb.sh tools/raster_vs_gl.sh [build folder [rounds]]
#
# Prints a markdown table (million pixels a second) and, for each rule set
# and thread count, the classes where ours is ahead. Needs a build with the
# benchmarks (the default preset).
set -euo pipefail

build=${1:-build}
rounds=${2:-3}
for program in "$build/renderer/stages_bench" "$build/renderer/stages_gl_bench"; do
    [[ -x $program ]] || { echo "raster_vs_gl: no $program; build the default preset first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

for round in $(seq "$rounds"); do
    "$build/renderer/stages_bench" --benchmark_filter='RasterizeTriangle/.*simd:1|OpenGLRules/.*trilinear:0' \
        --benchmark_min_time=0.2 --benchmark_format=csv >"$work/ours$round.csv" 2>/dev/null
    "$build/renderer/stages_gl_bench" --benchmark_min_time=0.2 --benchmark_format=csv >"$work/gl$round.csv" 2>/dev/null
done

echo "Rasterizer against llvmpipe ($LP_NUM_THREADS threads), median of $rounds rounds, Mpx/s; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
cat "$work"/*.csv | awk -F, '
function median(key,    n, i, j, v, t) {
    n = count[key]
    if (n == 0) return -1
    for (i = 1; i <= n; ++i) v[i] = value[key, i]
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
$1 ~ /^"BM_/ {
    name = $1; gsub(/"/, "", name)
    n = split(name, part, "/")
    px = part[2]; mode = part[3]; depth = part[4]
    sub(/px:/, "", px); sub(/mode:/, "", mode); sub(/depth:/, "", depth)
    if (part[1] == "BM_GLTriangle") side = "gl"
    else {
        threads = part[6]; sub(/threads:/, "", threads)
        side = (part[1] == "BM_RasterizeTriangle" ? "designed " : "OpenGL ") threads
    }
    key = px SUBSEP mode SUBSEP depth SUBSEP side
    value[key, ++count[key]] = $11 / 1e6
    classes[px SUBSEP mode SUBSEP depth] = 1
}
END {
    split("untextured affine perspective", modeName, " ")
    split("designed 1|designed 2|OpenGL 1|OpenGL 2", sides, "|")
    print "| pixels | texture | depth test | llvmpipe | designed, 1 thread | designed, 2 threads | OpenGL rules, 1 thread | OpenGL rules, 2 threads |"
    print "|---:|---|---|---:|---:|---:|---:|---:|"
    split("10 1000 100000", sizes, " ")
    for (s = 1; s <= 3; ++s) for (m = 0; m <= 2; ++m) for (d = 0; d <= 1; ++d) {
        c = sizes[s] SUBSEP m SUBSEP d
        if (!(c in classes)) continue
        gl = median(c SUBSEP "gl")
        line = "| " sizes[s] " | " modeName[m + 1] " | " (d ? "yes" : "no") " | " sprintf("%.0f", gl)
        for (k = 1; k <= 4; ++k) {
            ours = median(c SUBSEP sides[k])
            if (ours < 0) { line = line " | -"; continue }
            total[k]++
            if (ours > gl) ahead[k]++
            line = line " | " sprintf("%.0f", ours) (ours > gl ? "" : " (behind)")
        }
        print line " |"
    }
    print ""
    for (k = 1; k <= 4; ++k) printf "%s thread(s): ahead in %d of %d classes\n", sides[k], ahead[k], total[k]
}'
