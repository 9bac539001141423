#include "base/environment_win.h"

#include <windows.h>

#include <cwchar>

#include "base/scope_exit.h"

namespace lumaro {
namespace {

bool names_entry(const wchar_t* entry, const std::wstring& name) {
  return !name.empty() && _wcsnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == L'=';
}

void append_entry(std::wstring& block, const std::wstring& entry) {
  block += entry;
  block.push_back(L'\0');
}

}  // namespace

std::wstring environment_block(const EnvChanges& changes) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  const ScopeExit free_env([env] {
    if (env) FreeEnvironmentStringsW(env);
  });
  for (const wchar_t* p = env; p && *p; p += wcslen(p) + 1) {
    bool changed = false;
    for (const auto& change : changes) changed = changed || names_entry(p, change.first);
    if (!changed) append_entry(block, p);
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    const auto& [name, value] = changes[i];
    bool changed_later = false;
    for (size_t j = i + 1; j < changes.size(); ++j) {
      changed_later = changed_later || _wcsicmp(changes[j].first.c_str(), name.c_str()) == 0;
    }
    if (name.empty() || value.empty() || changed_later) continue;
    append_entry(block, name + L"=" + value);
  }
  // An empty block still needs its two terminating nulls.
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace lumaro
