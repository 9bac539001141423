// What a rich edit control costs per call, without the panel: a bare window
// with a rich edit made as the panel makes its transcript (the same styles,
// face and size), filled with lines of 20-character pieces until it scrolls,
// then each call timed on its own, round after round, the kinds interleaved
// so that they all see the same machine load.
//
//   lumaro_rich_edit_bench.exe [--rounds N] [--fill-pieces N] [--line-every N]
//
// --line-every 0 makes all of the text one paragraph, as the conversation
// bench's flood without line breaks does: it shows how an insertion's cost
// grows with the length of the paragraph it lands in.
//
// The figures say where the time of showing a streamed piece goes: laying
// the text out (an insertion while the control does not draw), drawing the
// text, and drawing the scroll bar, which the control asks for after every
// insertion. A plain window's scroll bar is timed as well, to show that its
// cost belongs to the system's scroll bar and not to the rich edit.
// Results are printed, never judged: this is a measurement, not a test.
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

double g_frequency = 1;

int64_t now() {
  LARGE_INTEGER n;
  QueryPerformanceCounter(&n);
  return n.QuadPart;
}

double since_ms(int64_t start) { return static_cast<double>(now() - start) * 1000.0 / g_frequency; }

double rank(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

class Timings {
 public:
  void add(const std::string& name, double ms) {
    if (!series_.count(name)) order_.push_back(name);
    series_[name].push_back(ms);
  }
  void print() const {
    for (const std::string& name : order_) {
      const std::vector<double>& v = series_.at(name);
      std::printf("%-58s median %8.3f ms, p90 %8.3f ms\n", name.c_str(), rank(v, 0.5), rank(v, 0.9));
    }
  }

 private:
  std::map<std::string, std::vector<double>> series_;
  std::vector<std::string> order_;
};

class Bench {
 public:
  bool start(int fill_pieces, int line_every) {
    line_every_ = line_every;
    LoadLibraryW(L"Msftedit.dll");
    top_ = CreateWindowExW(0, L"STATIC", L"rich edit bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 700,
                           nullptr, nullptr, nullptr, nullptr);
    edit_ = CreateWindowExW(0, L"RICHEDIT50W", L"",
                            WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL, 8, 40,
                            340, 560, top_, nullptr, nullptr, nullptr);
    plain_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 360, 40, 40, 560, top_, nullptr,
                             nullptr, nullptr);
    if (!top_ || !edit_ || !plain_) return false;
    SendMessageW(edit_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    std::wstring fill;
    for (int i = 0; i < fill_pieces; ++i) fill += piece();
    to_end();
    set_format();
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(fill.c_str()));
    SendMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
    pump();
    return true;
  }

  void round(Timings& t) {
    int64_t at = now();
    to_end();
    t.add("EM_EXSETSEL to the end", since_ms(at));
    at = now();
    set_format();
    t.add("EM_SETCHARFORMAT of the selection", since_ms(at));
    at = now();
    insert(piece());
    t.add("EM_REPLACESEL, 20 characters, drawing (as before)", since_ms(at));
    at = now();
    SendMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
    t.add("WM_VSCROLL SB_BOTTOM after it", since_ms(at));
    pump();

    at = now();
    SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
    to_end();
    set_format();
    insert(piece());
    SendMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
    t.add("the same, not drawing (layout only)", since_ms(at));
    SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(edit_, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME);
    at = now();
    RECT bottom{};
    GetClientRect(edit_, &bottom);
    bottom.top = bottom.bottom - 40;
    RedrawWindow(edit_, &bottom, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    t.add("then drawing its last lines", since_ms(at));
    pump();

    at = now();
    RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    t.add("drawing all of the text", since_ms(at));
    at = now();
    RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    t.add("drawing all of the text and the scroll bar", since_ms(at));
    pump();

    std::wstring many;
    for (int i = 0; i < 64; ++i) many += piece();
    at = now();
    to_end();
    set_format();
    insert(many);
    SendMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
    t.add("EM_REPLACESEL, 64 pieces at once, drawing", since_ms(at));
    pump();

    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000 + ++turn_ % 50, 560, 300, 0};
    at = now();
    SetScrollInfo(plain_, SB_VERT, &info, TRUE);
    t.add("SetScrollInfo, drawn, on a plain window", since_ms(at));
    ++info.nPos;
    at = now();
    SetScrollInfo(plain_, SB_VERT, &info, FALSE);
    t.add("SetScrollInfo, not drawn", since_ms(at));
    at = now();
    HDC dc = GetDC(plain_);
    Rectangle(dc, 0, 0, 10, 10);
    ReleaseDC(plain_, dc);
    t.add("GetDC, a rectangle, ReleaseDC", since_ms(at));
    pump();
  }

 private:
  // Pieces as the conversation bench streams them: every tenth ends a line
  // unless told otherwise.
  std::wstring piece() {
    std::wstring text = L"w00000 lorem ipsum. ";
    if (line_every_ > 0 && ++pieces_ % line_every_ == 0) text.back() = L'\r';
    return text;
  }
  void to_end() {
    CHARRANGE end{-1, -1};
    SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  }
  void set_format() {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_LINK | CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR;
    cf.yHeight = 195;
    cf.crTextColor = RGB(0x1D, 0x20, 0x33);
    cf.crBackColor = RGB(0xFF, 0xFF, 0xFF);
    lstrcpynW(cf.szFaceName, L"Malgun Gothic", LF_FACESIZE);
    SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  void insert(const std::wstring& text) {
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }

  HWND top_ = nullptr;
  HWND edit_ = nullptr;
  HWND plain_ = nullptr;
  int pieces_ = 0;
  int line_every_ = 10;
  int turn_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rounds = 40;
  int fill = 500;
  int line_every = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i];
    const int value = _wtoi(argv[i + 1]);
    if (option == L"--rounds" && value > 0) {
      rounds = value;
    } else if (option == L"--fill-pieces" && value > 0) {
      fill = value;
    } else if (option == L"--line-every" && value >= 0) {
      line_every = value;
    } else {
      std::fprintf(stderr, "usage: lumaro_rich_edit_bench [--rounds N] [--fill-pieces N] [--line-every N]\n");
      return 2;
    }
  }
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  g_frequency = static_cast<double>(f.QuadPart);
  Bench bench;
  if (!bench.start(fill, line_every)) {
    std::fprintf(stderr, "cannot create the windows\n");
    return 1;
  }
  Timings timings;
  for (int i = 0; i < rounds; ++i) bench.round(timings);
  std::printf("rich edit per call, %d rounds, filled with %d pieces of 20 characters, %s:\n", rounds, fill,
              line_every > 0 ? "lines of several pieces" : "one paragraph");
  timings.print();
  return 0;
}
