#include "relay/native_frames.h"

namespace lumaro {

std::string frame_message(std::string_view message) {
  const auto n = static_cast<uint32_t>(message.size());
  std::string out;
  out.reserve(4 + message.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  out.append(message);
  return out;
}

bool FrameDecoder::take_header(std::string_view& bytes) noexcept {
  if (header_used_ == 0 && bytes.size() >= 4) {
    std::memcpy(header_, bytes.data(), 4);
    bytes.remove_prefix(4);
  } else {
    while (header_used_ < 4 && !bytes.empty()) {
      header_[header_used_++] = static_cast<unsigned char>(bytes.front());
      bytes.remove_prefix(1);
    }
    if (header_used_ < 4) return false;
    header_used_ = 0;
  }
  length_ = static_cast<uint32_t>(header_[0]) | static_cast<uint32_t>(header_[1]) << 8 |
            static_cast<uint32_t>(header_[2]) << 16 | static_cast<uint32_t>(header_[3]) << 24;
  return true;
}

}  // namespace lumaro
