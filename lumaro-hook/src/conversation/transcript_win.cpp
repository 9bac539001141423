#include "conversation/transcript_win.h"

#include <richedit.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "base/text_win.h"
#include "panel/panel_fonts.h"
#include "panel/shaping_scope_win.h"
#include "panel/z_order_win.h"
#include "render/colours.h"

namespace lumaro::hook {
namespace {

struct StyleLook {
  COLORREF text;
  COLORREF background;
  bool bold;
  bool italic;
  bool link;
  LONG twips;
  WORD alignment;
};

constexpr StyleLook kLooks[] = {
    {RGB(0xFF, 0xFF, 0xFF), RGB(0x2F, 0x5B, 0xD3), false, false, false, 195, PFA_RIGHT},  // question
    {RGB(0x1D, 0x20, 0x33), RGB(0xFF, 0xFF, 0xFF), false, false, false, 195, PFA_LEFT},   // answer
    {RGB(0x1F, 0x6B, 0x3C), RGB(0xEA, 0xF4, 0xEE), false, false, false, 180, PFA_LEFT},   // tool
    {RGB(0x8A, 0x90, 0xA3), RGB(0xF7, 0xF8, 0xFC), false, true, false, 180, PFA_LEFT},    // note
    {RGB(0xC0, 0x39, 0x2B), RGB(0xF7, 0xF8, 0xFC), false, false, false, 195, PFA_LEFT},   // error
    {RGB(0x2F, 0x5B, 0xD3), RGB(0xF7, 0xF8, 0xFC), true, false, true, 195, PFA_LEFT},     // link
};

LONG text_length(HWND edit) {
  GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<LONG>(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

LONG caret_to_end(HWND edit) {
  CHARRANGE end{-1, -1};
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  CHARRANGE got{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
  return got.cpMax;
}

void set_paragraph(HWND edit, Style style) {
  RECT client{};
  GetClientRect(edit, &client);
  const LONG width = std::max<LONG>(client.right - client.left, 100);
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof(pf);
  pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_SPACEBEFORE;
  pf.wAlignment = kLooks[static_cast<int>(style)].alignment;
  switch (style) {
    case Style::question:
      pf.dxStartIndent = (width / 4) * 15;
      pf.dxRightIndent = 60;
      pf.dySpaceBefore = 160;
      break;
    case Style::answer:
      pf.dxStartIndent = 60;
      pf.dxRightIndent = (width / 10) * 15;
      pf.dySpaceBefore = 120;
      break;
    default:
      pf.dxStartIndent = 60;
      pf.dxRightIndent = 120;
      pf.dySpaceBefore = 80;
      break;
  }
  SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

void set_character(HWND edit, Style style) {
  const StyleLook& look = kLooks[static_cast<int>(style)];
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_LINK | CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR;
  cf.dwEffects = (look.bold ? CFE_BOLD : 0) | (look.italic ? CFE_ITALIC : 0) | (look.link ? CFE_LINK : 0);
  cf.yHeight = look.twips;
  cf.crTextColor = look.text;
  cf.crBackColor = look.background;
  lstrcpynW(cf.szFaceName, kControlFontFace, LF_FACESIZE);
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

void replace_selection(HWND edit, const std::wstring& text) {
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Drops about the first `count` characters a piece at a time: Wine's rich
// edit takes longer per character the more it deletes at once (half of a
// full transcript at once held the application's thread about three times as
// long as in pieces of kTrimStep), and the result is the same. Returns how
// many positions the text lost, as the control counts them: a piece may end
// inside a surrogate pair, and the control then keeps or takes the whole
// pair, so the pieces need not add up to what was asked.
constexpr LONG kTrimStep = 10000;

size_t drop_front(HWND edit, LONG count) {
  const LONG before = text_length(edit);
  LONG removed = 0;
  while (removed < count) {
    const LONG step = std::min(count - removed, kTrimStep);
    CHARRANGE front{0, step};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&front));
    replace_selection(edit, L"");
    const LONG now = before - text_length(edit);
    if (now <= removed) break;  // nothing went: asking again would not help
    removed = now;
  }
  return static_cast<size_t>(std::max<LONG>(removed, 0));
}

// CR LF and LF both become CR, the rich edit's paragraph break. NUL
// characters are left out: the control takes text up to the first one, so
// one NUL in a streamed piece would cut off the rest of the insertion.
std::wstring as_paragraphs(std::string_view utf8) {
  std::wstring wide = to_wide(utf8);
  std::wstring out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\0') continue;
    if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
    out += wide[i] == L'\n' ? L'\r' : wide[i];
  }
  return out;
}

// The outermost scope of a transcript is found through this property of the
// control, so scopes nest without state of their own outside the window.
constexpr wchar_t kUpdateProperty[] = L"Lumaro.TranscriptUpdate";

SCROLLINFO scroll_info(HWND edit) noexcept {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (!GetScrollInfo(edit, SB_VERT, &info)) info.nMin = info.nMax = info.nPos = -1;
  return info;
}

// The scroll bar as the system draws it: its place, arrows, thumb and states.
SCROLLBARINFO scroll_bar(HWND edit) noexcept {
  SCROLLBARINFO info{};
  info.cbSize = sizeof(info);
  if (!GetScrollBarInfo(edit, OBJID_VSCROLL, &info)) info.dxyLineButton = -1;
  return info;
}

bool same_bar(const SCROLLBARINFO& a, const SCROLLBARINFO& b) noexcept {
  return a.dxyLineButton >= 0 && EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
         a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
         std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

}  // namespace

void set_up_transcript(HWND transcript) noexcept {
  SendMessageW(transcript, EM_SETBKGNDCOLOR, 0, colour_ref(render::kBackgroundColour));
  SendMessageW(transcript, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessageW(transcript, EM_AUTOURLDETECT, 0, 0);
  SendMessageW(transcript, EM_EXLIMITTEXT, 0, kTranscriptControlLimit);
  CHARFORMAT2W format = {};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE;
  format.yHeight = kTranscriptTwips;
  wcsncpy(format.szFaceName, kControlFontFace, LF_FACESIZE - 1);
  SendMessageW(transcript, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

TranscriptUpdate::TranscriptUpdate(HWND transcript) noexcept {
  // A control that is not on the screen draws nothing anyway.
  if (!transcript || !IsWindowVisible(transcript)) return;
  outer_ = static_cast<TranscriptUpdate*>(GetPropW(transcript, kUpdateProperty));
  if (outer_ || !SetPropW(transcript, kUpdateProperty, this)) return;
  transcript_ = transcript;
  scroll_ = scroll_info(transcript);
  bar_ = scroll_bar(transcript);
  GetClientRect(transcript, &client_);
  // Stopping the drawing validates the control: what waited to be drawn
  // (the control just shown, an exposed part, a size change) is drawn at the
  // end with the rest, its frame too.
  pending_.reset(CreateRectRgn(0, 0, 0, 0));
  const int waiting = pending_ ? GetUpdateRgn(transcript, pending_.get(), FALSE) : ERROR;
  if (waiting == NULLREGION || waiting == ERROR) {
    pending_.reset();
    everything_ = waiting == ERROR;
  }
  frame_waiting_ = waiting != NULLREGION;
  SendMessageW(transcript, WM_SETREDRAW, FALSE, 0);
}

TranscriptUpdate::~TranscriptUpdate() {
  if (!transcript_ || !IsWindow(transcript_)) return;
  RemovePropW(transcript_, kUpdateProperty);
  SendMessageW(transcript_, WM_SETREDRAW, TRUE, 0);
  const ShapingScope shaping;
  // What the control asked to be drawn meanwhile (its scroll bar among it,
  // changed or not) is replaced by what is known to have changed.
  RedrawWindow(transcript_, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME);
  if (pending_) InvalidateRgn(transcript_, pending_.get(), FALSE);
  RECT changed{};
  GetClientRect(transcript_, &changed);
  const SCROLLINFO scroll = scroll_info(transcript_);
  if (!EqualRect(&changed, &client_) || scroll.nPos != scroll_.nPos) everything_ = true;  // the text moved
  if (!everything_) changed.top = changed_top_ < 0 ? changed.bottom : changed_top_;
  const UINT frame = !frame_waiting_ && same_bar(bar_, scroll_bar(transcript_)) ? 0 : RDW_FRAME;
  if (changed.top < changed.bottom || frame) {
    RedrawWindow(transcript_, changed.top < changed.bottom ? &changed : nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | frame);
  } else if (pending_) {
    UpdateWindow(transcript_);
  }
}

void TranscriptUpdate::changing(LONG position, bool everything) noexcept {
  TranscriptUpdate& drawing = outer_ ? *outer_ : *this;
  if (!drawing.transcript_ || drawing.everything_) return;
  if (everything) {
    drawing.everything_ = true;
    return;
  }
  // From the top of the line that holds the last character kept: the
  // insertion may take words of that line down to the next.
  POINTL at{};
  SendMessageW(drawing.transcript_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), std::max<LONG>(position - 1, 0));
  const LONG top = std::max<LONG>(at.y, 0);
  if (drawing.changed_top_ < 0 || top < drawing.changed_top_) drawing.changed_top_ = top;
}

AppendResult append_styled(HWND transcript, std::string_view text, Style style, bool new_block) {
  AppendResult result;
  if (!transcript || !IsWindow(transcript)) return result;
  const ShapingScope shaping;
  TranscriptUpdate update(transcript);
  LONG end = caret_to_end(transcript);
  const LONG length = text_length(transcript);
  if (static_cast<size_t>(length) >= kTranscriptLimit) {
    update.changing(0, true);
    result.trimmed = drop_front(transcript, length / 2);
    end = caret_to_end(transcript);
  } else {
    update.changing(end, false);
  }
  if (new_block) {
    if (end > 0) {
      replace_selection(transcript, L"\r");
      end = caret_to_end(transcript);
    }
    set_paragraph(transcript, style);
  }
  set_character(transcript, style);
  result.start = static_cast<size_t>(end);
  replace_selection(transcript, as_paragraphs(text));
  result.end = static_cast<size_t>(caret_to_end(transcript));
  SendMessageW(transcript, WM_VSCROLL, SB_BOTTOM, 0);
  return result;
}

POINT transcript_screen_point(HWND transcript, size_t position) {
  POINTL at = {};
  SendMessageW(transcript, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), static_cast<LPARAM>(position));
  POINT p = {at.x, at.y};
  ClientToScreen(transcript, &p);
  return p;
}

}  // namespace lumaro::hook
