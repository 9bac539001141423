// The model and effort the Codex CLI recorded for a conversation, read from
// its session files under the user's profile.
#include <windows.h>

#include "base/file_win.h"
#include "base/text_win.h"
#include "base/unique_any_win.h"
#include "paths/user_paths.h"
#include "cli/codex_sessions.h"
#include "cli/tool_steps_win.h"

namespace lumaro {

std::vector<std::string> codex_turn_notes(const std::string& conversation_id) {
  if (!codex_conversation_id_ok(conversation_id)) return {};
  const std::wstring root = join_path(join_path(home_dir(), L".codex"), L"sessions");
  auto list = [&root](const std::string& relative) {
    std::vector<SessionDirEntry> entries;
    const std::wstring dir = relative.empty() ? root : join_path(root, to_wide(relative));
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find(FindFirstFileW(join_path(dir, L"*").c_str(), &found));
    if (!find) return entries;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      entries.push_back({to_utf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.get(), &found));
    return entries;
  };
  const auto file = find_codex_session_file(conversation_id, list);
  if (!file) return {};
  const UniqueFile session(CreateFileW(join_path(root, to_wide(*file)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!session) return {};
  const auto settings = codex_turn_settings_from_reader([&session](char* buffer, size_t size) -> size_t {
    DWORD got = 0;
    if (!ReadFile(session.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
  });
  return settings ? codex_turn_settings_notes(*settings) : std::vector<std::string>{};
}

}  // namespace lumaro
