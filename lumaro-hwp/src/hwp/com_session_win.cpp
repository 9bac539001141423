#include "hwp/com_session_win.h"

#include <oleauto.h>

#include "base/deadline.h"
#include "base/overloaded.h"

namespace lumaro {
namespace {

constexpr LCID kLocale = 0x400;  // LOCALE_USER_DEFAULT

std::wstring wide(std::string_view utf8) {
  const std::u16string s = utf8_to_utf16(utf8);
  return std::wstring(s.begin(), s.end());
}

std::string narrow(const wchar_t* s, size_t n) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(s), n));
}

std::string from_bstr(BSTR s) { return s ? narrow(s, SysStringLen(s)) : std::string(); }

BSTR make_bstr(std::string_view utf8) {
  const std::u16string s = utf8_to_utf16(utf8);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
}

int32_t as_hresult(HRESULT hr) { return static_cast<int32_t>(hr); }

}  // namespace

void ComSession::attach_root(ComPtr<IDispatch> root) noexcept {
  release_all();
  table_.push_back(std::move(root));
}

void ComSession::release_temporaries() noexcept {
  if (table_.size() > 1) table_.erase(table_.begin() + 1, table_.end());
  ids_.erase(ids_.lower_bound(std::pair<ObjId, std::string>(1, std::string())), ids_.end());
}

void ComSession::release_all() noexcept {
  table_.clear();
  ids_.clear();
}

HwpResult<Value> ComSession::take_result(const VARIANT& result) {
  const VARTYPE vt = V_VT(&result);
  auto object = [&](ComPtr<IDispatch> d) -> HwpResult<Value> {
    if (!d) return Value{val::Empty{}};
    if (table_.size() >= kMaxObjects) return hwp_error(HwpErrorKind::Com, "임시 개체가 너무 많음");
    table_.push_back(std::move(d));
    return Value{val::Obj{static_cast<ObjId>(table_.size() - 1)}};
  };
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: return Value{val::Empty{}};
    case VT_I2: return Value{val::Int{V_I2(&result)}};
    case VT_I4: return Value{val::Int{static_cast<int32_t>(V_I4(&result))}};
    case VT_UI1: return Value{val::Int{V_UI1(&result)}};
    case VT_UI2: return Value{val::Int{V_UI2(&result)}};
    case VT_UI4: return Value{val::Int{static_cast<int32_t>(V_UI4(&result))}};
    case VT_INT: return Value{val::Int{static_cast<int32_t>(V_INT(&result))}};
    case VT_UINT: return Value{val::Int{static_cast<int32_t>(V_UINT(&result))}};
    case VT_R4: return Value{val::Float{V_R4(&result)}};
    case VT_R8: return Value{val::Float{V_R8(&result)}};
    case VT_BOOL: return Value{val::Bool{V_BOOL(&result) != 0}};
    case VT_BSTR: return Value{val::Str{from_bstr(V_BSTR(&result))}};
    case VT_DISPATCH: return object(ComPtr<IDispatch>(V_DISPATCH(&result)));  // a reference of the table's own
    case VT_UNKNOWN: {
      IUnknown* u = V_UNKNOWN(&result);
      ComPtr<IDispatch> d;
      if (!u) return Value{val::Empty{}};
      const HRESULT hr = u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()));
      if (FAILED(hr)) return Value{val::Empty{}};
      return object(std::move(d));
    }
    default:
      return hwp_error(HwpErrorKind::Unsupported, "지원하지 않는 반환 형식 vt=" + std::to_string(vt));
  }
}

HwpResult<CallResult> ComSession::invoke(ObjId target, InvokeKind kind, std::string_view member,
                                         const std::vector<Arg>& args) {
  if (deadline_ms_ && monotonic_ms() >= *deadline_ms_) {
    return hwp_error(HwpErrorKind::Timeout, "호출 시간 제한 초과(남은 단계 중단)");
  }
  if (auto allowed = check_allowed(member, args); !allowed) return allowed.error();
  const std::string name(member);
  if (target >= table_.size() || !table_[target]) {
    return hwp_error(HwpErrorKind::InvalidArg, name + ": 대상 개체 번호가 유효하지 않음");
  }
  IDispatch* object = table_[target].Get();

  DISPID id = 0;
  HRESULT hr = S_OK;
  auto key = std::make_pair(target, name);
  if (auto known = ids_.find(key); known != ids_.end()) {
    id = known->second;
  } else {
    std::wstring wname = wide(member);
    LPOLESTR names[1] = {wname.data()};
    hr = object->GetIDsOfNames(IID_NULL, names, 1, kLocale, &id);
    if (FAILED(hr)) return hwp_error(kind_of_hresult(hr), name + ": 이름 해석 실패", as_hresult(hr));
    ids_.emplace(std::move(key), id);
  }

  // Arguments, last first. They only borrow: argument strings are owned by
  // `made`, objects by the table, so they are never cleared themselves.
  const size_t n = args.size();
  std::vector<VARIANT> params(n);
  std::vector<LONG> int_slots(n, 0);
  std::vector<UniqueBstr> str_slots(n);  // filled by the callee; not resized after this
  std::vector<UniqueBstr> made;
  for (size_t i = 0; i < n; ++i) {
    VARIANT& v = params[n - 1 - i];
    VariantInit(&v);
    bool bad_object = false;
    std::visit(Overloaded{
                   [&](const arg::Int& a) { V_VT(&v) = VT_I4; V_I4(&v) = a.v; },
                   [&](const arg::Float& a) { V_VT(&v) = VT_R8; V_R8(&v) = a.v; },
                   [&](const arg::Bool& a) { V_VT(&v) = VT_BOOL; V_BOOL(&v) = a.v ? VARIANT_TRUE : VARIANT_FALSE; },
                   [&](const arg::Str& a) {
                     made.emplace_back(make_bstr(a.v));
                     V_VT(&v) = VT_BSTR;
                     V_BSTR(&v) = made.back().get();
                   },
                   [&](const arg::Obj& a) {
                     if (a.v >= table_.size() || !table_[a.v]) {
                       bad_object = true;
                       return;
                     }
                     V_VT(&v) = VT_DISPATCH;
                     V_DISPATCH(&v) = table_[a.v].Get();
                   },
                   [&](const arg::OutInt&) { V_VT(&v) = VT_BYREF | VT_I4; V_I4REF(&v) = &int_slots[i]; },
                   [&](const arg::OutStr&) { V_VT(&v) = VT_BYREF | VT_BSTR; V_BSTRREF(&v) = str_slots[i].put(); },
               },
               args[i]);
    if (bad_object) return hwp_error(HwpErrorKind::InvalidArg, name + ": 인자 개체 번호가 유효하지 않음");
  }

  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS dp{};
  dp.rgvarg = n ? params.data() : nullptr;
  dp.cArgs = static_cast<UINT>(n);
  WORD flags = DISPATCH_METHOD;
  if (kind == InvokeKind::Get) flags = n == 0 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (kind == InvokeKind::Put) {
    flags = DISPATCH_PROPERTYPUT;
    dp.cNamedArgs = 1;
    dp.rgdispidNamedArgs = &put_id;
  }

  UniqueVariant result;
  EXCEPINFO info{};
  UINT arg_error = 0;
  hr = object->Invoke(id, IID_NULL, kLocale, flags, &dp, result.get(), &info, &arg_error);
  if (kind == InvokeKind::Method && hr == DISP_E_MEMBERNOTFOUND) {
    result.reset();
    info = EXCEPINFO{};
    hr = object->Invoke(id, IID_NULL, kLocale, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &dp, result.get(), &info,
                        &arg_error);
  }

  if (hr == DISP_E_EXCEPTION) {
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    const UniqueBstr source(info.bstrSource);
    const UniqueBstr description(info.bstrDescription);
    const UniqueBstr help_file(info.bstrHelpFile);
    const uint32_t code = info.scode != 0 ? static_cast<uint32_t>(info.scode) : 0x80020009u;
    HwpErrorKind k = kind_of_hresult(code);
    if (k == HwpErrorKind::Com) k = HwpErrorKind::Hwp;
    return HwpError{k, name + ": " + from_bstr(description.get()) + " [" + from_bstr(source.get()) + "]",
                    static_cast<int32_t>(code)};
  }
  if (FAILED(hr)) return hwp_error(kind_of_hresult(hr), name + " 호출 실패", as_hresult(hr));

  auto value = take_result(*result.get());
  if (!value) return std::move(value).error();
  CallResult out{std::move(*value), {}};
  for (size_t i = 0; i < n; ++i) {
    if (std::holds_alternative<arg::OutInt>(args[i])) out.outs.push_back(val::Int{int_slots[i]});
    if (std::holds_alternative<arg::OutStr>(args[i])) out.outs.push_back(val::Str{from_bstr(str_slots[i].get())});
  }
  return out;
}

}  // namespace lumaro
