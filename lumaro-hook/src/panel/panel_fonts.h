// The panel's fonts: faces, pixel heights per DPI and the transcript's
// character size. The Win32 layer creates them with CreateFontW(-height, ...)
// and rebuilds them whenever the panel's DPI changes. Pure values.
#pragma once

namespace lumaro::hook {

inline constexpr wchar_t kControlFontFace[] = L"Malgun Gothic";  // controls, status line, transcript
inline constexpr wchar_t kTitleFontFace[] = L"Segoe UI";
inline constexpr wchar_t kSendGlyphFontFace[] = L"Segoe UI Symbol";

inline constexpr int kNormalWeight = 400;    // FW_NORMAL
inline constexpr int kSemiboldWeight = 600;  // FW_SEMIBOLD, the title
inline constexpr int kBoldWeight = 700;      // FW_BOLD

// The transcript's default character size (EM_SETCHARFORMAT yHeight), in
// twips; the rich edit scales it to the DPI itself.
inline constexpr int kTranscriptTwips = 195;

// Heights in pixels (CreateFontW takes them negated: character height).
struct PanelFontSizes {
  int control = 0;  // S(13), normal: model selector, input box, login button, preset selector
  int bold = 0;     // S(13), bold
  int status = 0;   // S(12), normal: the status line
  int title = 0;    // S(15), semibold "Segoe UI": the title "Lumaro"
  bool operator==(const PanelFontSizes&) const = default;
};

PanelFontSizes panel_font_sizes(int dpi) noexcept;

// The send button's glyph height: 55 % of the button's width, at least 1.
int send_glyph_height(int button_width) noexcept;

}  // namespace lumaro::hook
