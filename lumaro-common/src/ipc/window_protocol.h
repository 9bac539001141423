// How the host and the panel DLL find each other through the window system:
// the registered messages host processes send to target windows, the answer
// of an attached panel, the DLL's file and hook export names, and how a
// window handle travels as an id. Host, DLL and tests all take these from
// here, so the two sides cannot drift apart.
#pragma once

#include <cstdint>
#include <string>

#include "ipc/messages.h"

namespace lumaro {

// Sent or posted by host processes to a target window.
inline constexpr wchar_t kAttachMessageName[] = L"Lumaro.Attach.v1";
inline constexpr wchar_t kQueryMessageName[] = L"Lumaro.Query.v1";
inline constexpr wchar_t kDetachMessageName[] = L"Lumaro.Detach.v1";
inline constexpr wchar_t kToggleMessageName[] = L"Lumaro.Toggle.v1";
// Used only inside the DLL's process: pipe thread to panel, and deferred
// panel work.
inline constexpr wchar_t kPipeMessageName[] = L"Lumaro.Pipe.v1";
inline constexpr wchar_t kUiMessageName[] = L"Lumaro.Ui.v1";

// What an attached panel answers to the query, detach and toggle messages.
inline constexpr uint32_t kAttachedAnswer = 0x5A1D0A11;

// The DLL lives beside the host executable; the host installs this export
// as a WH_GETMESSAGE hook.
inline constexpr wchar_t kHookLibraryName[] = L"lumaro-hook.dll";
inline constexpr char kHookExportName[] = "lumaro_getmsg_proc";

// What a client of this build says in hello's "bits": the width of its
// pointers, 64 or 32. The host tells the two apart by it only in its log.
inline constexpr uint32_t kProcessBits = static_cast<uint32_t>(sizeof(void*) * 8);

// Window handles carry 32 significant bits in both bitnesses. On the wire a
// window id is that 32-bit value, zero-extended, so a 32-bit and a 64-bit
// peer name the same window alike.
constexpr WindowId window_id_from_handle_value(uint64_t handle_value) noexcept {
  return static_cast<uint32_t>(handle_value);
}

// Back to a handle value the way Windows widens handles: sign-extended.
constexpr int64_t handle_value_from_window_id(WindowId id) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(id));
}

}  // namespace lumaro
