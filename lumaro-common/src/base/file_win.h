// Whole-file reads and writes for the small files in the per-user folder
// (settings, target list). Errors come back as values naming the failed call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lumaro {

// The file's bytes; an error when it is missing, unreadable or larger than
// `max_bytes` (ERROR_FILE_TOO_LARGE).
Result<std::string> read_small_file(const std::wstring& path, size_t max_bytes);

// Replaces the file with `bytes`.
Result<void> write_whole_file(const std::wstring& path, std::string_view bytes);

// Replaces the file in one step: the bytes go to a temporary file beside it,
// which then takes the file's place. A reader, a failed write or a process
// killed midway sees the old contents or the new, never a part; a temporary
// file left by a killed process is never taken for the file. Callers that
// read, change and write the same file still serialise among themselves.
Result<void> replace_file(const std::wstring& path, std::string_view bytes);

// The same with the writing step given: `write` fills the open temporary
// file (and may fail, which leaves the file as it was). For tests of the
// interrupted write; replace_file is this with a plain write.
using FileFiller = std::function<Result<void>(void* file)>;
Result<void> replace_file_with(const std::wstring& path, const FileFiller& write);

// Creates the folder and its missing parents; errors are ignored.
void create_directories(std::wstring_view dir);

// The system's message for an error code, in UTF-8, without a trailing line break.
std::string system_error_text(unsigned long code);

}  // namespace lumaro
