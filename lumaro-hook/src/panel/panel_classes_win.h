// The window classes of the panel and its caption icon, registered once per
// life of the module in the process (on the first attach after a load or a
// tear-down) and unregistered by the unload thread. The panel's transcript
// control (rich edit) is loaded with them and freed with them.
#pragma once

#include <windows.h>

#include "base/unique_any_win.h"

namespace lumaro::hook {

inline constexpr wchar_t kPanelClass[] = L"Lumaro.Panel.v2";
inline constexpr wchar_t kIconClass[] = L"Lumaro.Icon.v1";

// GUI thread, at attach, after the panel has been counted (so the unload
// thread cannot tear the classes down meanwhile). Returns once the classes
// exist, also when another GUI thread is registering them at that moment.
void ensure_panel_classes() noexcept;

// Unload thread, under the module-reference lock and only when no panel is
// counted. Returns the rich edit module for the caller to free outside the
// lock (empty when the classes were not registered).
UniqueModule unregister_panel_classes() noexcept;

}  // namespace lumaro::hook
