// The browser's native-messaging framing: each message is a 32-bit
// little-endian length followed by that many bytes of UTF-8 JSON.
//
// FrameDecoder is fed the bytes of standard input as they arrive and hands
// out whole messages. A message longer than kMaxFromBrowserBytes is skipped
// without being held, so the decoder never holds more than one message of
// that size. One decoder per input stream; not thread-safe.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lumaro {

inline constexpr size_t kMaxFromBrowserBytes = 0x80000;  // 524288
inline constexpr size_t kMaxToBrowserBytes = 0x100000;   // 1048576

// The length prefix and the bytes, ready for one write.
std::string frame_message(std::string_view message);

class FrameDecoder {
 public:
  // Calls on_message(std::string_view) for every message the bytes complete,
  // in order. The view is valid only during the call.
  template <typename OnMessage>
  void feed(std::string_view bytes, OnMessage&& on_message);

  // Bytes of an unfinished header or message held back (0 between messages).
  size_t pending_bytes() const noexcept { return header_used_ + body_.size(); }

 private:
  enum class Stage { header, body, skip };

  // Takes header bytes; true once the length is complete.
  bool take_header(std::string_view& bytes) noexcept;

  Stage stage_ = Stage::header;
  unsigned char header_[4] = {};
  size_t header_used_ = 0;
  uint32_t length_ = 0;  // of the current message
  size_t left_ = 0;      // of the current body or skipped message
  std::string body_;
};

template <typename OnMessage>
void FrameDecoder::feed(std::string_view bytes, OnMessage&& on_message) {
  while (!bytes.empty()) {
    switch (stage_) {
      case Stage::header:
        if (!take_header(bytes)) return;
        if (length_ > kMaxFromBrowserBytes) {
          stage_ = Stage::skip;
          left_ = length_;
        } else if (bytes.size() >= length_) {
          // The whole message is in this read: no copy.
          on_message(bytes.substr(0, length_));
          bytes.remove_prefix(length_);
        } else {
          stage_ = Stage::body;
          left_ = length_;
          body_.clear();
          body_.reserve(length_);
        }
        break;
      case Stage::body: {
        const size_t n = bytes.size() < left_ ? bytes.size() : left_;
        body_.append(bytes.data(), n);
        bytes.remove_prefix(n);
        left_ -= n;
        if (left_ == 0) {
          stage_ = Stage::header;
          on_message(std::string_view(body_));
          body_.clear();
        }
        break;
      }
      case Stage::skip: {
        const size_t n = bytes.size() < left_ ? bytes.size() : left_;
        bytes.remove_prefix(n);
        left_ -= n;
        if (left_ == 0) stage_ = Stage::header;
        break;
      }
    }
  }
}

}  // namespace lumaro
