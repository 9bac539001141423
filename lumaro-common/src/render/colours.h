// The panel's fixed colours as 0xRRGGBB (no alpha byte). Win32 code turns
// them into COLORREF with RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF).
#pragma once

#include <cstdint>

namespace lumaro::render {

inline constexpr uint32_t kBackgroundColour = 0xF7F8FC;
inline constexpr uint32_t kHairlineColour = 0xD6D9E6;  // also the input card's border
inline constexpr uint32_t kCloseCrossColour = 0x6B7083;
inline constexpr uint32_t kCardColour = 0xFFFFFF;
inline constexpr uint32_t kTitleColour = 0x1D2033;
// Ends of the artwork gradient (logo tile, send disc, caption icon).
inline constexpr uint32_t kGradientStartColour = 0x6A5CFF;
inline constexpr uint32_t kGradientEndColour = 0x22B8CF;

}  // namespace lumaro::render
