// The panel background against a plain fill of a buffer of the same size: the
// background is rendered whenever the panel's size or DPI changes (a resize
// drag renders it on every step), so it should cost no more than a few fills.
// Run: build/bench/lumaro-common/bench/lumaro_render_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/caption_icon.h"
#include "render/colours.h"
#include "render/panel_background.h"

namespace {

void BM_PlainFill(benchmark::State& state) {
  const auto width = static_cast<size_t>(state.range(0));
  const auto height = static_cast<size_t>(state.range(1));
  for (auto _ : state) {
    std::vector<uint32_t> pixels(width * height, lumaro::render::kBackgroundColour);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_PanelBackground(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int dpi = static_cast<int>(state.range(2));
  for (auto _ : state) {
    lumaro::render::PixelBuffer image = lumaro::render::render_panel_background(width, height, dpi);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_CaptionIcon(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    lumaro::render::PixelBuffer icon = lumaro::render::render_caption_icon(size);
    benchmark::DoNotOptimize(icon.pixels.data());
  }
}

BENCHMARK(BM_PlainFill)->Args({320, 1000});
BENCHMARK(BM_PanelBackground)->Args({320, 1000, 96})->Args({320, 1000, 144});
// The same panel as it is sized at 144 DPI (320 logical pixels wide).
BENCHMARK(BM_PlainFill)->Args({480, 1000});
BENCHMARK(BM_PanelBackground)->Args({480, 1000, 144});
BENCHMARK(BM_CaptionIcon)->Arg(24)->Arg(36);

}  // namespace
