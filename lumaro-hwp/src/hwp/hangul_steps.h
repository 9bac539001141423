// The host's three Hangul steps over a command channel to the automation
// worker: the status check when a panel opens, the read for a question and
// the apply of an answer. Pure: the caller hands in the channel (or none when
// no worker could be had). Runs on short-lived host worker threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hwp/document_read.h"
#include "hwp/hwp_command.h"
#include "hwp/hwp_error.h"

namespace lumaro {

// One command to the worker, with its time limit in milliseconds.
using HwpCaller = std::function<HwpResult<HwpReply>(const HwpCommand&, uint32_t limit_ms)>;

// The time limits of the steps; tests shorten them.
struct HangulLimits {
  uint32_t status_ms = 3000;
  uint32_t read_ms = 5000;
  uint32_t text_ms = 5000;
};

// The most of a read that goes with a question: no more than the host's
// prompt takes of a document, so that what the read records as sent is what
// the tool receives.
constexpr size_t kMaxReadContextBytes = 32768;

// "a.hwp", or "저장 전 문서" without a usable path.
std::string document_name(const std::optional<std::string>& path);
// "한글 연결됨 · a.hwp · 3쪽" and its shorter forms.
std::string status_line(const reply::StatusInfo& info);

struct StatusOutcome {
  bool ok = false;
  std::string text;
};
StatusOutcome hangul_status_step(const HwpCaller* caller, const HangulLimits& limits = {});

struct ReadOutcome {
  std::string context;                  // empty without context
  std::optional<std::string> snapshot;  // the document path at the read
  bool selection = false;               // the context is the selection
  std::optional<size_t> cut_after;      // characters sent, when the context was cut
  std::optional<uint64_t> fingerprint;  // read_fingerprint of the whole text read, with a context
  std::string note;                     // "선택 영역 12자 함께 보냄", or empty
};
// The read for a question, or the sentence that ends the question.
Result<ReadOutcome, UserText> hangul_read_step(const HwpCaller* caller, const HangulLimits& limits = {});

// The note for an answer whose read text no longer stands where it was read.
inline constexpr const char* kChangedPartNote = "문서의 그 부분이 바뀌어 적용하지 않았습니다. 다시 물어 보십시오.";
// The note for an answer that no kept read is known to have asked for.
inline constexpr const char* kUnknownAnswerNote =
    "이 답이 어느 문서에 대한 것인지 알 수 없어 적용하지 않았습니다. 다시 물어 보십시오.";

// Writes an answer into the document; the note for the panel. `reads` are
// the reads the answer may be the answer to, newest first: it goes only into
// a document one of them was read from, in that read's way (the selection
// replaced, or at the caret), and only while the selection, or the
// paragraph at the caret, still holds exactly the text that read took (a
// selection cleared since gets the answer at the caret, which deletes
// nothing). Without a read nothing is written. A selection whose read was
// cut is not replaced: the automation calls we may make cannot narrow a
// selection to its sent part, and replacing it whole would delete the part
// the answer never saw.
std::string hangul_apply_step(const HwpCaller* caller, std::string_view answer,
                              const std::vector<DocumentRead>& reads, const HangulLimits& limits = {});

}  // namespace lumaro
