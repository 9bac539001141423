#include <windows.h>

#include "base/file_win.h"
#include "base/path_text.h"
#include "base/text_win.h"
#include "base/unique_any_win.h"

namespace lumaro {

Result<std::string> read_small_file(const std::wstring& path, size_t max_bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Error{"CreateFileW", GetLastError()};
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return Error{"GetFileSizeEx", GetLastError()};
  if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > max_bytes) {
    return Error{"GetFileSizeEx", ERROR_FILE_TOO_LARGE};
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
      return Error{"ReadFile", GetLastError()};
    }
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

Result<void> write_whole_file(const std::wstring& path, std::string_view bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Error{"CreateFileW", GetLastError()};
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote, nullptr)) {
      return Error{"WriteFile", GetLastError()};
    }
    done += wrote;
  }
  return {};
}

void create_directories(std::wstring_view dir) {
  const std::wstring path(dir);
  if (path.empty() || CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
  const auto parent = parent_of(dir);
  if (!parent || parent->empty()) return;
  create_directories(*parent);
  CreateDirectoryW(path.c_str(), nullptr);
}

std::string system_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const UniqueLocalMemory owner(buffer);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  std::string out = to_utf8(text);
  out += " (os error " + std::to_string(code) + ")";
  return out;
}

}  // namespace lumaro
