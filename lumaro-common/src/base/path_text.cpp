#include "base/path_text.h"

namespace lumaro {
namespace {

template <typename C>
size_t last_separator(std::basic_string_view<C> path) noexcept {
  for (size_t i = path.size(); i > 0; --i) {
    if (is_path_separator(path[i - 1])) return i - 1;
  }
  return std::basic_string_view<C>::npos;
}

template <typename C>
std::optional<std::basic_string_view<C>> parent_of_any(std::basic_string_view<C> path) noexcept {
  const size_t sep = last_separator(path);
  if (sep == std::basic_string_view<C>::npos) return std::nullopt;
  return path.substr(0, sep);
}

template <typename C>
std::basic_string_view<C> file_name_of_any(std::basic_string_view<C> path) noexcept {
  const size_t sep = last_separator(path);
  return sep == std::basic_string_view<C>::npos ? path : path.substr(sep + 1);
}

template <typename C>
std::basic_string<C> join_any(std::basic_string_view<C> base, std::basic_string_view<C> name) {
  std::basic_string<C> out(base);
  if (!out.empty() && !is_path_separator(out.back())) out += C('\\');
  out += name;
  return out;
}

}  // namespace

std::optional<std::string_view> parent_of(std::string_view path) noexcept { return parent_of_any(path); }
std::optional<std::wstring_view> parent_of(std::wstring_view path) noexcept { return parent_of_any(path); }
std::string_view file_name_of(std::string_view path) noexcept { return file_name_of_any(path); }
std::wstring_view file_name_of(std::wstring_view path) noexcept { return file_name_of_any(path); }
std::string join_path(std::string_view base, std::string_view name) { return join_any(base, name); }
std::wstring join_path(std::wstring_view base, std::wstring_view name) { return join_any(base, name); }

}  // namespace lumaro
