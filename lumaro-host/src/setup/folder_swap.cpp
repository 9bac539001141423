#include "setup/folder_swap.h"

#include "base/path_text.h"

namespace lumaro {
namespace {

// Moves each of the user's entries of `from` into `to` unless `to` already
// has one of that name; returns the names that stayed behind.
std::vector<std::wstring> carry_user_entries(const std::wstring& from, const std::wstring& to, FolderOps& ops) {
  std::vector<std::wstring> left;
  for (const std::wstring& name : user_entries(ops.entries(from))) {
    const std::wstring target = join_path(to, name);
    if (ops.exists(target) || !ops.rename(join_path(from, name), target)) left.push_back(name);
  }
  return left;
}

// The package's entries of an old folder: whatever fails stays until the
// next clean-up, which is harmless.
void remove_package_entries(const std::wstring& dir, FolderOps& ops) {
  for (const std::wstring& name : ops.entries(dir)) {
    if (user_entries({name}).empty()) (void)ops.remove_tree(join_path(dir, name));
  }
}

}  // namespace

SwapResult swap_program_folder(const InstallLayout& l, FolderOps& ops) {
  SwapResult result;
  const bool had_previous = ops.exists(l.program_dir);
  if (had_previous) {
    if (auto moved = ops.rename(l.program_dir, l.backup_dir); !moved) {
      result.state = SwapState::unchanged;
      result.error = moved.error();
      return result;
    }
  }
  if (auto moved = ops.rename(l.staging_dir, l.program_dir); !moved) {
    result.error = moved.error();
    if (!had_previous) {
      result.state = SwapState::unchanged;
      return result;
    }
    if (auto back = ops.rename(l.backup_dir, l.program_dir); !back) {
      result.state = SwapState::stranded;
      result.rollback_error = back.error();
      return result;
    }
    result.state = SwapState::rolled_back;
    return result;
  }
  if (!had_previous) return result;
  // What the user put into the program folder comes along (a Gemini CLI
  // beside the hosts, say); the package's own entries are the new ones.
  result.user_kept = carry_user_entries(l.backup_dir, l.program_dir, ops);
  if (!result.user_kept.empty()) {
    remove_package_entries(l.backup_dir, ops);
    result.state = SwapState::replaced_user_kept;
    return result;
  }
  if (auto removed = ops.remove_tree(l.backup_dir); !removed) {
    result.state = SwapState::replaced_old_left;
    result.cleanup_error = removed.error();
  }
  return result;
}

TidyResult tidy_before_install(const InstallLayout& l, FolderOps& ops) {
  TidyResult result;
  const auto failed = [&](const std::wstring& path, const Error& error) {
    result.ok = false;
    result.path = path;
    result.error = error;
    return result;
  };
  if (!ops.exists(l.program_dir) && ops.exists(l.backup_dir)) {
    if (auto back = ops.rename(l.backup_dir, l.program_dir); !back) return failed(l.backup_dir, back.error());
    result.restored = true;
  }
  if (auto removed = ops.remove_tree(l.staging_dir); !removed) return failed(l.staging_dir, removed.error());
  if (!ops.exists(l.backup_dir)) return result;
  const std::vector<std::wstring> kept = carry_user_entries(l.backup_dir, l.program_dir, ops);
  if (!kept.empty()) {
    result.ok = false;
    result.path = l.backup_dir;
    result.user_kept = kept;
    return result;
  }
  if (auto removed = ops.remove_tree(l.backup_dir); !removed) return failed(l.backup_dir, removed.error());
  return result;
}

std::vector<std::wstring> tidy_before_uninstall(const InstallLayout& l, FolderOps& ops) {
  (void)ops.remove_tree(l.staging_dir);
  if (!ops.exists(l.backup_dir)) return {};
  std::vector<std::wstring> kept = user_entries(ops.entries(l.backup_dir));
  if (kept.empty()) {
    (void)ops.remove_tree(l.backup_dir);
  } else {
    remove_package_entries(l.backup_dir, ops);
  }
  return kept;
}

}  // namespace lumaro
