// Folder work for the setup program: copying a tree, removing one, renaming
// a folder with patience for files that are let go a moment late (a panel
// DLL that unloads itself after its last panel), listing a folder's names.
// Called on the setup program's only thread.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "setup/folder_swap.h"

namespace lumaro {

bool path_exists(const std::wstring& path);
bool is_directory(const std::wstring& path);

// Copies the file or the folder with everything in it to `to` (which must
// not exist yet for folders; files are overwritten). The copies lose the
// "downloaded from the internet" mark.
Result<void> copy_tree(const std::wstring& from, const std::wstring& to);

// Removes the file or the folder with everything in it; read-only marks are
// cleared first. Missing is success. Files still in use are tried again
// until `patience_ms` has passed.
Result<void> remove_tree(const std::wstring& path, unsigned patience_ms = 0);

// Renames a file or folder on the same volume; `to` must not exist. Tried
// again until `patience_ms` has passed while something inside is in use.
Result<void> rename_path(const std::wstring& from, const std::wstring& to, unsigned patience_ms = 0);

// The names in a folder (not "." or ".."); empty when it cannot be listed.
std::vector<std::wstring> folder_entries(const std::wstring& dir);

// Every file in the folder and its subfolders (or the file itself), as full
// paths; what a removal that failed has left behind.
std::vector<std::wstring> files_under(const std::wstring& path);

// The programs that have `file` open, by their display names, as Windows'
// Restart Manager knows them; empty when it cannot tell.
std::vector<std::wstring> programs_holding(const std::wstring& file);

// The folder operations of an upgrade on the real disk, each rename and
// removal with `patience_ms` for files that are let go a moment late.
class DiskFolderOps final : public FolderOps {
 public:
  explicit DiskFolderOps(unsigned patience_ms) : patience_ms_(patience_ms) {}
  bool exists(const std::wstring& path) override { return path_exists(path); }
  std::vector<std::wstring> entries(const std::wstring& dir) override { return folder_entries(dir); }
  Result<void> rename(const std::wstring& from, const std::wstring& to) override {
    return rename_path(from, to, patience_ms_);
  }
  Result<void> remove_tree(const std::wstring& path) override { return lumaro::remove_tree(path, patience_ms_); }

 private:
  unsigned patience_ms_;
};

// "CopyFileW 112: There is not enough space on the disk. (os error 112)"
std::string describe(const Error& error);

}  // namespace lumaro
