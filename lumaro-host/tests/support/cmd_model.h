// What a Windows program receives from a command line, modelled for tests
// and fuzzers that check the quoting in cli/command_line_quoting.h: the wide
// text CreateProcessW gets, and cmd.exe's reading of a line that starts a
// script. Pure functions, no state.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crt_split.h"

namespace lumaro::testing_support {

// UTF-8 to the platform's wide text (UTF-16 on Windows, UTF-32 elsewhere), as
// CreateProcessW would receive it. `s` must be valid UTF-8.
inline std::wstring widen(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

// cmd.exe's percent expansion on a command line (not in a batch file): a
// defined name between two "%" is replaced, otherwise the first "%" stays and
// scanning goes on right after it. Defined here: cd (with the empty
// substring form) and a few ordinary variables, whose expansion shows up as a
// marker that no test argument contains.
inline std::string expand_percents(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '%') {
      out += s[i++];
      continue;
    }
    const size_t close = s.find('%', i + 1);
    if (close == std::string::npos) {
      out += s[i++];
      continue;
    }
    std::string name = s.substr(i + 1, close - i - 1);
    const std::string modifier = name.find(':') == std::string::npos ? "" : name.substr(name.find(':'));
    name = name.substr(0, name.find(':'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool defined = name == "cd" || name == "path" || name == "var" || name == "temp";
    if (!defined) {
      out += s[i++];
      continue;
    }
    out += (name == "cd" && modifier == ":~,") ? "" : "<EXPANDED>";
    i = close + 1;
  }
  return out;
}

// The arguments a script started by `line` hands on with %*, as a C-runtime
// program reads them (the script itself first); nothing when cmd.exe would
// see a metacharacter outside quotes or a quote left open.
inline std::optional<std::vector<std::string>> through_cmd(const std::string& line) {
  const std::string switches = " /e:ON /v:OFF /d /c ";
  const size_t at = line.find(switches);
  if (at == std::string::npos) return std::nullopt;
  std::string rest = expand_percents(line.substr(at + switches.size()));
  // /c with more than two quotes: the first and the last one go.
  if (rest.empty() || rest.front() != '"') return std::nullopt;
  rest.erase(0, 1);
  const size_t last = rest.rfind('"');
  if (last == std::string::npos) return std::nullopt;
  rest.erase(last, 1);
  bool in_quotes = false;
  for (const char c : rest) {
    if (c == '"') in_quotes = !in_quotes;
    if (!in_quotes && std::string_view("&|<>^()\r\n").find(c) != std::string_view::npos) return std::nullopt;
  }
  if (in_quotes) return std::nullopt;
  return crt_split(rest);
}

}  // namespace lumaro::testing_support
