// Cutting a tool's output into lines when one line is very long (a tool that
// prints a whole document as one JSON event), read in the output thread's
// 8 KiB pieces. Run by hand:
//   lumaro_stream_bench --benchmark_filter=LongToolLine
#include <benchmark/benchmark.h>

#include <string>

#include "cli/tool_line_cutter.h"

namespace lumaro {
namespace {

void BM_LongToolLine(benchmark::State& state) {
  const size_t line_bytes = static_cast<size_t>(state.range(0)) << 20;
  constexpr size_t kPiece = 8192;
  const std::string piece(kPiece, 'x');
  for (auto _ : state) {
    ToolLineCutter cutter(64u << 20);
    size_t lines = 0;
    for (size_t sent = 0; sent < line_bytes; sent += kPiece) {
      cutter.feed(piece, [&](std::string_view) { ++lines; });
    }
    cutter.feed("\n", [&](std::string_view text) { lines += text.size() == line_bytes; });
    if (lines != 1) state.SkipWithError("the line was not cut once");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line_bytes));
}
BENCHMARK(BM_LongToolLine)->Arg(32)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumaro
