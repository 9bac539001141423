// The browser's length-prefixed framing, fed the way reads arrive.
#include "relay/native_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaro {
namespace {

std::string header(uint32_t n) {
  std::string h(4, '\0');
  for (int i = 0; i < 4; ++i) h[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return h;
}

std::vector<std::string> decode_in_chunks(const std::string& stream, size_t chunk, FrameDecoder& decoder) {
  std::vector<std::string> out;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    decoder.feed(std::string_view(stream).substr(at, chunk), [&](std::string_view m) { out.emplace_back(m); });
  }
  return out;
}

TEST(NativeFrames, LengthIsLittleEndianBeforeTheBytes) {
  EXPECT_EQ(frame_message("{}"), std::string("\x02\x00\x00\x00{}", 6));
  const std::string big(0x10203, 'x');
  EXPECT_EQ(frame_message(big).substr(0, 4), std::string("\x03\x02\x01\x00", 4));
  EXPECT_EQ(frame_message("").size(), 4u);
}

TEST(NativeFrames, MessagesSurviveAnySplitOfTheStream) {
  // CR, LF and Ctrl+Z are plain bytes here: nothing is translated or ends the input.
  const std::vector<std::string> messages = {"{\"t\":\"hello\"}", "", "a\r\nb\x1a" "c", std::string(70000, 'k'), "{}"};
  std::string stream;
  for (const auto& m : messages) stream += frame_message(m);
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{8192}, stream.size()}) {
    FrameDecoder decoder;
    EXPECT_EQ(decode_in_chunks(stream, chunk, decoder), messages) << "chunk " << chunk;
    EXPECT_EQ(decoder.pending_bytes(), 0u);
  }
}

TEST(NativeFrames, OversizedMessageIsSkippedWithoutBeingHeldAndTheNextOneArrives) {
  const std::string limit(kMaxFromBrowserBytes, 'a');
  std::string stream = header(kMaxFromBrowserBytes + 1) + std::string(kMaxFromBrowserBytes + 1, 'b');
  stream += frame_message(limit) + frame_message("next");
  for (size_t chunk : {size_t{8192}, size_t{100000}, stream.size()}) {
    FrameDecoder decoder;
    std::vector<std::string> out;
    size_t most_held = 0;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      decoder.feed(std::string_view(stream).substr(at, chunk), [&](std::string_view m) { out.emplace_back(m); });
      most_held = std::max(most_held, decoder.pending_bytes());
    }
    ASSERT_EQ(out.size(), 2u) << "chunk " << chunk;
    EXPECT_EQ(out[0], limit);
    EXPECT_EQ(out[1], "next");
    EXPECT_LE(most_held, kMaxFromBrowserBytes);
  }
}

TEST(NativeFrames, UnfinishedMessageStaysPendingUntilItsRestArrives) {
  FrameDecoder decoder;
  std::vector<std::string> out;
  auto keep = [&](std::string_view m) { out.emplace_back(m); };
  const std::string framed = frame_message("{\"t\":\"stop\",\"w\":1}");
  decoder.feed(std::string_view(framed).substr(0, 2), keep);
  EXPECT_EQ(decoder.pending_bytes(), 2u);
  decoder.feed(std::string_view(framed).substr(2, 8), keep);
  EXPECT_TRUE(out.empty());
  decoder.feed(std::string_view(framed).substr(10), keep);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "{\"t\":\"stop\",\"w\":1}");
}

}  // namespace
}  // namespace lumaro
