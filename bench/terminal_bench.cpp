// What the terminal front-end writes: bytes (and time) for one changed cell and for a change of
// the whole screen, drawn from video memory frames as the interactive run draws them.

#include <benchmark/benchmark.h>

#include "host/screen_renderer.h"

namespace {

using ku::host::ScreenFrame;
using ku::host::ScreenRenderer;

ScreenFrame Filled(uint8_t c, uint8_t attribute) {
    ScreenFrame f;
    for (size_t i = 0; i < f.Cells.size(); i += 2) {
        f.Cells[i] = c;
        f.Cells[i + 1] = attribute;
    }
    return f;
}

void OneChangedCell(benchmark::State& state) {
    ScreenRenderer renderer;
    ScreenFrame frame = Filled(' ', 0x07);
    renderer.Render(frame);
    size_t bytes = 0;
    uint8_t c = 'A';
    for (auto _ : state) {
        // The monitor's counter in the top right corner ticking over.
        frame.Cells[(0 * 80 + 79) * 2] = c;
        c = c == 'A' ? 'B' : 'A';
        std::string out = renderer.Render(frame);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(OneChangedCell);

// Every cell changes, one attribute for all: a new listing.
void FullScreenChange(benchmark::State& state) {
    ScreenRenderer renderer;
    ScreenFrame frames[2] = {Filled('a', 0x07), Filled('b', 0x1F)};
    renderer.Render(frames[0]);
    size_t bytes = 0;
    int k = 1;
    for (auto _ : state) {
        std::string out = renderer.Render(frames[k]);
        k ^= 1;
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(FullScreenChange);

// Every cell changes and so does every attribute, with box-drawing characters (three bytes of
// UTF-8 each): the worst a frame can cost.
void FullScreenChangeEveryAttribute(benchmark::State& state) {
    ScreenRenderer renderer;
    ScreenFrame frames[2] = {Filled(0xC4, 0x07), Filled(0xCD, 0x07)};
    for (size_t i = 1; i < frames[1].Cells.size(); i += 4) frames[1].Cells[i] = 0x4E;
    renderer.Render(frames[0]);
    size_t bytes = 0;
    int k = 1;
    for (auto _ : state) {
        std::string out = renderer.Render(frames[k]);
        k ^= 1;
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(FullScreenChangeEveryAttribute);

}  // namespace

BENCHMARK_MAIN();
