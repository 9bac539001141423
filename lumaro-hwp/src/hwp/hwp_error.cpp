#include "hwp/hwp_error.h"

#include <cstdio>

#include "log/log.h"

namespace lumaro {

std::string_view kind_name(HwpErrorKind kind) noexcept {
  switch (kind) {
    case HwpErrorKind::NotFound: return "NotFound";
    case HwpErrorKind::Ambiguous: return "Ambiguous";
    case HwpErrorKind::Busy: return "Busy";
    case HwpErrorKind::Timeout: return "Timeout";
    case HwpErrorKind::Disconnected: return "Disconnected";
    case HwpErrorKind::InvalidArg: return "InvalidArg";
    case HwpErrorKind::Unsupported: return "Unsupported";
    case HwpErrorKind::NoSelection: return "NoSelection";
    case HwpErrorKind::Hwp: return "Hwp";
    case HwpErrorKind::Com: return "Com";
  }
  return "Com";
}

HwpErrorKind kind_of_hresult(uint32_t hr) noexcept {
  switch (hr) {
    case 0x800401E3: case 0x800401E4: case 0x800401E5: case 0x800401F3: case 0x80040154:
      return HwpErrorKind::NotFound;
    case 0x80010001: case 0x80010109: case 0x8001010A:
      return HwpErrorKind::Busy;
    case 0x80010002: case 0x80010005:
      return HwpErrorKind::Timeout;
    case 0x80010007: case 0x80010012: case 0x80010108: case 0x800401FD: case 0x800401FE:
    case 0x800706BA: case 0x800706BE: case 0x800706BF:
      return HwpErrorKind::Disconnected;
    case 0x80020005: case 0x80020008: case 0x8002000A: case 0x8002000E: case 0x8002000F:
      return HwpErrorKind::InvalidArg;
    case 0x80020003: case 0x80020006:
      return HwpErrorKind::Unsupported;
    case 0x80020009:
      return HwpErrorKind::Hwp;
    default:
      return HwpErrorKind::Com;
  }
}

std::string display_error(const HwpError& error) {
  std::string text = "[";
  text.append(kind_name(error.kind)).append("] ").append(error.message);
  if (error.hresult) {
    char hex[24];
    std::snprintf(hex, sizeof hex, " (0x%08X)", static_cast<unsigned>(static_cast<uint32_t>(*error.hresult)));
    text.append(hex);
  }
  return text;
}

std::string user_message(const HwpError& error) {
  std::string line = "한글 호출 실패 ";
  line.append(kind_name(error.kind)).append(" ").append(error.message);
  log_line(line);
  switch (error.kind) {
    case HwpErrorKind::NotFound:
      return "실행 중인 한글을 찾지 못했습니다. 한글과 Lumaro 의 권한 수준이 같은지 확인하십시오.";
    case HwpErrorKind::Ambiguous: return "한글이 여러 개 실행 중입니다. 패널이 붙은 창에서 다시 시도하십시오.";
    case HwpErrorKind::Busy: return "한글이 작업 중입니다. 열린 대화상자를 닫고 다시 시도하십시오.";
    case HwpErrorKind::Timeout: return "한글이 제때 응답하지 않았습니다. 잠시 뒤 다시 시도하십시오.";
    case HwpErrorKind::Disconnected: return "한글 연결이 끊겼습니다. 다음 요청 때 다시 연결합니다.";
    case HwpErrorKind::InvalidArg: return "보낼 내용이 올바르지 않습니다. (" + error.message + ")";
    case HwpErrorKind::NoSelection: return "선택 영역이 없습니다.";
    case HwpErrorKind::Unsupported:
    case HwpErrorKind::Hwp:
    case HwpErrorKind::Com:
      break;
  }
  return "한글이 이 동작을 허용하지 않았습니다.";
}

}  // namespace lumaro
