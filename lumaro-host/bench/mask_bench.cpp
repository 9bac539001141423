// What masking a question's context and restoring an answer cost: a full
// 32768-byte Korean document with identifiers here and there, the same
// document with none, and the restore of a streamed answer in small pieces.
// Built into lumaro_stream_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/prompt.h"
#include "mask/personal_mask.h"

namespace lumaro {
namespace {

const char* const kParagraphs[] = {
    "2024. 12. 31. 기준으로 사업 추진 현황을 점검하였으며 집행액은 1,234,567원임. ",
    "문서번호 행정안전부-1234(2025. 1. 5.)에 따라 신청서를 접수하고 결과를 통보함. ",
    "회의는 오전 10:30에 본관 2층 회의실에서 개최하며 참석 대상은 45명임. ",
    "담당 김민준 주무관(010-2345-6789, minjun.kim@korea.kr)에게 문의 바람. ",
    "신청인 주민등록번호 900101-1234567, 환급 계좌 국민은행 123-45-678901. ",
};

// Paragraphs in turn until the context limit; every fifth holds identifiers
// unless `plain`.
std::string document(bool plain) {
  std::string text;
  for (size_t i = 0;; ++i) {
    const std::string_view p = kParagraphs[plain ? i % 3 : i % 5];
    if (text.size() + p.size() > kMaxContextBytes) break;
    text += p;
    if (i % 7 == 6) text += '\n';
  }
  text.append(kMaxContextBytes - text.size(), ' ');
  return text;
}

void mask_document(benchmark::State& state, bool plain) {
  const std::string text = document(plain);
  size_t masked = 0;
  for (auto _ : state) {
    PersonalMasker masker;  // a fresh conversation each time: the slow case
    MaskCounts counts;
    std::string out = masker.mask(text, counts);
    benchmark::DoNotOptimize(out);
    masked = counts.total();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["masked"] = static_cast<double>(masked);
}

void BM_MaskContext32k(benchmark::State& state) { mask_document(state, false); }
void BM_MaskContext32kNoIdentifiers(benchmark::State& state) { mask_document(state, true); }

// An answer that repeats the masked document, cut into 24-byte pieces as a
// tool streams it.
void BM_RestoreStreamedAnswer(benchmark::State& state) {
  PersonalMasker masker;
  MaskCounts counts;
  const std::string answer = masker.mask(document(false), counts);
  std::vector<std::string_view> pieces;
  for (size_t i = 0; i < answer.size(); i += 24) pieces.push_back(std::string_view(answer).substr(i, 24));
  for (auto _ : state) {
    StreamRestorer restorer(masker);
    size_t bytes = 0;
    for (std::string_view piece : pieces) bytes += restorer.push(piece).size();
    bytes += restorer.flush().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
  state.counters["pieces"] = static_cast<double>(pieces.size());
}

BENCHMARK(BM_MaskContext32k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskContext32kNoIdentifiers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreStreamedAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro
