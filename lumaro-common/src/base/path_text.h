// Splitting and joining Windows paths as text, for narrow (UTF-8) and wide
// strings alike. Both "\" and "/" separate; nothing touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

inline constexpr bool is_path_separator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// The text before the last separator ("C:\a" for "C:\a\b.exe", "" for
// "\b.exe"), or nothing when there is no separator.
std::optional<std::string_view> parent_of(std::string_view path) noexcept;
std::optional<std::wstring_view> parent_of(std::wstring_view path) noexcept;

// The text after the last separator; the whole path when there is none.
std::string_view file_name_of(std::string_view path) noexcept;
std::wstring_view file_name_of(std::wstring_view path) noexcept;

// `base` and `name` joined with one backslash ("x\" + "y" gives "x\y"; an
// empty base gives the bare name).
std::string join_path(std::string_view base, std::string_view name);
std::wstring join_path(std::wstring_view base, std::wstring_view name);

}  // namespace lumaro
