#include "setup/setup_text.h"

#include "base/placeholders.h"

namespace lumaro {
namespace {

constexpr std::string_view kIndent = "      ";

std::string concat(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out.append(part.data(), part.size());
  return out;
}

bool ascii_iequals(std::wstring_view a, std::wstring_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const Bilingual& held_file_advice(std::wstring_view file_name) noexcept {
  if (ascii_iequals(file_name, L"lumaro-host.exe") || ascii_iequals(file_name, L"com.lumaro.browser.json")) {
    return setup_text::kCloseBrowser;
  }
  if (ascii_iequals(file_name, L"lumaro-hook.dll")) return setup_text::kClosePanelPrograms;
  return setup_text::kCloseHolder;
}

FilledText fill(const Bilingual& text, std::initializer_list<std::string_view> values) {
  return {fill_placeholders(text.ko, values), fill_placeholders(text.en, values)};
}

std::string step_heading(int index, int total, const FilledText& text) {
  const std::string number = std::to_string(index);
  const std::string of = std::to_string(total);
  return concat({"[", number, "/", of, "] ", text.ko, "\n", kIndent, text.en, "\n"});
}

std::string step_outcome(const Bilingual& outcome) {
  return concat({kIndent, "-> ", outcome.ko, " / ", outcome.en, "\n"});
}

std::string error_lines(const FilledText& text) {
  return concat({kIndent, "오류: ", text.ko, "\n", kIndent, "Error: ", text.en, "\n"});
}

std::string note_lines(const FilledText& text) { return concat({kIndent, text.ko, "\n", kIndent, text.en, "\n"}); }

}  // namespace lumaro
