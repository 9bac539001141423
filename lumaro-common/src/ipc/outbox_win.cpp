#include "ipc/outbox_win.h"

namespace lumaro {

Outbox::Outbox() { event_.handle.reset(CreateEventW(nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr)); }

void Outbox::push(std::string line) { lines_.push(std::move(line), io_thread_.load() != GetCurrentThreadId()); }

std::vector<std::string> Outbox::drain(bool woken) { return lines_.drain(woken); }

void Outbox::clear() { lines_.clear(); }

}  // namespace lumaro
