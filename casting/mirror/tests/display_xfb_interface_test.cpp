// The virtual-display client against a double of the driver.
#include "casting/mirror/display_xfb_interface.h"

#include <gtest/gtest.h>

#include "casting/mirror/dovozi_installer.h"

namespace casting {
namespace {

// Answers the user-client methods as the driver's contract gives them.
class DriverDouble : public iokit::Service {
 public:
  // One open connection. It keeps no state of its own: settings and the call record live in the
  // driver, so tests can still read them after the connection is closed and destroyed.
  struct Client : iokit::UserClient {
    explicit Client(DriverDouble& d) : driver(d) {}
    int32_t callMethod(uint32_t selector, const std::vector<uint64_t>& scalars, const uint8_t* in,
                       size_t inSize, uint8_t* out, size_t* outSize) override {
      // Recorded before anything can fail, so a refused method still shows in the list.
      driver.calls.push_back(selector);
      // Answers with a whole structure, or with a bad-argument error when the buffer is missing or
      // too small. With shortReplies the bytes are all copied but the reported size is one less,
      // so only a caller that checks the size notices.
      auto reply = [&](const std::vector<uint8_t>& bytes) {
        if (!out || !outSize || *outSize < bytes.size()) return iokit::kErrorBadArgument;
        std::copy(bytes.begin(), bytes.end(), out);
        *outSize = driver.shortReplies ? bytes.size() - 1 : bytes.size();
        return iokit::kSuccess;
      };
      // The first scalar is the display index. The uses below take it modulo 2, which keeps it
      // inside the two-element arrays.
      const uint32_t index = scalars.empty() ? 0 : static_cast<uint32_t>(scalars[0]);
      switch (selector) {
        case 0: {
          // A failing status is returned without any info, as if the driver had turned the open
          // method down.
          if (driver.openStatus != iokit::kSuccess) return driver.openStatus;
          DisplayXFBInfo info;
          info.magic = DisplayXFBInfo::kMagic;
          info.version = driver.version;
          info.displayCount = 2;
          return reply(info.bytes());
        }
        case 1:
          return iokit::kSuccess;
        case 2: {
          DisplayXFBState s;
          s.magic = DisplayXFBState::kMagic;
          // Index 8 carries the connection flag; displayIsConnected is tested against it after
          // methods 5 and 6 have changed it.
          s.bytes4to31[8] = driver.connected[index % 2];
          return reply(s.bytes());
        }
        case 3:
          return reply(driver.configs[index % 2].bytes());
        case 4:
          // The size is checked first because fromBytes gets only a pointer and cannot tell how
          // many bytes are behind it.
          if (inSize != DisplayXFBConfiguration::kSize) return iokit::kErrorBadArgument;
          driver.configs[index % 2] = DisplayXFBConfiguration::fromBytes(in);
          return iokit::kSuccess;
        case 5:
        case 6:
          driver.connected[index % 2] = selector == 5;
          return iokit::kSuccess;
        case 7: {
          DisplayXFBMap m;
          m.magic = 7;
          // Echoes the second scalar, so a test can see that the caller's last argument arrived.
          // at() throws if only one scalar was sent.
          m.rest[0] = static_cast<uint8_t>(scalars.at(1));
          return reply(m.bytes());
        }
      }
      return iokit::kErrorUnsupported;
    }
    DriverDouble& driver;
  };
  // A refusal gives no client at all, unlike openStatus, which fails the first method on a client
  // that was made.
  std::unique_ptr<iokit::UserClient> open(uint32_t, int32_t* status) override {
    if (refuse) {
      *status = iokit::kErrorNotFound;
      return nullptr;
    }
    return std::make_unique<Client>(*this);
  }
  uint32_t version = 2;
  int32_t openStatus = iokit::kSuccess;
  bool refuse = false, shortReplies = false;
  std::vector<uint32_t> calls;
  std::array<DisplayXFBConfiguration, 2> configs;
  std::array<uint8_t, 2> connected{0, 0};
};

class DisplayXFBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_shared<DriverDouble>();
    driver_->configs[0].initialise("Velacord Display");
    driver_->configs[1].initialise("Second");
  }
  // The registry is shared by the whole process: a driver left published would make the test
  // without a driver fail, depending on the order of tests.
  void TearDown() override {
    iokit::Registry::shared().withdraw(DisplayXFBInterface::serviceClassName());
    iokit::Registry::shared().setActiveDisplays({});
  }
  // Kept out of SetUp so that a test can run with no driver published.
  void install() {
    iokit::Registry::shared().publish(DisplayXFBInterface::serviceClassName(), driver_);
  }
  std::shared_ptr<DriverDouble> driver_;
  dispatch::Queue queue_{"main"};
};

TEST_F(DisplayXFBTest, WithoutTheDriverNothingOpens) {
  EXPECT_FALSE(DisplayXFBInterface::isInstalled());
  EXPECT_TRUE(DOVoziInstaller::needsInstall());
  DisplayXFBInterface xfb;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(xfb.open());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "open:no virtual display service running\n");
  EXPECT_EQ(xfb.displayCount(), 0u);
  DisplayXFBConfiguration c;
  EXPECT_FALSE(xfb.displayGetConfiguration(c, 0));
  // A failed read leaves the complement of the magic number, a value that can never equal the real
  // one, with defaults in the other fields.
  EXPECT_EQ(c.magic, ~DisplayXFBConfiguration::kMagic);
  EXPECT_EQ(c.refreshRate, 0x003C0000u);
  EXPECT_EQ(c.modes[31], (DisplayXFBMode{1280, 900, 0, 0}));
}

TEST_F(DisplayXFBTest, AWrongVersionIsClosedAgainAndNamed) {
  install();
  driver_->version = 3;
  DisplayXFBInterface xfb;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(xfb.open());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "open: incompatible version (want 00000002, got 00000003)\n");
  // Method 0 gave the version, and method 1 then closed the connection the driver had already
  // opened.
  EXPECT_EQ(driver_->calls, (std::vector<uint32_t>{0, 1}));
  EXPECT_FALSE(xfb.isOpen());
}

TEST_F(DisplayXFBTest, ConfigurationsStatesAndConnections) {
  install();
  EXPECT_FALSE(DOVoziInstaller::needsInstall());
  DisplayXFBInterface xfb;
  ASSERT_TRUE(xfb.open());
  // Opening while already open succeeds.
  EXPECT_TRUE(xfb.open());
  EXPECT_EQ(xfb.displayCount(), 2u);
  DisplayXFBConfiguration c;
  ASSERT_TRUE(xfb.displayGetConfiguration(c, 0));
  // The name is cut to 15 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.name.data())), "Velacord Displa");
  // The configuration read from display 0 is changed and written to display 1, then read back into
  // a fresh structure, so the values must have passed through the driver.
  c.modeCount = 1;
  c.modes[0] = {1920, 1080, 0, 0};
  EXPECT_TRUE(xfb.displaySetConfiguration(c, 1));
  DisplayXFBConfiguration back;
  ASSERT_TRUE(xfb.displayGetConfiguration(back, 1));
  EXPECT_EQ(back.modes[0], (DisplayXFBMode{1920, 1080, 0, 0}));
  // Read but invalid: refresh rates out of range, a name without its NUL.
  for (uint32_t rate : {0x00008000u, 0x00810000u}) {
    driver_->configs[0].refreshRate = rate;
    EXPECT_FALSE(xfb.displayGetConfiguration(c, 0)) << rate;
    // Unlike a failed call, a reply that fails validation is not reset: the caller still gets the
    // rate that was read.
    EXPECT_EQ(c.refreshRate, rate);
  }
  // The rate is made valid again so that only the name can cause the next failure.
  driver_->configs[0].refreshRate = 0x003C0000;
  driver_->configs[0].name.fill('x');
  EXPECT_FALSE(xfb.displayGetConfiguration(c, 0));

  EXPECT_FALSE(xfb.displayIsConnected(1));
  EXPECT_TRUE(xfb.displayConnect(1));
  EXPECT_TRUE(xfb.displayIsConnected(1));
  EXPECT_TRUE(xfb.displayDisconnect(1));
  EXPECT_FALSE(xfb.displayIsConnected(1));
  DisplayXFBMap map;
  // The last argument is sent as the second scalar, which the double returns in rest[0].
  EXPECT_TRUE(xfb.displayMapCursor(map, 0, 1));
  EXPECT_EQ(map.rest[0], 1);
  // A reply of the wrong size is a failed call; the map is reset.
  driver_->shortReplies = true;
  EXPECT_FALSE(xfb.displayMapFramebuffer(map, 0, 0));
  EXPECT_EQ(map.magic, 2277096862u);
  DisplayXFBState s;
  EXPECT_FALSE(xfb.displayGetState(s, 0));
  EXPECT_EQ(s.mode, (DisplayXFBMode{1280, 900, 0, 0}));
  xfb.close();
  EXPECT_FALSE(xfb.displayConnect(0));
  // The last method seen is the close, so the connect after it stopped in the interface and did
  // not reach the driver.
  EXPECT_EQ(driver_->calls.back(), 1u);
}

TEST_F(DisplayXFBTest, VendorMessagesOneToThreeReachTheHandler) {
  install();
  DisplayXFBInterface xfb;
  // A handler is refused until the interface is open.
  EXPECT_FALSE(xfb.setNotificationHandler([](auto, uint32_t, void*) {}, nullptr, &queue_));
  ASSERT_TRUE(xfb.open());
  std::vector<std::pair<uint32_t, uint32_t>> got;
  int context = 0;
  ASSERT_TRUE(xfb.setNotificationHandler(
      [&](DisplayXFBInterface::Notification kind, uint32_t arg, void* ctx) {
        EXPECT_EQ(ctx, &context);
        got.push_back({static_cast<uint32_t>(kind), arg});
      },
      &context, &queue_));
  // The kind comes from the low bits of the message and the argument is cut to 32 bits: 0x8001
  // gives 1, and 0x100000007 gives 7.
  driver_->message(0xE3FF8001u, 0x100000007ull);
  driver_->message(0xE3FF8003u, 9);
  // Number 4 is outside the range 1 to 3 and must be dropped.
  driver_->message(0xE3FF8004u, 1);
  // Notifications are delivered through the queue, so nothing can be compared until it has been
  // drained.
  queue_.drain();
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 7}, {3, 9}}));
  xfb.clearNotificationHandler();
  driver_->message(0xE3FF8002u, 1);
  queue_.drain();
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(DisplayXFBTest, EveryFailedOpenIsNamedAndHoldsNothing) {
  install();
  // The calls column tells the two failures apart: a refused connection sees no method, a failed
  // open method sees 0 alone. Method 1 is not sent in either case, as there is no open connection
  // to close.
  struct Case {
    bool refuse;
    int32_t openStatus;
    const char* message;
    std::vector<uint32_t> calls;
  } cases[] = {
      {true, iokit::kSuccess, "open: status e00002f0 from IOServiceOpen\n", {}},
      {false, iokit::kErrorUnsupported, "open: error e00002c7 from open\n", {0}},
  };
  for (const auto& c : cases) {
    driver_->refuse = c.refuse;
    driver_->openStatus = c.openStatus;
    driver_->calls.clear();
    DisplayXFBInterface xfb;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(xfb.open());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_FALSE(xfb.isOpen());
    EXPECT_EQ(xfb.displayCount(), 0u);
    // Closed: no method reaches the driver.
    EXPECT_FALSE(xfb.displayConnect(0));
    DisplayXFBState s;
    EXPECT_FALSE(xfb.displayGetState(s, 0));
    EXPECT_EQ(s.magic, ~DisplayXFBState::kMagic);
    // Compared after the connect and the state read, so a call from either would show up as an
    // extra entry.
    EXPECT_EQ(driver_->calls, c.calls);
  }
  // The driver answering again: the same interface opens.
  driver_->refuse = false;
  driver_->openStatus = iokit::kSuccess;
  DisplayXFBInterface xfb;
  EXPECT_TRUE(xfb.open());
}

TEST_F(DisplayXFBTest, ClosingAndDestructionEndTheConnectionAndTheNotifications) {
  install();
  // Declared outside the inner scope because the handlers capture it by reference and it is read
  // after the first interface is gone.
  int heard = 0;
  {
    DisplayXFBInterface xfb;
    ASSERT_TRUE(xfb.open());
    ASSERT_TRUE(
        xfb.setNotificationHandler([&](auto, uint32_t, void*) { ++heard; }, nullptr, &queue_));
    // Drops the calls made by opening, which leaves only what the destructor sends.
    driver_->calls.clear();
  }
  // Destruction closed: method 1, and the interest registration is gone.
  EXPECT_EQ(driver_->calls, std::vector<uint32_t>{1});
  driver_->message(0xE3FF8001u, 1);
  queue_.drain();
  EXPECT_EQ(heard, 0);

  DisplayXFBInterface xfb;
  ASSERT_TRUE(xfb.open());
  ASSERT_TRUE(
      xfb.setNotificationHandler([&](auto, uint32_t, void*) { ++heard; }, nullptr, &queue_));
  xfb.close();
  EXPECT_FALSE(xfb.isOpen());
  EXPECT_EQ(xfb.displayCount(), 0u);
  driver_->message(0xE3FF8002u, 1);
  queue_.drain();
  EXPECT_EQ(heard, 0);
  // Open again after a close: the handler must be set anew.
  ASSERT_TRUE(xfb.open());
  EXPECT_EQ(xfb.displayCount(), 2u);
  driver_->message(0xE3FF8002u, 1);
  queue_.drain();
  EXPECT_EQ(heard, 0);
}

TEST_F(DisplayXFBTest, DisplaysOfTheDriverAreFoundByVendorAndSerial) {
  // Each entry is display id, vendor, serial, and the serial is the driver's display index.
  // Display 1 also has serial 0 and comes first, so a search by serial alone would return 1 for
  // index 0 instead of 43.
  iokit::Registry::shared().setActiveDisplays({{1, 0x0610, 0}, {42, 0x5233, 1}, {43, 0x5233, 0}});
  uint32_t id = 99, index = 0;
  EXPECT_TRUE(DisplayXFBInterface::displayIndexToID(id, 0));
  EXPECT_EQ(id, 43u);
  EXPECT_FALSE(DisplayXFBInterface::displayIndexToID(id, 5));
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(DisplayXFBInterface::displayIDToIndex(index, 42));
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(DisplayXFBInterface::displayIDToIndex(index, 1));  // the built-in display
  // No match writes all ones, since 0 is a valid index; for display ids the failure value is 0.
  EXPECT_EQ(index, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace casting
