#include "base/path_text.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(PathText, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* parent;  // null: no separator
    const char* name;
  };
  const Case cases[] = {
      {"C:\\a\\b.exe", "C:\\a", "b.exe"},
      {"C:/a/b.exe", "C:/a", "b.exe"},
      {"C:\\a/b.exe", "C:\\a", "b.exe"},
      {"\\b.exe", "", "b.exe"},
      {"C:\\a\\", "C:\\a", ""},
      {"b.exe", nullptr, "b.exe"},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    const auto parent = parent_of(std::string_view(c.path));
    if (c.parent) {
      ASSERT_TRUE(parent) << c.path;
      EXPECT_EQ(*parent, c.parent);
    } else {
      EXPECT_FALSE(parent) << c.path;
    }
    EXPECT_EQ(file_name_of(std::string_view(c.path)), c.name);
  }
  EXPECT_EQ(parent_of(std::wstring_view(L"C:\\한글\\b.exe")).value(), L"C:\\한글");
  EXPECT_EQ(file_name_of(std::wstring_view(L"C:\\한글\\b.exe")), L"b.exe");
}

TEST(PathText, JoinsWithOneBackslash) {
  EXPECT_EQ(join_path(std::string_view("C:\\x"), "y"), "C:\\x\\y");
  EXPECT_EQ(join_path(std::string_view("C:\\x\\"), "y"), "C:\\x\\y");
  EXPECT_EQ(join_path(std::string_view("C:/x/"), "y"), "C:/x/y");
  EXPECT_EQ(join_path(std::string_view(""), "y"), "y");
  EXPECT_EQ(join_path(std::wstring_view(L"C:\\x"), L"y"), L"C:\\x\\y");
}

}  // namespace
}  // namespace lumaro
