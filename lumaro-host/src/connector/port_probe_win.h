// Whether something accepts TCP connections on a loopback port: one
// connection attempt, closed at once. Any thread; blocks for at most
// `limit_ms`.
#pragma once

#include <cstdint>

namespace lumaro {

bool loopback_port_answers(uint16_t port, uint32_t limit_ms);

}  // namespace lumaro
