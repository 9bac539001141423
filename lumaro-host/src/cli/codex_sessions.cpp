#include "cli/codex_sessions.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "cli/tool_line_cutter.h"

namespace lumaro {
namespace {

using json = nlohmann::json;

std::string join_dir(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "\\" + name; }

std::optional<std::string> search(std::string_view id, const SessionDirLister& list, const std::string& dir,
                                  int depth) {
  std::vector<SessionDirEntry> entries = list(dir);
  std::sort(entries.begin(), entries.end(),
            [](const SessionDirEntry& a, const SessionDirEntry& b) { return a.name > b.name; });
  for (const SessionDirEntry& e : entries) {
    if (e.is_dir) {
      if (depth + 1 > kCodexSessionMaxDepth) continue;
      if (auto found = search(id, list, join_dir(dir, e.name), depth + 1)) return found;
    } else if (e.name.find(id) != std::string::npos && e.name.ends_with(".jsonl")) {
      return join_dir(dir, e.name);
    }
  }
  return std::nullopt;
}

std::string string_or_empty(const json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool codex_conversation_id_ok(std::string_view id) noexcept {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::optional<std::string> find_codex_session_file(std::string_view id, const SessionDirLister& list) {
  if (!codex_conversation_id_ok(id)) return std::nullopt;
  return search(id, list, std::string(), 0);
}

std::optional<std::string> find_codex_session_file(std::string_view id, std::span<const SessionFileEntry> entries) {
  return find_codex_session_file(id, [&](const std::string& dir) {
    std::vector<SessionDirEntry> out;
    for (const SessionFileEntry& e : entries) {
      if (e.dir == dir) out.push_back({e.name, e.is_dir});
    }
    return out;
  });
}

std::optional<CodexTurnSettings> codex_turn_settings_from_reader(const ChunkReader& read) {
  constexpr std::string_view kMarker = "\"turn_context\"";
  std::optional<CodexTurnSettings> found;
  const ToolLineCutter::LineSink look = [&](std::string_view line) {
    if (found || line.find(kMarker) == std::string_view::npos) return;
    const json j = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return;
    const auto payload = j.find("payload");
    if (payload == j.end()) return;
    found = CodexTurnSettings{string_or_empty(*payload, "model"), string_or_empty(*payload, "effort")};
  };
  ToolLineCutter lines(kCodexMaxLineBytes);
  std::string buffer(64 * 1024, '\0');
  for (size_t got; !found && (got = read(buffer.data(), buffer.size())) > 0;) {
    // A line after the deciding one in the same piece does not count.
    if (!lines.feed(std::string_view(buffer.data(), got), look) && !found) return std::nullopt;
  }
  if (!found) {
    if (auto last = lines.rest()) look(*last);
  }
  return found;
}

std::optional<CodexTurnSettings> codex_turn_settings_from_text(std::string_view text) {
  return codex_turn_settings_from_reader([&text](char* buffer, size_t size) {
    const size_t n = std::min(size, text.size());
    text.copy(buffer, n);
    text.remove_prefix(n);
    return n;
  });
}

std::vector<std::string> codex_turn_settings_notes(const CodexTurnSettings& settings) {
  std::vector<std::string> notes{"§effort:" + settings.effort};
  if (!settings.model.empty()) notes.push_back("§model:" + settings.model);
  return notes;
}

}  // namespace lumaro
