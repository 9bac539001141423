#include "panel/header_text.h"

#include "apps/target_app.h"

namespace lumaro::hook {

HeaderText header_text(const HeaderStatus& status) {
  if (!status.connected) return {"● Lumaro 실행 안 됨 · lumaro-host.exe 를 실행하십시오", kStatusErrorColour};
  if (!status.status.empty()) {
    return {"● " + std::string(status.status), status.status_ok ? kStatusOkColour : kStatusErrorColour};
  }
  return {"● " + display_name(status.exe) + " 연결 확인 중", kStatusPendingColour};
}

}  // namespace lumaro::hook
