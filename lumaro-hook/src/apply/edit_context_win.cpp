#include "apply/edit_context_win.h"

#include <richedit.h>

#include <algorithm>
#include <optional>

#include "apply/answer_text.h"
#include "apply/sent_range.h"
#include "base/ascii.h"
#include "base/text_win.h"
#include "base/utf8.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"

namespace lumaro::hook {
namespace {

// Whole-text reads stop here, so a huge document cannot make the panel
// allocate without bound.
constexpr int kMaxWholeTextUnits = 8388608;
constexpr DWORD kMaxRangeUnits = 32768;

std::string lower_class_name(HWND window) {
  wchar_t name[256] = {};
  const int n = GetClassNameW(window, name, 256);
  std::string out;
  for (int i = 0; i < n; ++i) out += name[i] < 0x80 ? ascii_lower(static_cast<char>(name[i])) : '?';
  return out;
}

bool is_rich_edit_class(const std::string& lower) { return lower.find("richedit") != std::string::npos; }

struct Search {
  HWND best = nullptr;
  int64_t best_area = -1;
};

BOOL CALLBACK consider_child(HWND child, LPARAM param) noexcept {
  Search& search = *reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(child)) return TRUE;
  const std::string name = lower_class_name(child);
  if (name != "edit" && !is_rich_edit_class(name)) return TRUE;
  RECT r{};
  if (!GetWindowRect(child, &r)) return TRUE;
  const int64_t area = int64_t{r.right - r.left} * int64_t{r.bottom - r.top};
  if (area > search.best_area) {
    search.best = child;
    search.best_area = area;
  }
  return TRUE;
}

// `capped` tells whether the text was longer than what is read.
std::wstring whole_text(HWND edit, bool& capped) {
  const int full = GetWindowTextLengthW(edit);
  const int length = std::min(full, kMaxWholeTextUnits);
  capped = full > length;
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

std::wstring rich_range(HWND edit, DWORD lo, DWORD units) {
  std::wstring text(static_cast<size_t>(units) + 1, L'\0');
  TEXTRANGEW range{};
  range.chrg.cpMin = static_cast<LONG>(lo);
  range.chrg.cpMax = static_cast<LONG>(lo + units);
  range.lpstrText = text.data();
  const LRESULT got = SendMessageW(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, units)));
  return text;
}

}  // namespace

HWND find_edit(HWND target) noexcept {
  Search search;
  EnumChildWindows(target, consider_child, reinterpret_cast<LPARAM>(&search));
  return search.best;
}

EditContext read_context(HWND target) {
  EditContext context;
  const HWND edit = find_edit(target);
  if (!edit) return context;
  DWORD a = 0, b = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  const DWORD lo = std::min(a, b), hi = std::max(a, b);
  const bool rich = is_rich_edit_class(lower_class_name(edit));
  std::wstring wide;
  bool capped = false;
  if (lo == hi) {
    wide = whole_text(edit, capped);
    context.source = ContextSource::whole_document;
  } else {
    if (rich) {
      const DWORD units = std::min(hi - lo, kMaxRangeUnits);
      capped = units < hi - lo;
      wide = rich_range(edit, lo, units);
    } else {
      bool ignored = false;
      const std::wstring all = whole_text(edit, ignored);
      const size_t from = std::min<size_t>(lo, all.size()), to = std::min<size_t>(hi, all.size());
      wide = all.substr(from, to - from);
    }
    context.source = ContextSource::selection;
  }
  const std::string full = to_utf8(wide);
  context.text = std::string(cut_context(full, kContextBytes));
  context.cut = capped || context.text.size() < full.size();
  context.edit = window_id(edit);
  context.selection_start = lo;
  context.selection_end = hi;
  return context;
}

ApplyOutcome apply_answer(HWND target, const EditContext& asked, std::string_view answer) {
  EditContext context = asked;
  if (context.source == ContextSource::none) {
    context = read_context(target);
    if (context.source == ContextSource::none) return ApplyOutcome::no_edit;
  }
  const HWND edit = window_handle(context.edit);
  if (!IsWindow(edit)) return ApplyOutcome::no_edit;
  // Only what was sent is replaced, where it stands now: the rest of a
  // document or selection too long to send is kept, and so is text typed
  // since. A rich edit's whole text gives CR LF for one paragraph mark.
  bool capped = false;
  const std::string current = to_utf8(whole_text(edit, capped));
  const size_t start = context.source == ContextSource::whole_document ? 0 : context.selection_start;
  const bool rich = is_rich_edit_class(lower_class_name(edit));
  const std::optional<EditRange> range = locate_sent_text(current, context.text, start, rich);
  if (!range) {
    log_line("문서가 바뀌어 적용하지 않음");
    return ApplyOutcome::changed;
  }
  const std::wstring wide = to_wide(with_crlf_breaks(extract_code_block(answer)));
  SendMessageW(edit, EM_SETSEL, range->start, static_cast<LPARAM>(range->end));
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
  log_line("문서에 적용 " + std::to_string(count_code_points(answer)) + "자");
  return ApplyOutcome::applied;
}

}  // namespace lumaro::hook
