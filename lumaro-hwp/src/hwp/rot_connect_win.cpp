#include "hwp/rot_connect_win.h"

#include <objbase.h>

#include <string>
#include <vector>

#include "base/unique_com_win.h"
#include "hwp/rot_choice.h"

namespace lumaro {
namespace {

HwpError failed(HRESULT hr, const char* what) {
  return HwpError{kind_of_hresult(static_cast<uint32_t>(hr)), what, static_cast<int32_t>(hr)};
}

HwpResult<ComPtr<IDispatch>> find_object(uint32_t pid) {
  ComPtr<IRunningObjectTable> rot;
  HRESULT hr = GetRunningObjectTable(0, rot.GetAddressOf());
  if (FAILED(hr)) return failed(hr, "GetRunningObjectTable 실패");
  ComPtr<IEnumMoniker> monikers;
  hr = rot->EnumRunning(monikers.GetAddressOf());
  if (FAILED(hr)) return failed(hr, "ROT 열거 실패");
  ComPtr<IBindCtx> bind;
  hr = CreateBindCtx(0, bind.GetAddressOf());
  if (FAILED(hr)) return failed(hr, "CreateBindCtx 실패");

  struct Entry {
    IMoniker* moniker;
    std::string name;
  };
  std::vector<Entry> candidates;
  std::vector<ComPtr<IMoniker>> held;  // every moniker taken; the candidates borrow from here
  for (size_t count = 0; count < kMaxMonikers; ++count) {
    ComPtr<IMoniker> m;
    if (monikers->Next(1, m.GetAddressOf(), nullptr) != S_OK || !m) break;
    IMoniker* taken = held.emplace_back(std::move(m)).Get();
    UniqueCoTaskString display;
    if (FAILED(taken->GetDisplayName(bind.Get(), nullptr, display.put())) || !display) continue;
    size_t len = 0;
    while (len < 1024 && display.get()[len]) ++len;
    std::string name =
        utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(display.get()), len));
    if (is_hangul_entry(name)) candidates.push_back({taken, std::move(name)});
  }
  std::vector<std::string> names;
  for (const auto& c : candidates) names.push_back(c.name);
  auto chosen = choose_entry(names, pid);
  if (!chosen) return std::move(chosen).error();

  ComPtr<IUnknown> unknown;
  hr = rot->GetObject(candidates[*chosen].moniker, unknown.GetAddressOf());
  if (FAILED(hr) || !unknown) return failed(hr, "ROT 개체 얻기 실패(이미 종료된 항목일 수 있음)");
  ComPtr<IDispatch> dispatch;
  hr = unknown.As(&dispatch);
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
  session.attach_root(std::move(*found));
  return true;
}

}  // namespace lumaro
