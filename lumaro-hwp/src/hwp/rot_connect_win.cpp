#include "hwp/rot_connect_win.h"

#include <objbase.h>

#include <string>
#include <vector>

#include "hwp/rot_choice.h"

namespace lumaro {
namespace {

template <typename T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T** out() { return &p; }
};

HwpError failed(HRESULT hr, const char* what) {
  return HwpError{kind_of_hresult(static_cast<uint32_t>(hr)), what, static_cast<int32_t>(hr)};
}

HwpResult<IDispatch*> find_object(uint32_t pid) {
  ComRef<IRunningObjectTable> rot;
  HRESULT hr = GetRunningObjectTable(0, rot.out());
  if (FAILED(hr)) return failed(hr, "GetRunningObjectTable 실패");
  ComRef<IEnumMoniker> monikers;
  hr = rot.p->EnumRunning(monikers.out());
  if (FAILED(hr)) return failed(hr, "ROT 열거 실패");
  ComRef<IBindCtx> bind;
  hr = CreateBindCtx(0, bind.out());
  if (FAILED(hr)) return failed(hr, "CreateBindCtx 실패");

  struct Entry {
    IMoniker* moniker;
    std::string name;
  };
  std::vector<Entry> candidates;
  std::vector<IMoniker*> held;  // every moniker taken, released on every path
  struct Release {
    std::vector<IMoniker*>& list;
    ~Release() {
      for (IMoniker* m : list) m->Release();
    }
  } release{held};
  for (size_t count = 0; count < kMaxMonikers; ++count) {
    IMoniker* m = nullptr;
    if (monikers.p->Next(1, &m, nullptr) != S_OK || !m) break;
    held.push_back(m);
    LPOLESTR display = nullptr;
    if (FAILED(m->GetDisplayName(bind.p, nullptr, &display)) || !display) continue;
    size_t len = 0;
    while (len < 1024 && display[len]) ++len;
    std::string name = utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(display), len));
    CoTaskMemFree(display);
    if (is_hangul_entry(name)) candidates.push_back({m, std::move(name)});
  }
  std::vector<std::string> names;
  for (const auto& c : candidates) names.push_back(c.name);
  auto chosen = choose_entry(names, pid);
  if (!chosen) return std::move(chosen).error();

  ComRef<IUnknown> unknown;
  hr = rot.p->GetObject(candidates[*chosen].moniker, unknown.out());
  if (FAILED(hr) || !unknown.p) return failed(hr, "ROT 개체 얻기 실패(이미 종료된 항목일 수 있음)");
  IDispatch* dispatch = nullptr;
  hr = unknown.p->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr) || !dispatch) {
    return HwpError{HwpErrorKind::Unsupported, "ROT 개체가 IDispatch 를 지원하지 않음", std::nullopt};
  }
  return dispatch;
}

}  // namespace

HwpResult<bool> connect_session(ComSession& session, uint32_t pid) {
  auto found = find_object(pid);
  if (!found) {
    return HwpError{HwpErrorKind::NotFound, "실행 중인 한글에 붙지 못함. ROT: " + display_error(found.error()),
                    std::nullopt};
  }
  session.attach_root(*found);
  return true;
}

}  // namespace lumaro
