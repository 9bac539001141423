// Whole-file reads and writes for the small files in the per-user folder
// (settings, target list). Errors come back as values naming the failed call.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace lumaro {

// The file's bytes; an error when it is missing, unreadable or larger than
// `max_bytes` (ERROR_FILE_TOO_LARGE).
Result<std::string> read_small_file(const std::wstring& path, size_t max_bytes);

// Replaces the file with `bytes`.
Result<void> write_whole_file(const std::wstring& path, std::string_view bytes);

// Creates the folder and its missing parents; errors are ignored.
void create_directories(std::wstring_view dir);

// The system's message for an error code, in UTF-8, without a trailing line break.
std::string system_error_text(unsigned long code);

}  // namespace lumaro
