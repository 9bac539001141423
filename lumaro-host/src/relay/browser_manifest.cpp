#include "relay/browser_manifest.h"

#include <nlohmann/json.hpp>

#include "base/path_text.h"
#include "base/utf8.h"

namespace lumaro {

std::string manifest_text(std::string_view exe_path) {
  // nlohmann's object is a sorted map, which gives the ascending key order.
  nlohmann::json origins = nlohmann::json::array();
  for (std::string_view id : kExtensionIds) origins.push_back("chrome-extension://" + std::string(id) + "/");
  const nlohmann::json manifest = {
      {"allowed_origins", std::move(origins)},
      {"description", "Lumaro host bridge for browser extension"},
      {"name", kNativeHostName},
      {"path", sanitize_utf8(exe_path)},
      {"type", "stdio"},
  };
  return manifest.dump(2);
}

std::string manifest_path_for(const std::optional<std::string>& exe_path) {
  if (exe_path) {
    if (const auto folder = parent_of(*exe_path)) return join_path(*folder, kManifestFileName);
  }
  return std::string(kManifestFileName);
}

}  // namespace lumaro
