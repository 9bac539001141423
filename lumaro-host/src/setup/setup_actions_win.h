// The two things the setup program does. Each prints its report and returns
// the process exit code: 0 all done; 1 failed, and the report says whether
// anything changed (an install stopped half-way through its swap says where
// both versions are); 2 done, but some steps failed, or (uninstalling) files
// still held by another program, with the way to run it again.
#pragma once

#include <string>

#include "setup/install_layout.h"

namespace lumaro {

struct SetupContext {
  InstallLayout layout;
  std::wstring self_path;    // this program's full path
  std::wstring arch_folder;  // "x64" or "x86": this Windows's host
  std::wstring home_dir;     // working folder of the programs started
  std::wstring version;      // this package's version, for Settings > Apps
};

int run_install(const SetupContext& context);
int run_uninstall(const SetupContext& context, bool remove_data);

}  // namespace lumaro
