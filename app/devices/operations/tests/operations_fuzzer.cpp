// Feeds what a linked device sends to the device operations: the first byte
// picks the reader ('c' a cast-code answer, 'n' a meeting notify, 'r' a
// manage answer whose code the second byte picks), the rest is the payload.
// A notify or an answer is applied to the current-conference model, with
// the clock run on, so every handler sees what a device may send.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/services/base64_text.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

using namespace device_link;

namespace {

struct World {
  World() : use(clock) {
    LogUtils::setPrintCallback([](LogUtils::Level, const std::string&, const std::string&) {});
    // The model's requests to the device fail here: there is no channel.
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    Global::deviceUid = 4200000101;
    Global::connectDeviceType = ConnectDeviceType::Client;
    Global::mediaListeners().add(&page);
  }
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  QeTvMediaChangeListener page;
};

World& world() {
  static World* w = new World();
  return *w;
}

// A payload that cannot be read throws a std::exception, which the engine's
// guarded zone takes; none then.
std::optional<BaseJsonBean> readEnvelope(const std::string& payload) {
  try {
    return envelopeOf(payload);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const int64_t kCodes[] = {200, 500, 10281, 15007, 15015, 18008};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const char kind = static_cast<char>(data[0]);
  const int64_t code = kCodes[data[1] % (sizeof(kCodes) / sizeof(kCodes[0]))];
  const std::string payload(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The link decodes only UTF-8 payloads; anything else never reaches here.
  if (!base64_text::isValidUtf8(payload)) return 0;
  switch (kind) {
    case 'c': {
      std::string failure;
      if (auto event = CastCodeOperation::readCastCode(payload, failure)) {
        // Six characters, whatever their width in bytes.
        size_t characters = 0;
        for (unsigned char c : *event->castCode) characters += (c & 0xC0) != 0x80;
        if (characters != 6) __builtin_trap();
        (void)event->toJson().dump();
      } else if (failure.empty()) {
        __builtin_trap();
      }
      break;
    }
    case 'n':
      if (auto bean = readEnvelope(payload); bean && bean->confManageNotify)
        ManageCallNotifyOperation::apply(*bean->confManageNotify);
      break;
    case 'r':
      if (auto bean = readEnvelope(payload); bean && bean->confManageResponse) {
        DeviceEventEntity entity;
        entity.funcId = 19;
        entity.funcType = 2;
        entity.resCode = code;
        ManageCallOperation::apply(entity, *bean->confManageResponse);
      }
      break;
    default:
      break;
  }
  w.clock.advance(2000);
  // A meeting must not grow without end across inputs.
  if (CurConfInfoModel::instance().confMembersState->members.size() > 5000)
    CurConfInfoModel::instance()._resetState();
  return 0;
}
