#include "hwp/hangul_steps.h"

#include <algorithm>

#include "base/context_cut.h"
#include "base/utf8.h"
#include "hwp/answer_content.h"
#include "hwp/doc_text.h"
#include "log/log.h"

namespace lumaro {
namespace {

const HwpError kNoClient{HwpErrorKind::Com, "클라이언트 준비 실패", std::nullopt};

}  // namespace

std::string document_name(const std::optional<std::string>& path) {
  if (!path) return "저장 전 문서";
  const size_t cut = path->find_last_of("\\/");
  std::string name = cut == std::string::npos ? *path : path->substr(cut + 1);
  return name.empty() ? "저장 전 문서" : name;
}

std::string status_line(const reply::StatusInfo& info) {
  const std::string name = document_name(info.path);
  if (info.page_count && *info.page_count > 0) {
    return "한글 연결됨 · " + name + " · " + std::to_string(*info.page_count) + "쪽";
  }
  return "한글 연결됨 · " + name;
}

StatusOutcome hangul_status_step(const HwpCaller* caller, const HangulLimits& limits) {
  if (!caller) return {false, "한글 연결 실패"};
  auto r = (*caller)(cmd::Status{}, limits.status_ms);
  if (!r) return {false, "한글 연결 실패 · " + user_message(r.error())};
  if (auto* info = std::get_if<reply::StatusInfo>(&*r)) return {true, status_line(*info)};
  return {true, "한글 연결됨"};
}

Result<ReadOutcome, UserText> hangul_read_step(const HwpCaller* caller, const HangulLimits& limits) {
  if (!caller) return UserText{user_message(kNoClient)};
  ReadOutcome out;
  auto status = (*caller)(cmd::Status{}, limits.status_ms);
  if (!status) return UserText{user_message(status.error())};
  if (auto* info = std::get_if<reply::StatusInfo>(&*status)) out.snapshot = info->path;

  auto selection = (*caller)(cmd::ReadSelection{}, limits.read_ms);
  if (!selection) return UserText{user_message(selection.error())};
  auto* read = std::get_if<reply::SelectionText>(&*selection);
  if (!read) return UserText{user_message(HwpError{HwpErrorKind::Com, "선택 영역 응답 형식 다름", std::nullopt})};

  std::string label;
  if (read->selected) {
    if (!is_blank(read->text)) {
      out.context = std::move(read->text);
      out.selection = true;
      label = "선택 영역";
    }
  } else {
    auto paragraph = (*caller)(cmd::ReadParagraph{}, limits.read_ms);
    if (paragraph) {
      if (auto* p = std::get_if<reply::ParagraphText>(&*paragraph); p && !is_blank(p->text)) {
        out.context = std::move(p->text);
        label = "현재 문단";
      }
    }
  }
  if (!label.empty()) {
    out.fingerprint = read_fingerprint(out.context);
    const bool truncated = out.context.size() > kMaxReadContextBytes;
    // Never through an identifier: the host masks only identifiers it sees
    // whole, and what it would see is this front.
    if (truncated) out.context.resize(identifier_safe_cut(out.context, kMaxReadContextBytes).size());
    out.note = label + " " + std::to_string(char_count(out.context)) + "자 함께 보냄";
    if (truncated) {
      out.note += " (길어서 앞부분만)";
      out.cut_after = char_count(out.context);
    }
  }
  return out;
}

namespace {

const HwpError kUnexpectedReply{HwpErrorKind::Com, "응답 형식 다름", std::nullopt};

// Why the answer to `read` must not be written now: the refusal note when
// the selection or the paragraph it read no longer holds that text. None
// when it does, or when a read selection has been cleared since.
std::optional<std::string> changed_since(const HwpCaller& call, const DocumentRead& read,
                                         const HangulLimits& limits) {
  if (!read.text) return std::nullopt;
  if (read.selection) {
    auto now = call(cmd::ReadSelection{}, limits.read_ms);
    if (!now) return user_message(now.error());
    auto* selection = std::get_if<reply::SelectionText>(&*now);
    if (!selection) return user_message(kUnexpectedReply);
    if (!selection->selected) return std::nullopt;
    if (read_fingerprint(selection->text) != *read.text) return kChangedPartNote;
    return std::nullopt;
  }
  auto now = call(cmd::ReadParagraph{}, limits.read_ms);
  if (!now) {
    // A selection made since: the answer would replace it.
    if (now.error().kind == HwpErrorKind::Unsupported) return kChangedPartNote;
    return user_message(now.error());
  }
  auto* paragraph = std::get_if<reply::ParagraphText>(&*now);
  if (!paragraph) return user_message(kUnexpectedReply);
  // A caret not put back would take the answer elsewhere.
  if (!paragraph->restored || read_fingerprint(paragraph->text) != *read.text) return kChangedPartNote;
  return std::nullopt;
}

HwpResult<HwpReply> apply_content(const HwpCaller& call, const std::string& content, bool selection,
                                  const HangulLimits& limits, std::string& message) {
  if (is_table_candidate(content)) {
    if (auto table = table_data(parse_pipe_rows(content))) {
      message = "표를 만들었습니다.";
      const uint32_t limit = table_time_limit_ms(table->rows, table->cols);
      return call(cmd::CreateTable{std::move(table->cells), table->rows, table->cols, 150.0, false}, limit);
    }
  }
  if (selection) {
    auto replaced = call(cmd::ReplaceSelection{content}, limits.text_ms);
    if (replaced || replaced.error().kind != HwpErrorKind::NoSelection) {
      message = "선택 영역을 교체했습니다.";
      return replaced;
    }
    message = "선택이 풀려 커서 위치에 넣었습니다.";
    return call(cmd::InsertAtCursor{content}, limits.text_ms);
  }
  message = "커서 위치에 넣었습니다.";
  return call(cmd::InsertAtCursor{content}, limits.text_ms);
}

}  // namespace

std::string hangul_apply_step(const HwpCaller* caller, std::string_view answer,
                              const std::vector<DocumentRead>& reads, const HangulLimits& limits) {
  if (reads.empty()) return kUnknownAnswerNote;
  if (!caller) return user_message(kNoClient);
  auto status = (*caller)(cmd::Status{}, limits.status_ms);
  if (!status) return user_message(status.error());
  auto read = reads.begin();
  if (auto* info = std::get_if<reply::StatusInfo>(&*status)) {
    read = std::find_if(reads.begin(), reads.end(), [&](const DocumentRead& r) { return r.path == info->path; });
    if (read == reads.end()) {
      return user_message(HwpError{HwpErrorKind::InvalidArg, "문서가 바뀌었습니다. 다시 요청하십시오.", std::nullopt});
    }
  }
  const bool selection = read->selection;
  if (selection && read->cut_after) {
    return "선택 영역이 길어 앞부분 " + std::to_string(*read->cut_after) +
           "자만 보냈으므로 적용하지 않았습니다. 선택 영역 전체를 바꾸면 보내지 않은 뒷부분이 지워집니다. "
           "더 짧게 선택해 다시 요청하십시오.";
  }
  auto content = answer_content(answer);
  if (!content) return user_message(HwpError{HwpErrorKind::InvalidArg, "반영할 글이 없음", std::nullopt});
  if (auto refused = changed_since(*caller, *read, limits)) return *refused;

  std::string message;
  auto done = apply_content(*caller, *content, selection, limits, message);
  if (!done) return user_message(done.error());
  uint32_t undo = 1;
  if (auto* inserted = std::get_if<reply::Inserted>(&*done)) undo = inserted->undo_steps;
  if (auto* table = std::get_if<reply::TableCreated>(&*done)) undo = table->undo_steps;
  log_line("한글 적용 " + std::to_string(char_count(answer)) + "자");
  return message + " 한글의 실행 취소(Ctrl+Z) " + std::to_string(undo) + "회로 되돌릴 수 있습니다.";
}

}  // namespace lumaro
