// lumaro-setup: installs Lumaro for the current user, upgrades it in place,
// or removes it. Started by install.cmd and uninstall.cmd, which pick the
// build that matches this Windows.
#include <windows.h>

#include "base/module_win.h"
#include "base/text_win.h"
#include "log/log.h"
#include "paths/user_paths.h"
#include "setup/install_layout.h"
#include "setup/setup_actions_win.h"
#include "setup/setup_options.h"
#include "setup/setup_system_win.h"
#include "setup/setup_text.h"

namespace lumaro {
// The setup program writes no log of its own; the host runs it starts do.
extern const LogRole kProcessLogRole = LogRole::host;
}

int wmain(int argc, wchar_t** argv) {
  using namespace lumaro;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(to_utf8(argv[i]));
  const SetupOptions options = parse_setup_options(args);
  if (options.action == SetupAction::usage) {
    print(std::string(setup_text::kUsage.ko) + "\n" + std::string(setup_text::kUsage.en) + "\n");
    return options.bad ? 1 : 0;
  }
  print("Lumaro " LUMARO_VERSION "\n");

  const OptionalEnv local_app_data = read_env(L"LOCALAPPDATA");
  Result<std::wstring> self = module_path();
  if (!local_app_data || local_app_data->empty() || !self) {
    print(std::string(setup_text::kNoLocalAppData.ko) + "\n" + std::string(setup_text::kNoLocalAppData.en) + "\n");
    return 1;
  }
  SetupContext context;
  context.layout = install_layout(*local_app_data);
  context.self_path = *self;
  context.arch_folder = std::wstring(host_arch_folder(windows_is_64bit()));
  context.home_dir = home_dir();
  context.version = L"" LUMARO_VERSION;
  return options.action == SetupAction::install ? run_install(context) : run_uninstall(context, options.remove_data);
}
