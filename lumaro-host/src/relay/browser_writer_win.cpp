#include "relay/browser_writer_win.h"

#include <optional>
#include <string>

#include "base/result.h"
#include "log/log.h"
#include "relay/native_frames.h"

namespace lumaro {

void BrowserWriter::write(std::string_view message) {
  if (message.size() > kMaxToBrowserBytes) {
    log_line("NM 보낼 메시지 상한 초과 " + std::to_string(message.size()) + "바이트, 버림");
    return;
  }
  // One buffer, so a reader never sees a length without its bytes even
  // between two of our writes. Raw handle writes: no text-mode translation
  // and nothing buffered to flush.
  const std::string framed = frame_message(message);
  std::optional<Error> failed;
  {
    MutexLock lock(mutex_);
    size_t done = 0;
    while (done < framed.size() && !failed) {
      DWORD wrote = 0;
      if (!WriteFile(out_, framed.data() + done, static_cast<DWORD>(framed.size() - done), &wrote, nullptr)) {
        failed = Error{"WriteFile", GetLastError()};
      } else if (wrote == 0) {
        failed = Error{"WriteFile", ERROR_WRITE_FAULT};
      }
      done += wrote;
    }
  }
  if (failed) log_line("NM 쓰기 실패 " + failed->text());
}

}  // namespace lumaro
