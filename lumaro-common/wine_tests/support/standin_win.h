// The stand-in hwp.exe (path in LUMARO_TEST_HWP) for tests and benchmarks:
// start it, find its object in the Running Object Table, set it up and read
// its document back through its own test members. The calling thread must
// be in a COM apartment. No test framework here, so benchmarks use it too.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/deadline.h"
#include "base/text_win.h"
#include "test_process_win.h"

namespace lumaro {

inline std::wstring standin_exe() {
  wchar_t buf[1024];
  const DWORD n = GetEnvironmentVariableW(L"LUMARO_TEST_HWP", buf, 1024);
  return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

// Whether the ROT lists an entry named exactly `name`.
inline bool rot_lists(const std::wstring& name) {
  IRunningObjectTable* rot = nullptr;
  if (FAILED(GetRunningObjectTable(0, &rot))) return false;
  IEnumMoniker* monikers = nullptr;
  IBindCtx* bind = nullptr;
  bool listed = false;
  if (SUCCEEDED(rot->EnumRunning(&monikers)) && SUCCEEDED(CreateBindCtx(0, &bind))) {
    IMoniker* m = nullptr;
    while (monikers->Next(1, &m, nullptr) == S_OK) {
      LPOLESTR display = nullptr;
      if (SUCCEEDED(m->GetDisplayName(bind, nullptr, &display)) && display) {
        listed = listed || name == display;
        if (std::getenv("LUMARO_TEST_ROT_DUMP")) std::fprintf(stderr, "rot: %ls\n", display);
        CoTaskMemFree(display);
      }
      m->Release();
    }
  }
  if (bind) bind->Release();
  if (monikers) monikers->Release();
  rot->Release();
  return listed;
}

// A dispatch reference found in the ROT under exactly `name`, or null.
inline IDispatch* rot_object(const std::wstring& name) {
  IRunningObjectTable* rot = nullptr;
  if (FAILED(GetRunningObjectTable(0, &rot))) return nullptr;
  IEnumMoniker* monikers = nullptr;
  IBindCtx* bind = nullptr;
  IDispatch* found = nullptr;
  if (SUCCEEDED(rot->EnumRunning(&monikers)) && SUCCEEDED(CreateBindCtx(0, &bind))) {
    IMoniker* m = nullptr;
    while (!found && monikers->Next(1, &m, nullptr) == S_OK) {
      LPOLESTR display = nullptr;
      if (SUCCEEDED(m->GetDisplayName(bind, nullptr, &display)) && display) {
        if (name == display) {
          IUnknown* unknown = nullptr;
          if (SUCCEEDED(rot->GetObject(m, &unknown)) && unknown) {
            unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&found));
            unknown->Release();
          }
        }
        CoTaskMemFree(display);
      }
      m->Release();
    }
  }
  if (bind) bind->Release();
  if (monikers) monikers->Release();
  rot->Release();
  return found;
}

// One bare IDispatch call by name: what the benchmarks compare the gate with.
inline HRESULT bare_call(IDispatch* d, const wchar_t* member, WORD flags, VARIANT* args, UINT n, VARIANT* result) {
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(member)};
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS dp{args, nullptr, n, 0};
  EXCEPINFO info{};
  UINT bad = 0;
  return d->Invoke(id, IID_NULL, 0x400, flags, &dp, result, &info, &bad);
}

class StandIn {
 public:
  StandIn() = default;
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  ~StandIn() { stop(); }

  // Starts hwp.exe with `rot` ("pid", "plain" or "other:N") and waits until
  // its object can be reached.
  bool start(const std::wstring& rot = L"pid") {
    process_ = start_process(standin_exe(), L"--rot " + rot);
    if (!process_.process) return false;
    pid = process_.pid;
    name = L"!HwpObject";
    if (rot == L"pid") name += L"." + std::to_wstring(pid);
    if (rot.rfind(L"other:", 0) == 0) name += L"." + rot.substr(6);
    const bool found = wait_until(Deadline::after(std::chrono::seconds(20)),
                                  [&] { return (object_ = rot_object(name)) != nullptr; }, 50);
    if (!found) std::fprintf(stderr, "not found in the ROT: %ls (listed: %d)\n", name.c_str(), rot_lists(name) ? 1 : 0);
    return found;
  }
  bool setup(const nlohmann::json& j) {
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_BSTR;
    V_BSTR(&arg) = SysAllocString(to_wide(j.dump()).c_str());
    const HRESULT hr = bare_call(object_, L"TestSetup", DISPATCH_METHOD, &arg, 1, nullptr);
    VariantClear(&arg);
    return SUCCEEDED(hr);
  }
  nlohmann::json state() {
    VARIANT r;
    VariantInit(&r);
    const HRESULT hr = bare_call(object_, L"TestState", DISPATCH_PROPERTYGET, nullptr, 0, &r);
    if (FAILED(hr) || V_VT(&r) != VT_BSTR) {
      std::fprintf(stderr, "TestState failed: 0x%08lx, type %d\n", static_cast<unsigned long>(hr), V_VT(&r));
      VariantClear(&r);
      return nlohmann::json();
    }
    nlohmann::json j = nlohmann::json::parse(to_utf8(std::wstring(V_BSTR(&r), SysStringLen(V_BSTR(&r)))));
    VariantClear(&r);
    return j;
  }
  // Ends the process at once, as a crash would.
  void kill() {
    if (object_) {
      object_->Release();
      object_ = nullptr;
    }
    if (process_.process) {
      TerminateProcess(process_.process.get(), 9);
      process_.wait(10000);
      // The table drops a dead process's entries a moment after it ends.
      wait_until(Deadline::after(std::chrono::seconds(10)), [&] { return !rot_lists(name); }, 20);
    }
  }
  void stop() {
    kill();
    process_ = TestProcess{};
  }
  IDispatch* object() const { return object_; }

  DWORD pid = 0;
  std::wstring name;

 private:
  TestProcess process_;
  IDispatch* object_ = nullptr;
};

}  // namespace lumaro
