// The transcript's styles and its bound, on a real rich edit control.
#include <windows.h>
#include <richedit.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "conversation/transcript_win.h"

namespace lumaro::hook {
namespace {

class RichEdit {
 public:
  RichEdit() {
    LoadLibraryW(L"msftedit.dll");
    edit_ = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0, 400,
                            600, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(edit_, EM_SETUNDOLIMIT, 0, 0);
    // As the panel sets its transcript up: without it a rich edit holds only
    // 32767 characters on Windows and the bound below would never be reached.
    SendMessageW(edit_, EM_EXLIMITTEXT, 0, kTranscriptControlLimit);
  }
  ~RichEdit() { DestroyWindow(edit_); }
  HWND get() const { return edit_; }

  std::wstring range(size_t start, size_t end) const {
    std::wstring text(end - start + 1, L'\0');
    TEXTRANGEW r{{static_cast<LONG>(start), static_cast<LONG>(end)}, text.data()};
    text.resize(static_cast<size_t>(SendMessageW(edit_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&r))));
    return text;
  }
  CHARFORMAT2W format_at(size_t position) const {
    CHARRANGE r{static_cast<LONG>(position), static_cast<LONG>(position + 1)};
    SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    SendMessageW(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
  }
  PARAFORMAT2 paragraph_at(size_t position) const {
    CHARRANGE r{static_cast<LONG>(position), static_cast<LONG>(position)};
    SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof(pf);
    SendMessageW(edit_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    return pf;
  }

 private:
  HWND edit_ = nullptr;
};

TEST(Transcript, StylesAndBlocks) {
  RichEdit t;
  const AppendResult q = append_styled(t.get(), " 질문 ", Style::question, true);
  EXPECT_EQ(q.start, 0u);
  EXPECT_EQ(t.range(q.start, q.end), L" 질문 ");
  const AppendResult a1 = append_styled(t.get(), "첫째\r\n줄", Style::answer, true);
  const AppendResult a2 = append_styled(t.get(), " 이어짐", Style::answer, false);
  EXPECT_EQ(a1.start, q.end + 1);  // one paragraph break between blocks
  EXPECT_EQ(t.range(a1.start, a2.end), L"첫째\r줄 이어짐");
  const AppendResult link = append_styled(t.get(), "문서에 적용", Style::link, true);
  EXPECT_EQ(t.range(link.start, link.end), L"문서에 적용");

  const CHARFORMAT2W cq = t.format_at(q.start + 1);
  EXPECT_EQ(cq.crTextColor, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(cq.yHeight, 195);
  EXPECT_EQ(std::wstring(cq.szFaceName), L"Malgun Gothic");
  EXPECT_EQ(t.paragraph_at(q.start).wAlignment, PFA_RIGHT);
  EXPECT_EQ(t.paragraph_at(q.start).dySpaceBefore, 160);

  const CHARFORMAT2W ca = t.format_at(a2.start + 1);
  EXPECT_EQ(ca.crTextColor, RGB(0x1D, 0x20, 0x33));
  EXPECT_FALSE(ca.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_LINK));
  EXPECT_EQ(t.paragraph_at(a1.start).wAlignment, PFA_LEFT);
  EXPECT_EQ(t.paragraph_at(a1.start).dxStartIndent, 60);

  const CHARFORMAT2W cl = t.format_at(link.start + 1);
  EXPECT_EQ(cl.crTextColor, RGB(0x2F, 0x5B, 0xD3));
  EXPECT_TRUE(cl.dwEffects & CFE_BOLD);
  EXPECT_TRUE(cl.dwEffects & CFE_LINK);

  EXPECT_EQ(append_styled(nullptr, "x", Style::note, true).end, 0u);
}

TEST(Transcript, OlderHalfIsDroppedAtTheLimit) {
  RichEdit t;
  // Lines as answers have them (one huge line is slow to lay out in Wine).
  std::string long_text;
  while (long_text.size() + 64 < kTranscriptLimit) long_text += std::string(63, 'a') + "\n";
  long_text += std::string(kTranscriptLimit - long_text.size(), 'b');
  append_styled(t.get(), long_text, Style::answer, true);
  const AppendResult r = append_styled(t.get(), "끝", Style::note, true);
  EXPECT_EQ(r.trimmed, kTranscriptLimit / 2);
  EXPECT_EQ(r.end, kTranscriptLimit - kTranscriptLimit / 2 + 2);  // the rest, a break and the note
  EXPECT_EQ(t.range(r.start, r.end), L"끝");
}

// Whether a pixel of the control's client rectangle `area`, as drawn so far
// into its window, has the colour (within the rounding of the display).
bool shows_colour(HWND window, RECT area, COLORREF colour) {
  HDC dc = GetDC(window);
  bool found = false;
  for (LONG y = area.top; y < area.bottom && !found; ++y) {
    for (LONG x = area.left; x < area.right && !found; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      found = std::abs(GetRValue(c) - GetRValue(colour)) <= 2 && std::abs(GetGValue(c) - GetGValue(colour)) <= 2 &&
              std::abs(GetBValue(c) - GetBValue(colour)) <= 2;
    }
  }
  ReleaseDC(window, dc);
  return found;
}

// Writes inside nested scopes are drawn when the outermost ends, without
// waiting for the message loop: the control draws again, the view is at the
// end, and the last block is on the screen in its colours.
TEST(Transcript, WritesAreDrawnWhenTheOutermostScopeEnds) {
  RichEdit t;
  UpdateWindow(t.get());
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "줄 " + std::to_string(i) + "\n";
  AppendResult question;
  {
    const TranscriptUpdate outer(t.get());
    append_styled(t.get(), lines, Style::answer, true);
    {
      const TranscriptUpdate inner(t.get());
      question = append_styled(t.get(), " 질문 하나 ", Style::question, true);
    }
    EXPECT_FALSE(IsWindowVisible(t.get())) << "the inner scope drew";
  }
  ASSERT_TRUE(IsWindowVisible(t.get()));
  EXPECT_EQ(GetPropW(t.get(), L"Lumaro.TranscriptUpdate"), nullptr);
  POINTL at{};
  SendMessageW(t.get(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), static_cast<LPARAM>(question.start + 1));
  RECT client{};
  GetClientRect(t.get(), &client);
  ASSERT_GE(at.y, 0);
  ASSERT_LT(at.y, client.bottom) << "the view is not at the end";
  EXPECT_TRUE(shows_colour(t.get(), RECT{at.x, at.y, at.x + 12, at.y + 12}, RGB(0x2F, 0x5B, 0xD3)))
      << "the question is not drawn at " << at.x << "," << at.y;

  // One more piece of the same line, outside any scope: drawn as well.
  const AppendResult more = append_styled(t.get(), " 둘", Style::question, false);
  SendMessageW(t.get(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), static_cast<LPARAM>(more.start + 1));
  EXPECT_TRUE(shows_colour(t.get(), RECT{at.x, at.y, at.x + 12, at.y + 12}, RGB(0x2F, 0x5B, 0xD3)));
}

// A NUL in streamed text ("\u0000") cannot be held by the control; the
// text after it, and every later piece merged into the same insertion, is
// shown all the same.
TEST(Transcript, TextAfterANulIsShown) {
  RichEdit t;
  const AppendResult r = append_styled(t.get(), std::string("앞\0뒤 이어짐", 17), Style::answer, true);
  EXPECT_EQ(t.range(r.start, r.end), L"앞뒤 이어짐");
  EXPECT_EQ(r.end - r.start, 6u);
}

// Windows' rich edit never leaves a selection ending between the halves of
// a surrogate pair: it takes the whole pair. Wine's lets the selection split
// it, so the transcript's control is made to select as Windows' does.
WNDPROC g_rich_edit_proc = nullptr;

LRESULT CALLBACK whole_pair_selection(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == EM_EXSETSEL && lparam) {
    CHARRANGE range = *reinterpret_cast<const CHARRANGE*>(lparam);
    if (range.cpMax > 0) {
      wchar_t before[2] = {};
      TEXTRANGEW r{{range.cpMax - 1, range.cpMax}, before};
      CallWindowProcW(g_rich_edit_proc, edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&r));
      if (IS_HIGH_SURROGATE(before[0])) ++range.cpMax;
    }
    return CallWindowProcW(g_rich_edit_proc, edit, message, wparam, reinterpret_cast<LPARAM>(&range));
  }
  return CallWindowProcW(g_rich_edit_proc, edit, message, wparam, lparam);
}

// The older half goes in pieces; where a piece ends inside a surrogate pair
// the control removes the whole pair, so the positions of what is left move
// by what it removed, and a link made before the halving is found where the
// returned count puts it.
TEST(Transcript, TrimmingMovesPositionsByWhatTheControlRemoved) {
  RichEdit t;
  SendMessageW(t.get(), EM_EXLIMITTEXT, 0, kTranscriptControlLimit);
  g_rich_edit_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(t.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&whole_pair_selection)));
  ASSERT_NE(g_rich_edit_proc, nullptr);
  std::string text;
  while (text.size() + 64 < 9999) text += std::string(63, 'a') + "\n";
  text += std::string(9999 - text.size(), 'a');
  text += "\xF0\x9F\x98\x80";  // U+1F600: positions 9999 and 10000
  while (text.size() + 64 < kTranscriptLimit) text += std::string(63, 'b') + "\n";
  // With the link's break and six characters the transcript is at its limit.
  text += std::string(kTranscriptLimit - 7 + 2 - text.size(), 'b');
  append_styled(t.get(), text, Style::answer, true);
  const AppendResult link = append_styled(t.get(), "문서에 적용", Style::link, true);
  ASSERT_EQ(t.range(9999, 10001), L"\U0001F600");
  ASSERT_EQ(link.end, kTranscriptLimit);

  const AppendResult r = append_styled(t.get(), "끝", Style::note, true);
  ASSERT_GT(r.trimmed, 0u);
  EXPECT_EQ(t.range(link.start - r.trimmed, link.end - r.trimmed), L"문서에 적용");
  EXPECT_EQ(t.range(r.start, r.end), L"끝");
}

}  // namespace
}  // namespace lumaro::hook
