// hwp.exe, the stand-in word processor for tests: a top-level document
// window and an automation object registered in the Running Object Table,
// serving exactly the members and actions the host relies on, with failure
// modes a test switches on. Tests (never the host) also call two members of
// its own, "TestSetup" (JSON: document, selection, modes) and "TestState"
// (JSON: the document as it stands and the calls received).
//
// Command line: --rot pid | plain | other:N  (the registered name carries
// this process's id, no number, or another number); --title TEXT.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "standin_doc.h"

using nlohmann::json;
using standin::Document;

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// ---- state of the application -------------------------------------------------

struct Modes {
  std::map<std::string, std::string> fail;  // member -> exception0 | rejected | notfound | date
  std::vector<std::string> refuse;          // actions whose Execute/Run answer false
  ULONGLONG modal_until = 0;                // calls block until then (a modal dialog)
  std::string modal_on;                     // the dialog opens at this member's next call
  DWORD modal_ms = 0;                       // ... and stays open this long
  DWORD delay_ms = 0;                       // every call takes this long
  bool scan_extra_lines = false;            // the scan runs past the selection
  bool saveblock_true_empty = false;        // "saveblock:true" gives an empty text
};

struct App {
  Document doc;
  Modes modes;
  std::wstring path = L"C:\\docs\\a.hwp";
  int pages = 3;
  std::wstring version = L"13, 0, 0, 1";
  std::deque<std::string> calls;  // the last 4096 calls, "Member flags argc"
  size_t call_count = 0;          // every call since the last clear
  // Parameter sets
  std::wstring insert_text;
  int rows = 0, cols = 0, width_type = 0, height_type = 0, width_value = 0;
  std::vector<int> col_widths;
  bool treat_as_char = false;
  bool scan_ready = false;
} g_app;

HWND g_window = nullptr;

// ---- members ------------------------------------------------------------------

const wchar_t* const kNames[] = {
    L"HAction", L"HParameterSet", L"HInsertText", L"HTableCreation", L"HSet", L"TableProperties", L"ColWidth",
    L"Run", L"GetDefault", L"Execute", L"CreateItemArray", L"SetItem", L"GetSelectedPos", L"GetPos", L"SetPos",
    L"InitScan", L"GetText", L"ReleaseScan", L"GetTextFile", L"Path", L"PageCount", L"IsModified", L"IsEmpty",
    L"Version", L"RegisterModule", L"Rows", L"Cols", L"WidthType", L"HeightType", L"WidthValue", L"Text",
    L"TreatAsChar", L"TestSetup", L"TestState"};

DISPID id_of(const wchar_t* name) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (wcscmp(kNames[i], name) == 0) return static_cast<DISPID>(i + 1);
  }
  return DISPID_UNKNOWN;
}
std::wstring name_of(DISPID id) {
  return id >= 1 && id <= static_cast<DISPID>(std::size(kNames)) ? kNames[id - 1] : L"?";
}

enum class Kind { Root, Action, ParameterSet, InsertText, TableCreation, Set, ItemArray, TableProps };

// The members each kind of object has; anything else is not found.
bool has_member(Kind kind, const std::wstring& m) {
  auto in = [&](std::initializer_list<const wchar_t*> names) {
    for (auto n : names) {
      if (m == n) return true;
    }
    return false;
  };
  switch (kind) {
    case Kind::Root:
      return in({L"HAction", L"HParameterSet", L"GetSelectedPos", L"GetPos", L"SetPos", L"InitScan", L"GetText",
                 L"ReleaseScan", L"GetTextFile", L"Path", L"PageCount", L"IsModified", L"IsEmpty", L"Version",
                 L"RegisterModule", L"TestSetup", L"TestState"});
    case Kind::Action: return in({L"Run", L"GetDefault", L"Execute"});
    case Kind::ParameterSet: return in({L"HInsertText", L"HTableCreation"});
    case Kind::InsertText: return in({L"HSet", L"Text"});
    case Kind::TableCreation:
      return in({L"HSet", L"Rows", L"Cols", L"WidthType", L"HeightType", L"WidthValue", L"CreateItemArray",
                 L"ColWidth", L"TableProperties"});
    case Kind::ItemArray: return in({L"SetItem"});
    case Kind::TableProps: return in({L"TreatAsChar"});
    case Kind::Set: return false;
  }
  return false;
}

class Object;
IDispatch* make_object(Kind kind);

// ---- argument helpers -----------------------------------------------------------

struct Args {
  DISPPARAMS* dp;
  UINT count() const { return dp ? dp->cArgs : 0; }
  VARIANT* at(UINT i) const { return &dp->rgvarg[dp->cArgs - 1 - i]; }  // i counts from the first argument
  bool integer(UINT i, int& out) const {
    VARIANT v;
    VariantInit(&v);
    if (i >= count() || FAILED(VariantChangeType(&v, at(i), 0, VT_I4))) return false;
    out = V_I4(&v);
    return true;
  }
  bool text(UINT i, std::wstring& out) const {
    VARIANT v;
    VariantInit(&v);
    if (i >= count() || FAILED(VariantChangeType(&v, at(i), 0, VT_BSTR))) return false;
    out.assign(V_BSTR(&v), SysStringLen(V_BSTR(&v)));
    VariantClear(&v);
    return true;
  }
  bool boolean(UINT i, bool& out) const {
    VARIANT v;
    VariantInit(&v);
    if (i >= count() || FAILED(VariantChangeType(&v, at(i), 0, VT_BOOL))) return false;
    out = V_BOOL(&v) != 0;
    return true;
  }
  bool set_int_out(UINT i, int value) const {
    if (i >= count() || V_VT(at(i)) != (VT_BYREF | VT_I4)) return false;
    *V_I4REF(at(i)) = value;
    return true;
  }
  bool set_text_out(UINT i, const std::wstring& value) const {
    if (i >= count() || V_VT(at(i)) != (VT_BYREF | VT_BSTR)) return false;
    SysFreeString(*V_BSTRREF(at(i)));
    *V_BSTRREF(at(i)) = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return true;
  }
};

void ret_bool(VARIANT* r, bool b) {
  if (r) V_VT(r) = VT_BOOL, V_BOOL(r) = b ? VARIANT_TRUE : VARIANT_FALSE;
}
void ret_int(VARIANT* r, int i) {
  if (r) V_VT(r) = VT_I4, V_I4(r) = i;
}
void ret_text(VARIANT* r, const std::wstring& s) {
  if (r) V_VT(r) = VT_BSTR, V_BSTR(r) = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}
// The application's sub-objects live as long as it does, as parameter sets
// of a word processor do; each request hands out another reference.
IDispatch* shared_object(Kind kind) {
  static std::map<Kind, IDispatch*> objects;
  auto& slot = objects[kind];
  if (!slot) slot = make_object(kind);
  slot->AddRef();
  return slot;
}

void ret_object(VARIANT* r, Kind kind) {
  if (r) V_VT(r) = VT_DISPATCH, V_DISPATCH(r) = shared_object(kind);
}

HRESULT exception(EXCEPINFO* info, SCODE scode, const wchar_t* description) {
  if (info) {
    *info = EXCEPINFO{};
    info->bstrSource = SysAllocString(L"HwpStandIn");
    info->bstrDescription = SysAllocString(description);
    info->scode = scode;
  }
  return DISP_E_EXCEPTION;
}

bool refused(const std::wstring& action) {
  const std::string a = utf8(action);
  for (const auto& r : g_app.modes.refuse) {
    if (r == a) return true;
  }
  return false;
}

// ---- actions --------------------------------------------------------------------

bool run_action(const std::wstring& a) {
  if (refused(a)) return false;
  Document& d = g_app.doc;
  if (a == L"MoveParaBegin") {
    d.anchor.reset();
    d.caret.pos = 0;
    return true;
  }
  if (a == L"MoveSelParaEnd") {
    if (!d.anchor) d.anchor = d.caret;
    d.caret.pos = static_cast<int>(d.blocks[d.caret.para].text.size());
    return true;
  }
  if (a == L"Cancel") {
    d.anchor.reset();
    return true;
  }
  if (a == L"Delete") {
    if (!d.selected()) return false;
    d.delete_selection();
    ++d.undo_steps;
    d.modified = true;
    return true;
  }
  if (a == L"BreakPara") {
    d.insert(L"\r\n");
    ++d.undo_steps;
    d.modified = true;
    return true;
  }
  if (a == L"TableRightCell") return d.right_cell();
  if (a == L"CloseEx") return d.close_table();
  return false;  // Undo and the rest: not something a test needs
}

bool execute(const std::wstring& a) {
  if (refused(a)) return false;
  Document& d = g_app.doc;
  if (a == L"InsertText") {
    if (g_app.insert_text.empty()) return false;
    d.insert(g_app.insert_text);
  } else if (a == L"TableCreate") {
    if (g_app.rows <= 0 || g_app.cols <= 0) return false;
    d.create_table(g_app.rows, g_app.cols);
    standin::Table& t = d.tables.back();
    t.col_widths = g_app.col_widths;
    t.width_value = g_app.width_value;
    t.treat_as_char = g_app.treat_as_char;
  } else {
    return false;
  }
  ++d.undo_steps;
  d.modified = true;
  return true;
}

void get_default(const std::wstring& a) {
  if (a == L"InsertText") g_app.insert_text.clear();
  if (a == L"TableCreate") {
    g_app.rows = g_app.cols = 0;
    g_app.width_type = g_app.height_type = g_app.width_value = 0;
    g_app.col_widths.clear();
    g_app.treat_as_char = true;
  }
}

// ---- test members ---------------------------------------------------------------

json state_json() {
  const Document& d = g_app.doc;
  json blocks = json::array();
  for (const auto& b : d.blocks) {
    if (b.table >= 0) {
      const standin::Table& t = d.tables[b.table];
      json rows = json::array();
      for (int r = 0; r < t.rows; ++r) {
        json row = json::array();
        for (int c = 0; c < t.cols; ++c) row.push_back(utf8(t.cells[r * t.cols + c]));
        rows.push_back(row);
      }
      blocks.push_back({{"table", rows}, {"col_widths", t.col_widths}, {"width_value", t.width_value},
                        {"treat_as_char", t.treat_as_char}});
    } else {
      blocks.push_back({{"text", utf8(b.text)}});
    }
  }
  json calls = json::array();
  for (const auto& c : g_app.calls) calls.push_back(c);
  auto [s, e] = d.selection();
  return {{"blocks", blocks},
          {"undo_steps", d.undo_steps},
          {"modified", d.modified},
          {"selected", d.selected()},
          {"selection", {s.para, s.pos, e.para, e.pos}},
          {"caret", {d.caret.para, d.caret.pos}},
          {"in_table", d.table >= 0},
          {"calls", calls},
          {"call_count", g_app.call_count}};
}

void setup(const json& j) {
  Document& d = g_app.doc;
  if (j.contains("paragraphs")) {
    d = Document{};
    d.blocks.clear();
    for (const auto& p : j["paragraphs"]) d.blocks.push_back({wide(p.get<std::string>()), -1});
    if (d.blocks.empty()) d.blocks.push_back({});
  }
  if (j.contains("caret")) d.caret = {j["caret"][0].get<int>(), j["caret"][1].get<int>()}, d.anchor.reset();
  if (j.contains("selection")) {
    const auto& s = j["selection"];
    d.anchor = standin::Pos{s[0].get<int>(), s[1].get<int>()};
    d.caret = {s[2].get<int>(), s[3].get<int>()};
  }
  if (j.contains("path")) g_app.path = wide(j["path"].get<std::string>());
  if (j.contains("pages")) g_app.pages = j["pages"].get<int>();
  if (j.contains("fail")) g_app.modes.fail = j["fail"].get<std::map<std::string, std::string>>();
  if (j.contains("refuse")) g_app.modes.refuse = j["refuse"].get<std::vector<std::string>>();
  if (j.contains("modal_on")) {
    g_app.modes.modal_on = j["modal_on"].get<std::string>();
    g_app.modes.modal_ms = j.value("modal_ms", 0u);
  } else if (j.contains("modal_ms")) {
    g_app.modes.modal_until = GetTickCount64() + j["modal_ms"].get<unsigned>();
  }
  if (j.contains("delay_ms")) g_app.modes.delay_ms = j["delay_ms"].get<unsigned>();
  if (j.contains("scan_extra_lines")) g_app.modes.scan_extra_lines = j["scan_extra_lines"].get<bool>();
  if (j.contains("saveblock_true_empty")) g_app.modes.saveblock_true_empty = j["saveblock_true_empty"].get<bool>();
  if (j.value("clear_calls", false)) g_app.calls.clear(), g_app.call_count = 0;
}

// ---- the object -----------------------------------------------------------------

class Object final : public IDispatch {
 public:
  explicit Object(Kind kind) : kind_(kind) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = i == 0 && has_member(kind_, names[0]) ? id_of(names[0]) : DISPID_UNKNOWN;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* dp, VARIANT* result,
                                   EXCEPINFO* info, UINT*) override {
    const std::wstring member = name_of(id);
    if (!has_member(kind_, member)) return DISP_E_MEMBERNOTFOUND;
    if (member != L"TestSetup" && member != L"TestState") {
      ++g_app.call_count;
      if (g_app.calls.size() >= 4096) g_app.calls.pop_front();
      g_app.calls.push_back(utf8(member) + " " + std::to_string(flags) + " " + std::to_string(dp ? dp->cArgs : 0));
      // A modal dialog holds every call until it closes.
      if (!g_app.modes.modal_on.empty() && g_app.modes.modal_on == utf8(member)) {
        g_app.modes.modal_on.clear();
        g_app.modes.modal_until = GetTickCount64() + g_app.modes.modal_ms;
      }
      const ULONGLONG now = GetTickCount64();
      if (g_app.modes.modal_until > now) Sleep(static_cast<DWORD>(g_app.modes.modal_until - now));
      if (g_app.modes.delay_ms) Sleep(g_app.modes.delay_ms);
      if (auto f = g_app.modes.fail.find(utf8(member)); f != g_app.modes.fail.end()) {
        if (f->second == "exception0") return exception(info, 0, L"문서 오류");
        if (f->second == "rejected") return exception(info, RPC_E_CALL_REJECTED, L"대화상자가 열려 있음");
        if (f->second == "notfound") return DISP_E_MEMBERNOTFOUND;
        if (f->second == "date") {
          if (result) V_VT(result) = VT_DATE, V_DATE(result) = 45000.0;
          return S_OK;
        }
      }
    }
    if (result) VariantInit(result);
    const bool get = (flags & DISPATCH_PROPERTYGET) != 0;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool method = (flags & DISPATCH_METHOD) != 0;
    const Args a{dp};
    if (put) {
      if (a.count() != 1 || !dp->cNamedArgs || dp->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
      return put_property(member, a);
    }
    if (get && !method) return get_property(member, a, result);
    if (get && method) {  // either reading with arguments, or a method called as both
      const HRESULT hr = get_property(member, a, result);
      if (hr != DISP_E_MEMBERNOTFOUND) return hr;
    }
    if (method) return call_method(member, a, result, info);
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  HRESULT get_property(const std::wstring& m, const Args& a, VARIANT* r) {
    if (m == L"HAction") return ret_object(r, Kind::Action), S_OK;
    if (m == L"HParameterSet") return ret_object(r, Kind::ParameterSet), S_OK;
    if (m == L"HInsertText") return ret_object(r, Kind::InsertText), S_OK;
    if (m == L"HTableCreation") return ret_object(r, Kind::TableCreation), S_OK;
    if (m == L"HSet") return ret_object(r, Kind::Set), S_OK;
    if (m == L"ColWidth") return ret_object(r, Kind::ItemArray), S_OK;
    if (m == L"TableProperties") return ret_object(r, Kind::TableProps), S_OK;
    if (m == L"Path") return ret_text(r, g_app.path), S_OK;
    if (m == L"PageCount") return ret_int(r, g_app.pages), S_OK;
    if (m == L"IsModified") return ret_bool(r, g_app.doc.modified), S_OK;
    if (m == L"IsEmpty") return ret_bool(r, g_app.doc.empty()), S_OK;
    if (m == L"Version") return ret_text(r, g_app.version), S_OK;
    if (m == L"Text") return ret_text(r, g_app.insert_text), S_OK;
    if (m == L"Rows") return ret_int(r, g_app.rows), S_OK;
    if (m == L"Cols") return ret_int(r, g_app.cols), S_OK;
    if (m == L"WidthType") return ret_int(r, g_app.width_type), S_OK;
    if (m == L"HeightType") return ret_int(r, g_app.height_type), S_OK;
    if (m == L"WidthValue") return ret_int(r, g_app.width_value), S_OK;
    if (m == L"TreatAsChar") return ret_bool(r, g_app.treat_as_char), S_OK;
    if (m == L"TestState") return ret_text(r, wide(state_json().dump())), S_OK;
    (void)a;
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT put_property(const std::wstring& m, const Args& a) {
    int i = 0;
    if (m == L"Text") return a.text(0, g_app.insert_text) ? S_OK : DISP_E_TYPEMISMATCH;
    if (m == L"TreatAsChar") return a.boolean(0, g_app.treat_as_char) ? S_OK : DISP_E_TYPEMISMATCH;
    if (!a.integer(0, i)) return DISP_E_TYPEMISMATCH;
    if (m == L"Rows") return g_app.rows = i, S_OK;
    if (m == L"Cols") return g_app.cols = i, S_OK;
    if (m == L"WidthType") return g_app.width_type = i, S_OK;
    if (m == L"HeightType") return g_app.height_type = i, S_OK;
    if (m == L"WidthValue") return g_app.width_value = i, S_OK;
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT call_method(const std::wstring& m, const Args& a, VARIANT* r, EXCEPINFO* info) {
    Document& d = g_app.doc;
    std::wstring s;
    int n = 0;
    if (m == L"Run") {
      if (a.count() != 1 || !a.text(0, s)) return DISP_E_BADPARAMCOUNT;
      return ret_bool(r, run_action(s)), S_OK;
    }
    if (m == L"GetDefault" || m == L"Execute") {
      if (a.count() != 2 || !a.text(0, s) || V_VT(a.at(1)) != VT_DISPATCH) return DISP_E_BADPARAMCOUNT;
      if (m == L"GetDefault") return get_default(s), ret_bool(r, true), S_OK;
      return ret_bool(r, execute(s)), S_OK;
    }
    if (m == L"CreateItemArray") {
      if (a.count() != 2 || !a.text(0, s) || !a.integer(1, n) || s != L"ColWidth") return DISP_E_BADPARAMCOUNT;
      g_app.col_widths.assign(n, 0);
      return ret_object(r, Kind::ItemArray), S_OK;
    }
    if (m == L"SetItem") {
      int v = 0;
      if (a.count() != 2 || !a.integer(0, n) || !a.integer(1, v)) return DISP_E_BADPARAMCOUNT;
      if (n < 0 || n >= static_cast<int>(g_app.col_widths.size())) return DISP_E_BADINDEX;
      g_app.col_widths[n] = v;
      return S_OK;
    }
    if (m == L"GetSelectedPos") {
      if (a.count() != 6) return DISP_E_BADPARAMCOUNT;
      auto [b, e] = d.selection();
      const int list = d.table >= 0 ? 1 + d.cell : 0;
      const int v[6] = {list, b.para, b.pos, list, e.para, e.pos};
      for (UINT i = 0; i < 6; ++i) {
        if (!a.set_int_out(i, v[i])) return DISP_E_TYPEMISMATCH;
      }
      return ret_bool(r, d.selected()), S_OK;
    }
    if (m == L"GetPos") {
      if (a.count() != 3) return DISP_E_BADPARAMCOUNT;
      const int v[3] = {d.table >= 0 ? 1 + d.cell : 0, d.caret.para, d.caret.pos};
      for (UINT i = 0; i < 3; ++i) {
        if (!a.set_int_out(i, v[i])) return DISP_E_TYPEMISMATCH;
      }
      return S_OK;  // an empty value, as the position is in the outputs
    }
    if (m == L"SetPos") {
      int list = 0, para = 0, pos = 0;
      if (a.count() != 3 || !a.integer(0, list) || !a.integer(1, para) || !a.integer(2, pos)) {
        return DISP_E_BADPARAMCOUNT;
      }
      return ret_bool(r, d.set_pos(list, para, pos)), S_OK;
    }
    if (m == L"InitScan") {
      if (a.count() != 6) return DISP_E_BADPARAMCOUNT;
      d.init_scan(g_app.modes.scan_extra_lines);
      return ret_bool(r, true), S_OK;
    }
    if (m == L"GetText") {
      if (a.count() != 1) return DISP_E_BADPARAMCOUNT;
      const standin::ScanItem item = d.next_scan();
      if (!a.set_text_out(0, item.piece)) return DISP_E_TYPEMISMATCH;
      return ret_int(r, item.state), S_OK;
    }
    if (m == L"ReleaseScan") return d.release_scan(), S_OK;
    if (m == L"GetTextFile") {
      std::wstring format, option;
      if (a.count() != 2 || !a.text(0, format) || !a.text(1, option)) return DISP_E_BADPARAMCOUNT;
      if (format != L"TEXT") return exception(info, 0, L"지원하지 않는 형식");
      if (option == L"saveblock:true" && g_app.modes.saveblock_true_empty) return ret_text(r, L""), S_OK;
      if (option != L"saveblock:true" && option != L"saveblock") return ret_text(r, L""), S_OK;
      return ret_text(r, d.selected() ? d.selected_text(L"\r\n") : L""), S_OK;
    }
    if (m == L"RegisterModule") return ret_bool(r, true), S_OK;
    if (m == L"TestSetup") {
      if (!a.text(0, s)) return DISP_E_BADPARAMCOUNT;
      json j = json::parse(utf8(s), nullptr, false);
      if (j.is_discarded()) return DISP_E_TYPEMISMATCH;
      setup(j);
      InvalidateRect(g_window, nullptr, TRUE);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  Kind kind_;
  std::atomic<ULONG> refs_{1};
};

IDispatch* make_object(Kind kind) { return new Object(kind); }

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring rot = L"pid", title = L"a.hwp - 한글";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (wcscmp(argv[i], L"--rot") == 0) rot = argv[i + 1];
    if (wcscmp(argv[i], L"--title") == 0) title = argv[i + 1];
  }
  LocalFree(argv);

  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"HwpStandInFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  g_window = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 700,
                             nullptr, nullptr, instance, nullptr);
  if (!g_window) return 4;

  std::wstring item = L"HwpObject";
  if (rot == L"pid") item += L"." + std::to_wstring(GetCurrentProcessId());
  if (rot.rfind(L"other:", 0) == 0) item += L"." + rot.substr(6);
  IMoniker* moniker = nullptr;
  if (FAILED(CreateItemMoniker(L"!", item.c_str(), &moniker))) return 5;
  IRunningObjectTable* table = nullptr;
  if (FAILED(GetRunningObjectTable(0, &table))) return 6;
  IDispatch* root = make_object(Kind::Root);
  DWORD cookie = 0;
  const HRESULT registered = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, root, moniker, &cookie);
  if (FAILED(registered)) {
    std::printf("cannot register in the running object table: 0x%08lx\n", static_cast<unsigned long>(registered));
    return 7;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  table->Revoke(cookie);
  table->Release();
  moniker->Release();
  root->Release();
  CoUninitialize();
  return 0;
}
