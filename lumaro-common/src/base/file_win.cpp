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

namespace {

Result<void> write_all(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) return Error{"WriteFile", GetLastError()};
    done += wrote;
  }
  return {};
}

// A name beside `path` that no other writer (in this process or another)
// uses at the same time.
std::wstring temporary_sibling(const std::wstring& path) {
  static volatile LONG counter = 0;
  return path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(static_cast<unsigned long>(InterlockedIncrement(&counter)));
}

}  // namespace

Result<void> write_whole_file(const std::wstring& path, std::string_view bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Error{"CreateFileW", GetLastError()};
  return write_all(file.get(), bytes);
}

Result<void> replace_file_with(const std::wstring& path, const FileFiller& write) {
  std::wstring temporary;
  Result<void> written = [&]() -> Result<void> {
    UniqueFile file;
    // A name already taken (left by a killed process whose id came back) is
    // skipped, never overwritten.
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
      temporary = temporary_sibling(path);
      file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file) {
      const DWORD error = GetLastError();
      temporary.clear();
      return Error{"CreateFileW", error};
    }
    if (auto filled = write(file.get()); !filled) return filled;
    // On disk before it takes the file's place, so a crash right after the
    // move cannot leave an empty file under the old name.
    if (!FlushFileBuffers(file.get())) return Error{"FlushFileBuffers", GetLastError()};
    return {};
  }();
  if (written && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = Error{"MoveFileExW", GetLastError()};
  }
  if (!written && !temporary.empty()) DeleteFileW(temporary.c_str());
  return written;
}

Result<void> replace_file(const std::wstring& path, std::string_view bytes) {
  return replace_file_with(path, [bytes](void* file) { return write_all(static_cast<HANDLE>(file), bytes); });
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
