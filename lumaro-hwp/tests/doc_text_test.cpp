#include "hwp/doc_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumaro {
namespace {

TEST(DocText, InsertTextLineEndsAndControls) {
  auto t = normalize_insert_text("a\rb\r\nc\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, "a\r\nb\r\nc\r\n");
  auto kept = normalize_insert_text("\tx\x01\x7Fy 가");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "\txy 가");
  auto empty = normalize_insert_text("\x01\x02\x1B\x7F");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, HwpErrorKind::InvalidArg);
  EXPECT_EQ(empty.error().message, "넣을 글이 비어 있음");
}

TEST(DocText, InsertTextLimitCountsCharactersNotBytes) {
  std::string limit;
  for (int i = 0; i < 200000; ++i) limit += "가";
  EXPECT_TRUE(normalize_insert_text(limit));
  auto over = normalize_insert_text(limit + "a");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "넣을 글이 너무 김(상한 200000자)");
}

TEST(DocText, ColumnWidths) {
  EXPECT_EQ(column_widths(3, 150.0), (std::vector<int32_t>{14173, 14173, 14174}));
  EXPECT_EQ(column_widths(0, 150.0), std::vector<int32_t>{});
  EXPECT_EQ(column_widths(1, 5.0), std::vector<int32_t>{5669});      // clamped to 20 mm
  EXPECT_EQ(column_widths(2, 1000.0), (std::vector<int32_t>{56693, 56693}));  // 400 mm
  EXPECT_EQ(column_widths(2, std::nan("")), (std::vector<int32_t>{0, 0}));
}

TEST(DocText, ScanAssembly) {
  EXPECT_EQ(assemble_scan({{2, "ab"}, {3, ""}, {2, "c\r\n"}, {3, "d"}, {4, ""}, {5, "e\r"}, {1, "never"}, {2, "x"}}),
            "ab\nc\nde\n");
  EXPECT_EQ(assemble_scan({{0, "x"}}), "");
  // Stops after the step that reaches 4000001 bytes.
  std::vector<ScanStep> big(6, ScanStep{2, std::string(1000000, 'a')});
  EXPECT_EQ(assemble_scan(big).size(), 5000000u);
}

TEST(DocText, ScanFitsSelection) {
  EXPECT_TRUE(scan_fits_selection("a\n\n", 3, 3));
  EXPECT_TRUE(scan_fits_selection("a\nb", 3, 3));  // allowed + 1 line breaks
  EXPECT_FALSE(scan_fits_selection("a\nb\nc", 3, 3));
  EXPECT_TRUE(scan_fits_selection("a\nb\nc", 3, 4));
  EXPECT_FALSE(scan_fits_selection("a\nb\nc", 5, 2));  // a backwards range allows none
}

}  // namespace
}  // namespace lumaro
