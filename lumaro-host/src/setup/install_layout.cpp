#include "setup/install_layout.h"

#include "base/path_text.h"
#include "paths/user_paths.h"

namespace lumaro {
namespace {

constexpr wchar_t ascii_lower_w(wchar_t c) noexcept { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool ascii_iequals_w(std::wstring_view a, std::wstring_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower_w(a[i]) != ascii_lower_w(b[i])) return false;
  }
  return true;
}

std::wstring_view without_trailing_separators(std::wstring_view path) noexcept {
  while (!path.empty() && is_path_separator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

InstallLayout install_layout(std::wstring_view local_app_data) {
  InstallLayout layout;
  layout.programs_dir = join_path(without_trailing_separators(local_app_data), L"Programs");
  layout.program_dir = join_path(layout.programs_dir, L"Lumaro");
  layout.staging_dir = layout.program_dir + L".new";
  layout.backup_dir = layout.program_dir + L".old";
  layout.data_dir = resolve_data_dir(std::wstring(local_app_data), L"");
  return layout;
}

std::wstring_view host_arch_folder(bool windows_is_64bit) noexcept { return windows_is_64bit ? L"x64" : L"x86"; }

std::wstring host_path(std::wstring_view program_dir, std::wstring_view arch_folder) {
  return join_path(join_path(program_dir, arch_folder), L"lumaro-host.exe");
}

std::wstring run_value_command(std::wstring_view host) { return L"\"" + std::wstring(host) + L"\""; }

std::wstring uninstall_command(std::wstring_view program_dir) {
  return L"\"" + join_path(program_dir, L"uninstall.cmd") + L"\"";
}

const std::vector<PackageEntry>& package_entries() {
  static const std::vector<PackageEntry> entries{
      {L"x64", true},
      {L"x86", true},
      {L"uninstall.cmd", true},
      {L"uninstall-all.cmd", true},
      {L"사용-안내.html", false},
      {L"user-guide.html", false},
      {L"사용-안내.md", false},
      {L"user-guide.md", false},
  };
  return entries;
}

const std::vector<std::wstring>& required_package_files() {
  static const std::vector<std::wstring> files{
      L"x64\\lumaro-host.exe", L"x64\\lumaro-hook.dll", L"x64\\lumaro-setup.exe",
      L"x86\\lumaro-host.exe", L"x86\\lumaro-hook.dll", L"x86\\lumaro-setup.exe",
      L"uninstall.cmd", L"uninstall-all.cmd",
  };
  return files;
}

bool is_package_entry(std::wstring_view name) noexcept {
  for (const PackageEntry& entry : package_entries()) {
    if (ascii_iequals_w(name, entry.name)) return true;
  }
  return false;
}

std::vector<std::wstring> user_entries(const std::vector<std::wstring>& entries) {
  std::vector<std::wstring> kept;
  for (const std::wstring& name : entries) {
    // An install.cmd left by hand is the package's too, never the user's.
    if (!is_package_entry(name) && !ascii_iequals_w(name, L"install.cmd")) kept.push_back(name);
  }
  return kept;
}

bool path_is_inside(std::wstring_view path, std::wstring_view dir) noexcept {
  dir = without_trailing_separators(dir);
  if (dir.empty() || path.size() < dir.size()) return false;
  for (size_t i = 0; i < dir.size(); ++i) {
    const wchar_t a = path[i], b = dir[i];
    if (is_path_separator(a) && is_path_separator(b)) continue;
    if (ascii_lower_w(a) != ascii_lower_w(b)) return false;
  }
  return path.size() == dir.size() || is_path_separator(path[dir.size()]);
}

}  // namespace lumaro
