// The setup program's command line: one action word and its options.
// Pure; parsed once at start.
#pragma once

#include <string>
#include <vector>

namespace lumaro {

enum class SetupAction { install, uninstall, usage };

struct SetupOptions {
  SetupAction action = SetupAction::usage;
  bool remove_data = false;  // uninstall: also the user's data folder
  bool bad = false;          // an unknown word or option: usage, exit 1
};

// `args` without the program path. Words are compared exactly; the first
// action word decides, "--remove-data" counts for uninstall only.
SetupOptions parse_setup_options(const std::vector<std::string>& args);

}  // namespace lumaro
