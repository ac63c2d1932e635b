// Passthrough messages from the main box, carried through to the orchestrator:
// cast-state entries about added receivers and the main box, and connect bodies.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "casting/link/passth_tool.h"
#include "casting/mirror/mivo_mirror_tool.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"

namespace {

// Stands between the parser and the mirror tool. The tool pointer must be set before data is
// parsed, since the cast-state callback dereferences it; the connect body goes to a static
// function whose result is dropped.
struct Forward : casting::MVAnaPassthToolDelegate {
  casting::NXMivoMirrorTool* tool = nullptr;
  void analysisPassthOfficeDeviceCastStateSync(const defaults::Value& data) override {
    tool->officeRemoteDeviceCastStateSync(data);
  }
  void analysisPassthConnectBodyDic(const defaults::Value& body) override {
    casting::NXMivoMirrorTool::supportsAddedReceivers(body);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shift binds before the comparison: inputs over 65536 bytes are passed over.
  if (size > 1 << 16) return 0;
  static dispatch::VirtualClock clock;
  static dispatch::Queue queue("main", &clock);
  casting::MIVLog::enableMIVLog(false);
  casting::NXMivoMirrorTool tool([] { return std::make_unique<casting::testing::StubRecorder>(); },
                                 &queue);
  // Two receivers with different addresses, so that parsed entries can name added ones.
  for (const char* ip : {"10.0.0.1", "10.0.0.2"}) {
    auto m = std::make_shared<casting::NXServiceModel>();
    m->ipAddress = ip;
    m->raopPort = 7000;
    tool.addCastRemoteDevice(m, nullptr);
  }
  Forward forward;
  forward.tool = &tool;
  casting::MVAnaPassthTool parser(&forward);
  parser.analysisPassthData(std::string(reinterpret_cast<const char*>(data), size));
  // The static queue outlives this run's tool and forwarder, so work left on it is run while they
  // still exist.
  queue.drain();
  return 0;
}
