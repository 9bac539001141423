// What makes the browsers find lumaro-host as their native-messaging host:
// the manifest file beside the executable and the per-user registry keys
// that point at it. Pure text; registration_win.cpp writes it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

inline constexpr std::string_view kManifestFileName = "com.lumaro.browser.json";
inline constexpr std::string_view kNativeHostName = "com.lumaro.browser";

// The extension builds allowed to start the host: the store and development
// builds, then the extension shipped unpacked in the release archive
// (browser-extension/). The last id follows from the public key in that
// extension's manifest.json; browser-extension/README.md shows how.
inline constexpr std::array<std::string_view, 3> kExtensionIds = {
    "pgfkdmhabnclojiepkfndgamhbceloij",
    "kbhnaegpcdlfiomjhkbgenlapfcdiohm",
    "dncicbhlnkcdfphjnldnbkpmkmnhlmgc",
};

// One browser family's key under HKEY_CURRENT_USER; the label names it in
// the log.
struct BrowserKey {
  std::string_view label;
  std::string_view key;
};

// In the order they are written and removed.
inline constexpr std::array<BrowserKey, 3> kBrowserKeys = {{
    {"Edge", R"(Software\Microsoft\Edge\NativeMessagingHosts\com.lumaro.browser)"},
    {"Chromium(Orlo, Verso 후보 1)", R"(Software\Chromium\NativeMessagingHosts\com.lumaro.browser)"},
    {"Chrome(Orlo, Verso 후보 2)", R"(Software\Google\Chrome\NativeMessagingHosts\com.lumaro.browser)"},
}};

// The manifest: two-space indented JSON, keys in ascending order, no line
// break after the closing brace. `exe_path` is UTF-8 (invalid bytes are
// replaced); empty when the host's path is unknown.
std::string manifest_text(std::string_view exe_path);

// Where the manifest goes: beside the executable, or the bare file name
// (the current folder) when the executable's folder is unknown.
std::string manifest_path_for(const std::optional<std::string>& exe_path);

}  // namespace lumaro
