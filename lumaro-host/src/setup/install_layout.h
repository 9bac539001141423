// Where a per-user installation lives and which of its entries the package
// owns. Pure path text, computed from LOCALAPPDATA; nothing touches the disk.
//
// <LOCALAPPDATA>\Programs\Lumaro       the program folder (x64, x86, ...)
// <LOCALAPPDATA>\Programs\Lumaro.new   the next version while it is copied
// <LOCALAPPDATA>\Programs\Lumaro.old   the previous version during the swap
// <LOCALAPPDATA>\Lumaro                the user's data: never part of the package
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct InstallLayout {
  std::wstring programs_dir;
  std::wstring program_dir;
  std::wstring staging_dir;
  std::wstring backup_dir;
  std::wstring data_dir;
};

InstallLayout install_layout(std::wstring_view local_app_data);

// "x64" on 64-bit Windows, else "x86": the host that runs as the resident
// host (it hands targets of the other bitness to its neighbour folder).
std::wstring_view host_arch_folder(bool windows_is_64bit) noexcept;

// <program_dir>\<arch>\lumaro-host.exe
std::wstring host_path(std::wstring_view program_dir, std::wstring_view arch_folder);

// The logon start's command line: the host path in double quotes.
std::wstring run_value_command(std::wstring_view host_path);

// What Settings > Apps runs to remove Lumaro: the installed uninstall.cmd,
// in double quotes.
std::wstring uninstall_command(std::wstring_view program_dir);

// What the package puts into the program folder, each entry copied whole.
struct PackageEntry {
  const wchar_t* name;
  bool required;
};
// x64, x86 (each with host, hook DLL and setup program), uninstall.cmd,
// uninstall-all.cmd (the same with the user's data) and the guides. install.cmd stays out: run from the installed folder it would
// hold the folder it replaces.
const std::vector<PackageEntry>& package_entries();

// The files inside the package that must exist before anything is changed.
const std::vector<std::wstring>& required_package_files();

// True for a top-level entry of the program folder that the package owns
// (ASCII case-insensitive, as Windows compares these names).
bool is_package_entry(std::wstring_view name) noexcept;

// Entries of an old program folder that are the user's, not the package's
// (a Gemini CLI kept beside the hosts, say): an upgrade carries them over,
// the uninstaller leaves them.
std::vector<std::wstring> user_entries(const std::vector<std::wstring>& entries);

// True when `path` is `dir` or lies inside it (case-insensitive, either
// separator, a trailing separator on `dir` allowed).
bool path_is_inside(std::wstring_view path, std::wstring_view dir) noexcept;

}  // namespace lumaro
