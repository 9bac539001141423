// The native-messaging manifest's exact bytes and where it is written.
#include "relay/browser_manifest.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(BrowserManifest, IsIndentedSortedAndEndsAtTheBrace) {
  const std::string expected =
      "{\n"
      "  \"allowed_origins\": [\n"
      "    \"chrome-extension://pgfkdmhabnclojiepkfndgamhbceloij/\",\n"
      "    \"chrome-extension://kbhnaegpcdlfiomjhkbgenlapfcdiohm/\",\n"
      "    \"chrome-extension://dncicbhlnkcdfphjnldnbkpmkmnhlmgc/\"\n"
      "  ],\n"
      "  \"description\": \"Lumaro host bridge for browser extension\",\n"
      "  \"name\": \"com.lumaro.browser\",\n"
      "  \"path\": \"C:\\\\Program Files\\\\Lumaro\\\\x64\\\\lumaro-host.exe\",\n"
      "  \"type\": \"stdio\"\n"
      "}";
  EXPECT_EQ(manifest_text(R"(C:\Program Files\Lumaro\x64\lumaro-host.exe)"), expected);
}

TEST(BrowserManifest, PathKeepsKoreanAsUtf8AndReplacesInvalidBytes) {
  const std::string text = manifest_text("C:\\사용자\\a\xff.exe");
  EXPECT_NE(text.find("\"path\": \"C:\\\\사용자\\\\a\xEF\xBF\xBD.exe\""), std::string::npos) << text;
  EXPECT_NE(manifest_text("").find("\"path\": \"\",\n"), std::string::npos);
}

TEST(BrowserManifest, LivesBesideTheExecutableOrInTheCurrentFolder) {
  EXPECT_EQ(manifest_path_for(std::string(R"(D:\apps\lumaro\lumaro-host.exe)")), R"(D:\apps\lumaro\com.lumaro.browser.json)");
  EXPECT_EQ(manifest_path_for(std::nullopt), "com.lumaro.browser.json");
  EXPECT_EQ(manifest_path_for(std::string("lumaro-host.exe")), "com.lumaro.browser.json");
}

}  // namespace
}  // namespace lumaro
