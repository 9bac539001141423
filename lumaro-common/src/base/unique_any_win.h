// Move-only owners of Win32 resources, one type per kind, each with its own
// "no resource" value and its own release call. Copy is deleted, reset()
// releases the old value, release() hands it over, and releasing keeps
// GetLastError as it was so callers can still report the failure that made
// them give the resource up. COM pointers, BSTRs and VARIANTs are in
// unique_com_win.h, sockets in unique_socket_win.h.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>

#include "base/result.h"

namespace lumaro {

// Traits: `type`, `static type invalid()`, `static void close(type)`.
template <typename Traits>
class UniqueAny {
 public:
  using type = typename Traits::type;

  UniqueAny() noexcept = default;
  explicit UniqueAny(type value) noexcept : value_(value) {}
  UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  ~UniqueAny() { reset(); }

  type get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::invalid() && value_ != type{}; }
  explicit operator bool() const noexcept { return valid(); }

  void reset(type value = Traits::invalid()) noexcept {
    if (valid()) {
      const DWORD saved = GetLastError();
      Traits::close(value_);
      SetLastError(saved);
    }
    value_ = value;
  }
  [[nodiscard]] type release() noexcept { return std::exchange(value_, Traits::invalid()); }
  // Releases the old value; for a call that writes a new one through the address.
  type* put() noexcept {
    reset();
    return &value_;
  }

 private:
  type value_ = Traits::invalid();
};

namespace owner_traits {
template <typename T, auto Close>
struct NullInvalid {
  using type = T;
  static type invalid() noexcept { return type{}; }
  static void close(type value) noexcept { Close(value); }
};
struct File {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type value) noexcept { CloseHandle(value); }
};
struct Find {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type value) noexcept { FindClose(value); }
};
}  // namespace owner_traits

// Events, processes, threads, mutexes, jobs.
using UniqueHandle = UniqueAny<owner_traits::NullInvalid<HANDLE, &CloseHandle>>;
// Files and pipes.
using UniqueFile = UniqueAny<owner_traits::File>;
// FindFirstFileW searches.
using UniqueFindHandle = UniqueAny<owner_traits::Find>;
// SetWindowsHookExW hooks.
using UniqueHook = UniqueAny<owner_traits::NullInvalid<HHOOK, &UnhookWindowsHookEx>>;
// SetWinEventHook hooks.
using UniqueWinEventHook = UniqueAny<owner_traits::NullInvalid<HWINEVENTHOOK, &UnhookWinEvent>>;
// Memory the system allocated with LocalAlloc (FormatMessageW, CommandLineToArgvW).
using UniqueLocalMemory = UniqueAny<owner_traits::NullInvalid<HLOCAL, &LocalFree>>;
// LoadLibraryW / GetModuleHandleExW references.
using UniqueModule = UniqueAny<owner_traits::NullInvalid<HMODULE, &FreeLibrary>>;

// GDI objects, deleted with DeleteObject. Give one up only after it is no
// longer selected into a DC (declare its SelectedObject after it).
using UniqueFont = UniqueAny<owner_traits::NullInvalid<HFONT, &DeleteObject>>;
using UniqueBrush = UniqueAny<owner_traits::NullInvalid<HBRUSH, &DeleteObject>>;
using UniquePen = UniqueAny<owner_traits::NullInvalid<HPEN, &DeleteObject>>;
using UniqueBitmap = UniqueAny<owner_traits::NullInvalid<HBITMAP, &DeleteObject>>;
using UniqueRegion = UniqueAny<owner_traits::NullInvalid<HRGN, &DeleteObject>>;
// CreatePopupMenu / CreateMenu menus.
using UniqueMenu = UniqueAny<owner_traits::NullInvalid<HMENU, &DestroyMenu>>;
// CreateCompatibleDC memory DCs.
using UniqueMemoryDC = UniqueAny<owner_traits::NullInvalid<HDC, &DeleteDC>>;

// A DC from GetDC or GetWindowDC, given back to the window it came from.
class UniqueWindowDC {
 public:
  UniqueWindowDC() noexcept = default;
  // `dc` as GetDC(window) or GetWindowDC(window) returned it (null: none).
  UniqueWindowDC(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}
  UniqueWindowDC(UniqueWindowDC&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
  UniqueWindowDC& operator=(UniqueWindowDC&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  UniqueWindowDC(const UniqueWindowDC&) = delete;
  UniqueWindowDC& operator=(const UniqueWindowDC&) = delete;
  ~UniqueWindowDC() { reset(); }

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }
  void reset() noexcept {
    if (dc_) {
      const DWORD saved = GetLastError();
      ReleaseDC(window_, dc_);
      SetLastError(saved);
    }
    window_ = nullptr;
    dc_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// BeginPaint on construction, EndPaint when it goes: one WM_PAINT's DC.
// Neither copied nor moved, so the pair stays in the handler that began it.
class UniquePaintDC {
 public:
  explicit UniquePaintDC(HWND window) noexcept : window_(window) { dc_ = BeginPaint(window, &paint_); }
  UniquePaintDC(const UniquePaintDC&) = delete;
  UniquePaintDC& operator=(const UniquePaintDC&) = delete;
  ~UniquePaintDC() {
    if (dc_) EndPaint(window_, &paint_);
  }

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_ = nullptr;
  PAINTSTRUCT paint_{};
};

// Selects `object` into `dc` and puts back what it replaced when it goes.
// A null DC or object selects nothing. Not for regions: SelectObject hands
// back no object for them.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept
      : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {
    if (old_ == HGDI_ERROR) old_ = nullptr;
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_) SelectObject(dc_, old_);
  }

  explicit operator bool() const noexcept { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A process/thread attribute list with its storage, deleted with
// DeleteProcThreadAttributeList. Moving it keeps the list where it is.
class UniqueAttributeList {
 public:
  UniqueAttributeList() noexcept = default;
  // An initialised list with room for `count` attributes.
  static Result<UniqueAttributeList> make(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    auto storage = std::make_unique<unsigned char[]>(size);
    if (!InitializeProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get()), count, 0,
                                           &size)) {
      return Error{"InitializeProcThreadAttributeList", GetLastError()};
    }
    UniqueAttributeList list;
    list.storage_ = std::move(storage);
    return list;
  }
  UniqueAttributeList(UniqueAttributeList&& other) noexcept = default;
  UniqueAttributeList& operator=(UniqueAttributeList&& other) noexcept {
    if (this != &other) {
      reset();
      storage_ = std::move(other.storage_);
    }
    return *this;
  }
  UniqueAttributeList(const UniqueAttributeList&) = delete;
  UniqueAttributeList& operator=(const UniqueAttributeList&) = delete;
  ~UniqueAttributeList() { reset(); }

  LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  }
  explicit operator bool() const noexcept { return storage_ != nullptr; }
  void reset() noexcept {
    if (!storage_) return;
    const DWORD saved = GetLastError();
    DeleteProcThreadAttributeList(get());
    SetLastError(saved);
    storage_.reset();
  }

 private:
  std::unique_ptr<unsigned char[]> storage_;
};

}  // namespace lumaro
