// Decoding the browser's length-prefixed messages from standard-input-sized
// reads, against a plain copy of the same bytes (the floor any decoder sits
// on). Run by hand:
//   lumaro_stream_bench --benchmark_filter=Frames
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "relay/native_frames.h"

namespace lumaro {
namespace {

constexpr size_t kReadBytes = 65536;  // what the relay asks of each read

// 4 MiB of messages of `size` bytes each.
std::string framed_stream(size_t size) {
  std::string message = "{\"context\":\"";
  while (message.size() + 3 < size) message += "한";
  message.resize(size - 2, 'x');
  message += "\"}";
  std::string stream;
  while (stream.size() < (4u << 20)) stream += frame_message(message);
  return stream;
}

void BM_FramesDecode(benchmark::State& state) {
  const std::string stream = framed_stream(static_cast<size_t>(state.range(0)));
  size_t messages = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    FrameDecoder decoder;
    for (size_t at = 0; at < stream.size(); at += kReadBytes) {
      decoder.feed(std::string_view(stream).substr(at, kReadBytes), [&](std::string_view m) {
        benchmark::DoNotOptimize(m.data());
        ++messages;
        bytes += m.size();
      });
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesDecode)->Arg(200)->Arg(4096)->Arg(40000)->Arg(500000);

void BM_FramesPlainCopy(benchmark::State& state) {
  const std::string stream = framed_stream(static_cast<size_t>(state.range(0)));
  std::vector<char> into(kReadBytes);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kReadBytes) {
      const size_t n = std::min(kReadBytes, stream.size() - at);
      std::memcpy(into.data(), stream.data() + at, n);
      benchmark::DoNotOptimize(into.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FramesPlainCopy)->Arg(200)->Arg(4096)->Arg(40000)->Arg(500000);

}  // namespace
}  // namespace lumaro
