#include "setup/setup_options.h"

namespace lumaro {

SetupOptions parse_setup_options(const std::vector<std::string>& args) {
  SetupOptions options;
  bool have_action = false;
  for (const std::string& arg : args) {
    if (arg == "install" || arg == "uninstall") {
      if (have_action) {
        options.bad = true;
        continue;
      }
      have_action = true;
      options.action = arg == "install" ? SetupAction::install : SetupAction::uninstall;
    } else if (arg == "--remove-data") {
      options.remove_data = true;
    } else if (arg == "--help" || arg == "/?" || arg == "-h") {
      options.action = SetupAction::usage;
      options.bad = false;
      return options;
    } else {
      options.bad = true;
    }
  }
  if (!have_action) options.bad = true;
  if (options.remove_data && options.action != SetupAction::uninstall) options.bad = true;
  if (options.bad) options.action = SetupAction::usage;
  return options;
}

}  // namespace lumaro
