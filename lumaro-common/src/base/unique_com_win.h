// Owners of COM resources, alongside the handle owners of unique_any_win.h:
// interface pointers (ComPtr: AddRef on copy, Release when it goes), BSTRs,
// strings a COM call allocated with CoTaskMemAlloc, and VARIANTs.
// Each belongs to the apartment (thread) that made it.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <utility>

#include "base/unique_any_win.h"

namespace lumaro {

template <typename T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// SysAllocString* strings, and out-parameters a callee fills with one.
using UniqueBstr = UniqueAny<owner_traits::NullInvalid<BSTR, &SysFreeString>>;
// Strings a COM method hands out to be freed with CoTaskMemFree.
using UniqueCoTaskString = UniqueAny<owner_traits::NullInvalid<LPOLESTR, &CoTaskMemFree>>;

// A VARIANT, VariantClear'ed when it goes (releasing the string, array or
// interface it holds). Moving hands the contents over and leaves VT_EMPTY.
class UniqueVariant {
 public:
  UniqueVariant() noexcept { VariantInit(&value_); }
  UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  UniqueVariant& operator=(UniqueVariant&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = other.value_;
      VariantInit(&other.value_);
    }
    return *this;
  }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  ~UniqueVariant() { reset(); }

  VARIANT* get() noexcept { return &value_; }
  const VARIANT* get() const noexcept { return &value_; }
  // Clears the contents; the variant is then VT_EMPTY.
  void reset() noexcept {
    const DWORD saved = GetLastError();
    VariantClear(&value_);
    SetLastError(saved);
  }
  // Hands the contents over; the caller then clears them.
  [[nodiscard]] VARIANT release() noexcept {
    VARIANT out = value_;
    VariantInit(&value_);
    return out;
  }

 private:
  VARIANT value_;
};

}  // namespace lumaro
