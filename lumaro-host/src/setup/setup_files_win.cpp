#include <windows.h>

#include <restartmanager.h>

#include "setup/setup_files_win.h"

#include "base/deadline.h"
#include "base/file_win.h"
#include "base/path_text.h"
#include "base/unique_any_win.h"

namespace lumaro {
namespace {

bool worth_retrying(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_DIR_NOT_EMPTY;
}

template <typename Attempt>
Result<void> with_patience(unsigned patience_ms, Attempt&& attempt) {
  const Deadline deadline = Deadline::after(std::chrono::milliseconds(patience_ms));
  for (;;) {
    Result<void> result = attempt();
    if (result.ok() || !worth_retrying(result.error().code) || deadline.passed()) return result;
    sleep_ms(std::min<uint32_t>(200, deadline.left_ms()));
  }
}

Result<void> remove_once(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return Error{"GetFileAttributesW", code};
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  // A link to a folder is removed itself, never followed into.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    Result<void> first_failure;
    for (const std::wstring& name : folder_entries(path)) {
      Result<void> removed = remove_once(join_path(path, name));
      if (!removed && first_failure.ok()) first_failure = removed;
    }
    if (!RemoveDirectoryW(path.c_str())) {
      const DWORD code = GetLastError();
      return first_failure.ok() ? Result<void>(Error{"RemoveDirectoryW", code}) : first_failure;
    }
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? !RemoveDirectoryW(path.c_str()) : !DeleteFileW(path.c_str())) {
    return Error{(attributes & FILE_ATTRIBUTE_DIRECTORY) ? "RemoveDirectoryW" : "DeleteFileW", GetLastError()};
  }
  return {};
}

}  // namespace

bool path_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> folder_entries(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW(join_path(dir, L"*").c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  return names;
}

Result<void> copy_tree(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = GetFileAttributesW(from.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Error{"GetFileAttributesW", GetLastError()};
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return Error{"CopyFileW", GetLastError()};
    // The archive came from the internet and its files carry that mark (an
    // alternate data stream CopyFileW copies too). The user has chosen to
    // install them; marked, the host started at logon could be held at a
    // security prompt. A file system without such streams fails here, harmlessly.
    DeleteFileW((to + L":Zone.Identifier").c_str());
    // A read-only file from the archive would stop the next upgrade's clean-up.
    const DWORD copied = GetFileAttributesW(to.c_str());
    if (copied != INVALID_FILE_ATTRIBUTES && (copied & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(to.c_str(), copied & ~FILE_ATTRIBUTE_READONLY);
    }
    return {};
  }
  if (!CreateDirectoryW(to.c_str(), nullptr)) return Error{"CreateDirectoryW", GetLastError()};
  for (const std::wstring& name : folder_entries(from)) {
    if (auto copied = copy_tree(join_path(from, name), join_path(to, name)); !copied) return copied;
  }
  return {};
}

Result<void> remove_tree(const std::wstring& path, unsigned patience_ms) {
  return with_patience(patience_ms, [&] { return remove_once(path); });
}

Result<void> rename_path(const std::wstring& from, const std::wstring& to, unsigned patience_ms) {
  return with_patience(patience_ms, [&]() -> Result<void> {
    if (!MoveFileExW(from.c_str(), to.c_str(), 0)) return Error{"MoveFileExW", GetLastError()};
    return {};
  });
}

std::vector<std::wstring> files_under(const std::wstring& path) {
  std::vector<std::wstring> files;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return files;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    files.push_back(path);
    return files;
  }
  for (const std::wstring& name : folder_entries(path)) {
    std::vector<std::wstring> inner = files_under(join_path(path, name));
    files.insert(files.end(), inner.begin(), inner.end());
  }
  return files;
}

std::vector<std::wstring> programs_holding(const std::wstring& file) {
  std::vector<std::wstring> names;
  DWORD session = 0;
  wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return names;
  const wchar_t* files[] = {file.c_str()};
  if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    std::vector<RM_PROCESS_INFO> found(8);
    for (int round = 0; round < 3; ++round) {
      UINT needed = 0;
      UINT count = static_cast<UINT>(found.size());
      DWORD reasons = 0;
      const DWORD status = RmGetList(session, &needed, &count, found.data(), &reasons);
      if (status == ERROR_MORE_DATA && needed > found.size() && needed <= 256) {
        found.resize(needed);
        continue;
      }
      if (status == ERROR_SUCCESS) {
        for (UINT i = 0; i < count && i < found.size(); ++i) {
          std::wstring name = found[i].strAppName;
          if (name.empty()) continue;
          bool seen = false;
          for (const std::wstring& known : names) seen = seen || known == name;
          if (!seen) names.push_back(std::move(name));
        }
      }
      break;
    }
  }
  RmEndSession(session);
  return names;
}

std::string describe(const Error& error) {
  return std::string(error.call) + ": " + system_error_text(error.code);
}

}  // namespace lumaro
