/*
 * Drives the virtual-display driver through numbered user-client calls and converts its fixed-size
 * structures to and from bytes. open() finds the service, connects, reads the info block and
 * accepts only version 2; until it has succeeded the display methods return false. They all go
 * through call(), which demands a success code and a reply of the exact size. Notifications reach
 * the handler through the shared cell self_, which the destructor sets to null. The lookups
 * between index and display ID use the registry's display list and need no connection.
 */
#include "casting/mirror/display_xfb_interface.h"

#include <cstdio>
#include <cstring>

namespace casting {
namespace {

// Low byte first on any host: 0x00010002 becomes 02 00 01 00. The vector must already reach at +
// 4; nothing grows it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24 as an
// int would reach the sign bit.
uint32_t get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void putMode(std::vector<uint8_t>& b, size_t at, const DisplayXFBMode& m) {
  put32(b, at, m.width);
  put32(b, at + 4, m.height);
  put32(b, at + 8, m.word2);
  put32(b, at + 12, m.word3);
}
DisplayXFBMode getMode(const uint8_t* p) {
  return {get32(p), get32(p + 4), get32(p + 8), get32(p + 12)};
}

}  // namespace

std::vector<uint8_t> DisplayXFBInfo::bytes() const {
  std::vector<uint8_t> b(kSize);
  put32(b, 0, magic);
  put32(b, 4, version);
  put32(b, 8, reserved);
  put32(b, 12, displayCount);
  return b;
}

// The caller must supply kSize readable bytes. The magic is taken as it comes; valid() judges it
// afterwards.
DisplayXFBInfo DisplayXFBInfo::fromBytes(const uint8_t* p) {
  return {get32(p), get32(p + 4), get32(p + 8), get32(p + 12)};
}

// Unlike a default-constructed structure, the result carries the true magic and passes valid().
void DisplayXFBConfiguration::initialise(const std::string& displayName) {
  *this = DisplayXFBConfiguration();
  magic = kMagic;
  name.fill(0);
  // At most 15 bytes are copied, so name[15] stays 0 as valid() requires: a 20-byte name keeps its
  // first 15.
  std::memcpy(name.data(), displayName.data(), std::min<size_t>(displayName.size(), 15));
  modes.fill(DisplayXFBMode{});
}

bool DisplayXFBConfiguration::valid() const {
  // modeCount may equal 32, the size of the array, while modeIndex stops at 31, its last slot. A
  // zero in name[15] guarantees that the name ends inside its field.
  return magic == kMagic && refreshRate >= 0x00010000 && refreshRate <= 0x00800000 &&
         modeCount <= 32 && modeIndex <= 31 && name[15] == 0;
}

// The layout is 32 bytes of words, 16 of name, then 32 modes of 16 bytes: 48 + 512 = 560, which is
// kSize. fromBytes reads the same offsets, so the two must change together.
std::vector<uint8_t> DisplayXFBConfiguration::bytes() const {
  std::vector<uint8_t> b(kSize);
  put32(b, 0, magic);
  put32(b, 4, modeIndex);
  put32(b, 8, modeCount);
  put32(b, 12, refreshRate);
  put32(b, 16, word16);
  put32(b, 20, word20);
  put32(b, 24, static_cast<uint32_t>(word24));
  put32(b, 28, static_cast<uint32_t>(word24 >> 32));
  std::memcpy(b.data() + 32, name.data(), 16);
  for (size_t i = 0; i < modes.size(); ++i) putMode(b, 48 + 16 * i, modes[i]);
  return b;
}

DisplayXFBConfiguration DisplayXFBConfiguration::fromBytes(const uint8_t* p) {
  DisplayXFBConfiguration c;
  c.magic = get32(p);
  c.modeIndex = get32(p + 4);
  c.modeCount = get32(p + 8);
  c.refreshRate = get32(p + 12);
  c.word16 = get32(p + 16);
  c.word20 = get32(p + 20);
  // The high half is widened to 64 bits first; a 32-bit value cannot be shifted by 32.
  c.word24 = get32(p + 24) | (static_cast<uint64_t>(get32(p + 28)) << 32);
  std::memcpy(c.name.data(), p + 32, 16);
  for (size_t i = 0; i < c.modes.size(); ++i) c.modes[i] = getMode(p + 48 + 16 * i);
  return c;
}

// 4 bytes of magic and 28 opaque bytes put the mode at offset 32, and its 16 bytes end at kSize,
// 48.
std::vector<uint8_t> DisplayXFBState::bytes() const {
  std::vector<uint8_t> b(kSize);
  put32(b, 0, magic);
  std::memcpy(b.data() + 4, bytes4to31.data(), bytes4to31.size());
  putMode(b, 32, mode);
  return b;
}

DisplayXFBState DisplayXFBState::fromBytes(const uint8_t* p) {
  DisplayXFBState s;
  s.magic = get32(p);
  std::memcpy(s.bytes4to31.data(), p + 4, s.bytes4to31.size());
  s.mode = getMode(p + 32);
  return s;
}

std::vector<uint8_t> DisplayXFBMap::bytes() const {
  std::vector<uint8_t> b(kSize);
  put32(b, 0, magic);
  std::memcpy(b.data() + 4, rest.data(), rest.size());
  return b;
}

DisplayXFBMap DisplayXFBMap::fromBytes(const uint8_t* p) {
  DisplayXFBMap m;
  m.magic = get32(p);
  std::memcpy(m.rest.data(), p + 4, m.rest.size());
  return m;
}

// Returns a reference to the one stored name, so assigning through it changes what later
// isInstalled() and open() calls look for.
std::string& DisplayXFBInterface::serviceClassName() {
  static std::string name = "org_velacord_DisplayXFBDriver";
  return name;
}

DisplayXFBInterface::DisplayXFBInterface() = default;

// The cell is cleared first, so a notification block that runs later finds null and returns. The
// block shares ownership of the cell, which therefore outlives this object.
DisplayXFBInterface::~DisplayXFBInterface() {
  *self_ = nullptr;
  close();
}

bool DisplayXFBInterface::isInstalled() {
  return iokit::Registry::shared().firstMatching(serviceClassName()) != nullptr;
}

// `status` receives the driver's raw code even when the reply's size makes the call fail, so it
// can read success beside a false result. Without a connection it is left untouched.
bool DisplayXFBInterface::call(uint32_t selector, std::vector<uint64_t> scalars,
                               const std::vector<uint8_t>& in, uint8_t* out, size_t outSize,
                               int32_t* status) {
  if (!m_connect) return false;
  size_t got = outSize;
  const int32_t r = m_connect->callMethod(selector, scalars, in.empty() ? nullptr : in.data(),
                                          in.size(), out, out ? &got : nullptr);
  if (status) *status = r;
  // A reply of another size than the structure is a failed call.
  return r == iokit::kSuccess && (!out || got == outSize);
}

bool DisplayXFBInterface::open() {
  if (m_isOpen) return true;
  // Shared by the failure paths: the connection is dropped before the service it came from, and
  // m_isOpen stays false.
  auto fail = [this] {
    m_connect.reset();
    m_service.reset();
    return false;
  };
  m_service = iokit::Registry::shared().firstMatching(serviceClassName());
  if (!m_service) {
    std::fprintf(stderr, "%s:no virtual display service running\n", "open");
    return fail();
  }
  int32_t status = 0;
  m_connect = m_service->open(0, &status);
  if (!m_connect) {
    std::fprintf(stderr, "%s: status %08x from IOServiceOpen\n", "open", status);
    return fail();
  }
  uint8_t info[DisplayXFBInfo::kSize];
  // Works before m_isOpen is set because call() tests only m_connect.
  if (!call(0, {}, {}, info, sizeof info, &status)) {
    std::fprintf(stderr, "%s: error %08x from open\n", "open", status);
    return fail();
  }
  m_info = DisplayXFBInfo::fromBytes(info);
  if (m_info.version != 2) {
    std::fprintf(stderr, "%s: incompatible version (want %08x, got %08x)\n", "open", 2u,
                 m_info.version);
    // Selector 0 has already succeeded, so selector 1 is sent before the connection goes, as in
    // close().
    call(1, {}, {}, nullptr, 0);
    m_info.reset();
    return fail();
  }
  m_isOpen = true;
  return true;
}

void DisplayXFBInterface::close() {
  // Must come before m_service is reset, since removing the interest needs the service.
  clearNotificationHandler();
  if (!m_isOpen) return;
  call(1, {}, {}, nullptr, 0);
  m_connect.reset();
  m_service.reset();
  m_info.reset();
  m_isOpen = false;
}

// open() checks only the version; a wrong magic in the info block shows up here as 0 displays.
uint32_t DisplayXFBInterface::displayCount() const {
  return m_isOpen && m_info.valid() ? m_info.displayCount : 0;
}

bool DisplayXFBInterface::displayGetConfiguration(DisplayXFBConfiguration& c, uint32_t index) {
  uint8_t out[DisplayXFBConfiguration::kSize];
  if (!m_isOpen || !call(3, {index}, {}, out, sizeof out)) {
    // After a failed call the caller gets defaults with the complemented magic, so valid() is
    // false and no old contents remain. A reply that arrives but is not valid is left in `c`, also
    // with false.
    c.initialise("");
    c.magic = ~DisplayXFBConfiguration::kMagic;
    return false;
  }
  c = DisplayXFBConfiguration::fromBytes(out);
  return c.valid();
}

bool DisplayXFBInterface::displaySetConfiguration(const DisplayXFBConfiguration& c,
                                                  uint32_t index) {
  return m_isOpen && call(4, {index}, c.bytes(), nullptr, 0);
}

bool DisplayXFBInterface::displayGetState(DisplayXFBState& s, uint32_t index) {
  uint8_t out[DisplayXFBState::kSize];
  if (!m_isOpen || !call(2, {index}, {}, out, sizeof out)) {
    s.reset();
    return false;
  }
  s = DisplayXFBState::fromBytes(out);
  return s.magic == DisplayXFBState::kMagic;
}

// False covers both a disconnected display and a state that could not be read.
bool DisplayXFBInterface::displayIsConnected(uint32_t index) {
  DisplayXFBState s;
  return displayGetState(s, index) && s.connected();
}

bool DisplayXFBInterface::displayConnect(uint32_t index) {
  return m_isOpen && call(5, {index}, {}, nullptr, 0);
}

bool DisplayXFBInterface::displayDisconnect(uint32_t index) {
  return m_isOpen && call(6, {index}, {}, nullptr, 0);
}

// `kind` selects what is mapped: 0 the framebuffer, 1 the cursor, as the two callers below pass
// it.
bool DisplayXFBInterface::userMap(DisplayXFBMap& map, uint32_t index, uint32_t kind,
                                  uint32_t flag) {
  uint8_t out[DisplayXFBMap::kSize];
  if (!m_isOpen || !call(7, {index, kind, flag}, {}, out, sizeof out)) {
    map.reset();
    return false;
  }
  map = DisplayXFBMap::fromBytes(out);
  return true;
}

bool DisplayXFBInterface::displayMapFramebuffer(DisplayXFBMap& map, uint32_t index, uint32_t flag) {
  return userMap(map, index, 0, flag);
}

bool DisplayXFBInterface::displayMapCursor(DisplayXFBMap& map, uint32_t index, uint32_t flag) {
  return userMap(map, index, 1, flag);
}

bool DisplayXFBInterface::setNotificationHandler(NotificationHandler handler, void* context,
                                                 dispatch::Queue* runloop) {
  // The previous handler is removed even when this call then returns false.
  clearNotificationHandler();
  if (!handler || !m_isOpen || !m_service) return false;
  m_notificationHandler = std::move(handler);
  m_notificationContext = context;
  m_notificationObject = m_service->addInterest(
      runloop ? *runloop : dispatch::mainQueue(), [self = self_](uint32_t type, uint64_t argument) {
        DisplayXFBInterface* s = *self;
        // A block queued before clearNotificationHandler() may still run after it, hence the test
        // of the handler too.
        if (!s || !s->m_notificationHandler) return;
        // Only three message types pass: 0xE3FF8002 less 0xE3FF8000 gives 2, kind2. The argument
        // is then cut to its low 32 bits.
        if (type < 0xE3FF8001u || type > 0xE3FF8003u) return;
        s->m_notificationHandler(static_cast<Notification>(type - 0xE3FF8000u),
                                 static_cast<uint32_t>(argument), s->m_notificationContext);
      });
  return true;
}

// An m_notificationObject of 0 means nothing is registered, so repeated calls do no harm.
void DisplayXFBInterface::clearNotificationHandler() {
  if (m_notificationObject && m_service) m_service->removeInterest(m_notificationObject);
  m_notificationObject = 0;
  m_notificationHandler = nullptr;
  m_notificationContext = nullptr;
}

// A virtual display is recognised by kVendor, with its index as serial number. displayID is 0 when
// none matches.
bool DisplayXFBInterface::displayIndexToID(uint32_t& displayID, uint32_t index) {
  displayID = 0;
  for (const auto& d : iokit::Registry::shared().activeDisplays()) {
    if (d.vendor == kVendor && d.serial == index) {
      displayID = d.id;
      return true;
    }
  }
  return false;
}

bool DisplayXFBInterface::displayIDToIndex(uint32_t& index, uint32_t displayID) {
  index = 0xFFFFFFFF;
  for (const auto& d : iokit::Registry::shared().activeDisplays()) {
    if (d.id != displayID) continue;
    // The ID was found but belongs to another vendor's display, so the search ends and `index`
    // keeps 0xFFFFFFFF.
    if (d.vendor != kVendor) return false;
    index = d.serial;
    return true;
  }
  return false;
}

}  // namespace casting
