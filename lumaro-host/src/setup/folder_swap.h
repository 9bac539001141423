// The folder moves of an upgrade and of the clean-up before it, written
// against an abstract set of folder operations so that every failure of
// every rename can be played through in a unit test. What the user put into
// the program folder is never deleted here: when it cannot be moved, it
// stays where it is and the caller says so.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "setup/install_layout.h"

namespace lumaro {

class FolderOps {
 public:
  virtual ~FolderOps() = default;
  virtual bool exists(const std::wstring& path) = 0;
  // The names in a folder; empty when it cannot be listed.
  virtual std::vector<std::wstring> entries(const std::wstring& dir) = 0;
  // `to` must not exist.
  virtual Result<void> rename(const std::wstring& from, const std::wstring& to) = 0;
  // The file or the folder with everything in it; missing is success.
  virtual Result<void> remove_tree(const std::wstring& path) = 0;
};

enum class SwapState {
  replaced,              // the new version is in place, the old one is gone
  replaced_old_left,     // in place; some old package files stayed in the backup folder
  replaced_user_kept,    // in place; entries of the user's could not be moved and stay in the backup folder
  unchanged,             // the old folder could not be moved aside: nothing changed
  rolled_back,           // the new folder could not be moved in; the old one is back
  stranded,              // neither: no program folder, the old version in the backup folder, the new in staging
};

struct SwapResult {
  SwapState state = SwapState::replaced;
  Error error{};                          // why the swap failed (unchanged, rolled_back, stranded)
  Error rollback_error{};                 // stranded: why the old folder could not be put back
  Error cleanup_error{};                  // replaced_old_left
  std::vector<std::wstring> user_kept;    // replaced_user_kept: names left in the backup folder
};

// program_dir -> backup_dir, staging_dir -> program_dir, then the user's
// entries from the backup into the new folder, then the backup removed when
// nothing of the user's is left in it.
SwapResult swap_program_folder(const InstallLayout& layout, FolderOps& ops);

// Before copying a new version: undoes a swap that was cut short (no program
// folder but a backup: the backup is the installation and is put back),
// removes the staging folder, carries the user's entries out of an old backup
// folder and removes it. Fails rather than delete anything of the user's.
struct TidyResult {
  bool ok = true;
  std::wstring path;                      // what could not be cleared
  Error error{};
  std::vector<std::wstring> user_kept;    // user's entries still in the backup folder (ok is false)
  bool restored = false;                  // the backup folder was the installation and is back in place
};
TidyResult tidy_before_install(const InstallLayout& layout, FolderOps& ops);

// For the uninstaller: removes the staging folder and the package's entries
// of the backup folder; the backup folder itself goes only when nothing of
// the user's is in it. Returns the user's entries kept there.
std::vector<std::wstring> tidy_before_uninstall(const InstallLayout& layout, FolderOps& ops);

}  // namespace lumaro
