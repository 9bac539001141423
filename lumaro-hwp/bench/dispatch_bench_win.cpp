// Timed runs under Wine against the stand-in hwp.exe (run by hand):
//   1. cross-process call rate through the gate against a bare
//      IDispatch::Invoke loop on the same object (same property read);
//   2. reading a 1 MB document by scan through the worker: time and calls a
//      second.
// usage: lumaro_hwp_dispatch_bench.exe Z:/path/to/hwp.exe [calls] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/deadline.h"
#include "hwp/com_session_win.h"
#include "hwp/hwp_worker_win.h"
#include "hwp/rot_connect_win.h"
#include "standin_win.h"

using namespace lumaro;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_since(LARGE_INTEGER start) {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

LARGE_INTEGER now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumaro_hwp_dispatch_bench hwp.exe [calls] [rounds]\n");
    return 2;
  }
  SetEnvironmentVariableW(L"LUMARO_TEST_HWP", argv[1]);
  const int calls = argc > 2 ? _wtoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? _wtoi(argv[3]) : 5;
  const int scan_rounds = 3;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    StandIn hwp;
    if (!hwp.start()) {
      std::fprintf(stderr, "stand-in did not start\n");
      return 1;
    }
    ComSession gate;
    if (!connect_session(gate, hwp.pid)) {
      std::fprintf(stderr, "connect failed\n");
      return 1;
    }
    IDispatch* bare = hwp.object();
    DISPID id = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(L"PageCount")};
    bare->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);

    std::vector<double> bare_rate, gate_rate;
    for (int r = 0; r < rounds; ++r) {
      LARGE_INTEGER t = now();
      for (int i = 0; i < calls; ++i) {
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS dp{nullptr, nullptr, 0, 0};
        EXCEPINFO info{};
        UINT bad = 0;
        bare->Invoke(id, IID_NULL, 0x400, DISPATCH_PROPERTYGET, &dp, &v, &info, &bad);
        VariantClear(&v);
      }
      bare_rate.push_back(calls / seconds_since(t));
      t = now();
      for (int i = 0; i < calls; ++i) (void)gate.invoke(kRootObject, InvokeKind::Get, "PageCount", {});
      gate_rate.push_back(calls / seconds_since(t));
    }
    std::printf("bare Invoke: median %.0f calls/s over %d rounds of %d\n", median(bare_rate), rounds, calls);
    std::printf("gate invoke: median %.0f calls/s (%.2fx bare)\n", median(gate_rate),
                median(gate_rate) / median(bare_rate));
    gate.release_all();

    // A 1 MB document of 1000 paragraphs of 1000 characters, all selected,
    // read by scan (a piece and a line break a paragraph).
    nlohmann::json paragraphs = nlohmann::json::array();
    const std::string line(1000, 'a');
    for (int i = 0; i < 1000; ++i) paragraphs.push_back(line);
    hwp.setup({{"paragraphs", paragraphs}, {"selection", {0, 0, 999, 1000}}, {"clear_calls", true}});
    HwpClientRegistry registry;
    registry.hold(hwp.pid);
    auto client = registry.client_for_pid(hwp.pid);
    std::vector<double> scan_s;
    size_t bytes = 0, steps = 0;
    for (int r = 0; r < scan_rounds; ++r) {
      hwp.setup({{"clear_calls", true}});
      LARGE_INTEGER t = now();
      auto read = (*client)->call(cmd::ReadSelection{}, 60000);
      scan_s.push_back(seconds_since(t));
      if (!read) {
        std::fprintf(stderr, "scan failed: %s\n", display_error(read.error()).c_str());
        return 1;
      }
      bytes = std::get<reply::SelectionText>(*read).text.size();
      steps = hwp.state()["call_count"].get<size_t>();
    }
    std::printf("scan of %zu bytes: median %.3f s, %zu calls, %.0f calls/s\n", bytes, median(scan_s), steps,
                steps / median(scan_s));
  }
  CoUninitialize();
  return 0;
}
