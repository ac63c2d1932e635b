#pragma once
// DisplayXFBInterface: the client of another firm's virtual-display driver.
// It opens the driver's user client, reads the number of virtual displays,
// reads and writes a display's configuration, reads its state, connects and
// disconnects it, maps its framebuffer or cursor, and hands the driver's
// notifications on. Structures travel as little-endian bytes; a structure in
// its reset form holds the complement of its magic number.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/iokit/io_service.h"

namespace casting {

struct DisplayXFBMode {
  uint32_t width = 1280, height = 900, word2 = 0, word3 = 0;
  bool operator==(const DisplayXFBMode&) const = default;
};

struct DisplayXFBInfo {
  static constexpr uint32_t kMagic = 0x78464269;  // "iBFx"
  static constexpr size_t kSize = 16;
  uint32_t magic = ~kMagic, version = 0, reserved = 0, displayCount = 0;
  void reset() { *this = DisplayXFBInfo(); }
  bool valid() const { return magic == kMagic && version == 2; }
  std::vector<uint8_t> bytes() const;
  static DisplayXFBInfo fromBytes(const uint8_t* data);
};

struct DisplayXFBConfiguration {
  static constexpr uint32_t kMagic = 0x78464263;  // "cBFx"
  static constexpr size_t kSize = 560;
  uint32_t magic = ~kMagic, modeIndex = 0, modeCount = 0, refreshRate = 0x003C0000;
  uint32_t word16 = 0, word20 = 1024;
  uint64_t word24 = 0;
  std::array<uint8_t, 16> name{};
  std::array<DisplayXFBMode, 32> modes{};
  void initialise(const std::string& displayName);
  bool valid() const;
  std::vector<uint8_t> bytes() const;
  static DisplayXFBConfiguration fromBytes(const uint8_t* data);
};

struct DisplayXFBState {
  static constexpr uint32_t kMagic = 0x78464266;  // "fBFx"
  static constexpr size_t kSize = 48;
  uint32_t magic = ~kMagic;
  std::array<uint8_t, 28> bytes4to31{};  // byte 12 (here 8) is the connected flag
  DisplayXFBMode mode;
  void reset() { *this = DisplayXFBState(); }
  bool connected() const { return bytes4to31[8] != 0; }
  std::vector<uint8_t> bytes() const;
  static DisplayXFBState fromBytes(const uint8_t* data);
};

struct DisplayXFBMap {
  static constexpr size_t kSize = 24;
  uint32_t magic = 2277096862u;
  std::array<uint8_t, 20> rest{};
  void reset() { *this = DisplayXFBMap(); }
  std::vector<uint8_t> bytes() const;
  static DisplayXFBMap fromBytes(const uint8_t* data);
};

class DisplayXFBInterface {
 public:
  enum class Notification : uint32_t { kind1 = 1, kind2 = 2, kind3 = 3 };
  using NotificationHandler = std::function<void(Notification, uint32_t argument, void* context)>;
  static constexpr uint32_t kVendor = 0x5233;

  // The driver's class name (a setting).
  static std::string& serviceClassName();

  DisplayXFBInterface();
  ~DisplayXFBInterface();
  DisplayXFBInterface(const DisplayXFBInterface&) = delete;
  DisplayXFBInterface& operator=(const DisplayXFBInterface&) = delete;

  static bool isInstalled();
  bool open();
  void close();
  bool isOpen() const { return m_isOpen; }
  uint32_t displayCount() const;
  bool displayGetConfiguration(DisplayXFBConfiguration& configuration, uint32_t index);
  bool displaySetConfiguration(const DisplayXFBConfiguration& configuration, uint32_t index);
  bool displayGetState(DisplayXFBState& state, uint32_t index);
  bool displayIsConnected(uint32_t index);
  bool displayConnect(uint32_t index);
  bool displayDisconnect(uint32_t index);
  bool displayMapFramebuffer(DisplayXFBMap& map, uint32_t index, uint32_t flag);
  bool displayMapCursor(DisplayXFBMap& map, uint32_t index, uint32_t flag);
  // `runloop` null: the main queue.
  bool setNotificationHandler(NotificationHandler handler, void* context,
                              dispatch::Queue* runloop = nullptr);
  void clearNotificationHandler();

  static bool displayIndexToID(uint32_t& displayID, uint32_t index);
  static bool displayIDToIndex(uint32_t& index, uint32_t displayID);

 private:
  bool call(uint32_t selector, std::vector<uint64_t> scalars, const std::vector<uint8_t>& in,
            uint8_t* out, size_t outSize, int32_t* status = nullptr);
  bool userMap(DisplayXFBMap& map, uint32_t index, uint32_t kind, uint32_t flag);

  bool m_isOpen = false;
  std::shared_ptr<iokit::Service> m_service;
  std::unique_ptr<iokit::UserClient> m_connect;
  DisplayXFBInfo m_info;
  NotificationHandler m_notificationHandler;
  void* m_notificationContext = nullptr;
  uint64_t m_notificationObject = 0;
  std::shared_ptr<DisplayXFBInterface*> self_ = std::make_shared<DisplayXFBInterface*>(this);
};

}  // namespace casting
