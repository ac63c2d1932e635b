/*
 * Drives the device's client registry through the server harness and checks what the host would
 * see: status codes, property values and change reports. The tests add clients, start or stop them
 * or write the custom properties, then read the state back. Reports collect in the harness until
 * clearHostRecords, so a test clears them before the step whose reports it wants to isolate.
 * LogCapture adds the driver's log lines where their timing against the serial queue matters.
 */
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/coreaudio/ca_dispatch.h"
#include "platform/coreaudio/ca_log.h"
#include "relay_fixture.h"

namespace relay_test {
namespace {

// One application-volume dictionary as {pid, bid or "", rvol, ppos}.
struct AppVolume {
  SInt32 pid;
  std::string bid;
  SInt32 rvol;
  SInt32 ppos;
  bool operator==(const AppVolume&) const = default;
};

class RelayClientsTest : public RelayTest {
 protected:
  // Reads the whole property back in the driver's order, so comparisons check order and repeats as
  // well as values. An entry without a bundle ID becomes an empty string.
  std::vector<AppVolume> appVolumes() {
    CF a = cf(kDevice, fourCC("apvs"));
    std::vector<AppVolume> out;
    for (CFIndex i = 0; i < CFArrayGetCount(static_cast<CFArrayRef>(a.ref)); ++i) {
      CFTypeRef d = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(a.ref), i);
      CFTypeRef bid = CFDictionaryGetValue(static_cast<CFDictionaryRef>(d), CFSTR("bid"));
      out.push_back({intIn(d, "pid"),
                     bid ? CFStringGetCStringPtr(static_cast<CFStringRef>(bid), 0) : "",
                     intIn(d, "rvol"), intIn(d, "ppos")});
    }
    return out;
  }
  // Sends all entries in one property write, so a test can see what remains when an entry in the
  // middle is refused.
  OSStatus setVolumes(std::initializer_list<CFTypeRef> entries) {
    CF list = array(entries);
    return server->setCF(kDevice, fourCC("apvs"), list);
  }
};

TEST_F(RelayClientsTest, ClientIDsAreUniqueAndRemovalsMustMatch) {
  // The second add differs in process and bundle and is refused for its ID alone. The removal
  // names the right process, but an ID that was never added.
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "a"), 0);
  EXPECT_EQ(server->addClient(kDevice, 1, 101, "b"), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(server->removeClient(kDevice, 9, 100, nullptr), kAudioHardwareIllegalOperationError);
  // Starting a client the registry does not hold changes nothing.
  EXPECT_EQ(server->startIO(kDevice, 9), 0);
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 0u);
  EXPECT_EQ(server->stopIO(kDevice, 9), 0);
}

TEST_F(RelayClientsTest, AnUnknownClientsStartReanchorsTheClock) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, nullptr), 0);
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  const Float64 period = 1e9 / 44100.0 * 16384;
  // A period of 16384 frames at 44100 Hz lasts about 371.5 ms. The extra 10 ns put the time just
  // past its end, so the zero time stamp moves on to sample 16384.
  clock.advance(UInt64(period) + 10);
  Float64 st;
  UInt64 ht, seed;
  ASSERT_EQ(server->table().GetZeroTimeStamp(server->driver(), kDevice, 1, &st, &ht, &seed), 0);
  ASSERT_EQ(st, 16384.0);
  // The registry refuses client 42, the refusal reads as a start, and the
  // clock starts again at sample time 0 from now.
  const UInt64 now = clock.nowNanos();
  ASSERT_EQ(server->startIO(kDevice, 42), 0);
  ASSERT_EQ(server->table().GetZeroTimeStamp(server->driver(), kDevice, 1, &st, &ht, &seed), 0);
  EXPECT_EQ(st, 0.0);
  EXPECT_EQ(ht, now);
  // Client 1 is still running: the refused start moved the clock's anchor but did not stop the
  // device.
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
}

TEST_F(RelayClientsTest, RunningReportsComeOncePerChangeWithIsRunningFirst) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 50, 500, RELAY_APP_BUNDLE_ID), 0);
  // The companion's own start turns the device on but does not count as running somewhere else, so
  // only the first property changes and "runo" stays false.
  ASSERT_EQ(server->startIO(kDevice, 50), 0);
  EXPECT_EQ(reported(kDevice), std::vector<UInt32>{kAudioDevicePropertyDeviceIsRunning});
  CF runo = cf(kDevice, fourCC("runo"));
  EXPECT_FALSE(CFBooleanGetValue(static_cast<CFBooleanRef>(runo.ref)));
  server->clearHostRecords();
  ASSERT_EQ(server->stopIO(kDevice, 50), 0);
  server->clearHostRecords();
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  EXPECT_EQ(reported(kDevice),
            (std::vector<UInt32>{kAudioDevicePropertyDeviceIsRunning, fourCC("runo")}));
  // Both selectors arrive in a single notification, although two properties changed.
  ASSERT_EQ(server->notifications().size(), 1u);
  server->clearHostRecords();
  // Starting a client that already runs changes neither property, so nothing is reported.
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  EXPECT_TRUE(reported(kDevice).empty());
  CF runo2 = cf(kDevice, fourCC("runo"));
  EXPECT_TRUE(CFBooleanGetValue(static_cast<CFBooleanRef>(runo2.ref)));
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
}

// The driver's log lines, in the order they were written.
struct LogCapture {
  // Guards the lines, as the sink can be called from the serial queue while the test thread reads.
  std::mutex lock;
  std::vector<std::string> lines;
  LogCapture() {
    ca::setLogSink(
        [](ca::LogLevel, const char* line, void* self) {
          auto* c = static_cast<LogCapture*>(self);
          std::lock_guard<std::mutex> l(c->lock);
          c->lines.push_back(line);
        },
        this);
  }
  // Takes the sink out before the members are destroyed, since it holds a plain pointer to this
  // object.
  ~LogCapture() { ca::setLogSink(nullptr, nullptr); }
  std::vector<std::string> containing(const std::string& part) {
    std::lock_guard<std::mutex> l(lock);
    std::vector<std::string> out;
    for (const auto& line : lines)
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
};

TEST_F(RelayClientsTest, RunningNoticesAreWrittenWithTheReportOnTheSerialQueue) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  server->clearHostRecords();
  LogCapture log;
  // Hold the serial queue: the start itself completes, its report waits.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // Returns while the block is still waiting. The block refers to the mutex, the condition
  // variable and the flag on this stack frame, so it must be released before they go out of scope.
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [&] {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return release; });
  });
  // The start returns with the queue still held, which shows that it does not wait for its own
  // report. Its client line is logged at once; the notification lines are not there yet.
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  EXPECT_EQ(log.containing("KAV_Clients::StartIO: Client").size(), 1u);
  EXPECT_TRUE(log.containing("KAV_Clients::SendIORunningNotifications").empty());
  {
    // The flag changes under the mutex that the wait uses, so the wake-up cannot slip in between
    // the block's check and its sleep.
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(reported(kDevice),
            (std::vector<UInt32>{kAudioDevicePropertyDeviceIsRunning, fourCC("runo")}));
  EXPECT_EQ(log.containing("KAV_Clients::SendIORunningNotifications"),
            (std::vector<std::string>{
                "KAV_Clients::SendIORunningNotifications: Sending "
                "kAudioDevicePropertyDeviceIsRunning",
                "KAV_Clients::SendIORunningNotifications: Sending "
                "kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp"}));
}

TEST_F(RelayClientsTest, AStopRefusedByACountStillStopsTheClient) {
  // Client 50 starts as the companion application; once client 51 takes that
  // role, 50's stop finds the count without the companion already at 0. The
  // client's own stop and the start count's come first, so nothing runs.
  ASSERT_EQ(server->addClient(kDevice, 50, 500, RELAY_APP_BUNDLE_ID), 0);
  ASSERT_EQ(server->startIO(kDevice, 50), 0);
  ASSERT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
  ASSERT_EQ(server->addClient(kDevice, 51, 501, RELAY_APP_BUNDLE_ID), 0);
  server->clearHostRecords();
  // The refusal inside the driver does not reach the host: the stop still returns 0.
  ASSERT_EQ(server->stopIO(kDevice, 50), 0);
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 0u);
  CF runo = cf(kDevice, fourCC("runo"));
  EXPECT_FALSE(CFBooleanGetValue(static_cast<CFBooleanRef>(runo.ref)));
  // The refusal comes before the running report.
  EXPECT_TRUE(reported(kDevice).empty());
}

TEST_F(RelayClientsTest, AppVolumesAddressClientsByProcessThenBundle) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 2, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 3, 300, "org.example.b"), 0);
  ASSERT_EQ(server->addClient(kDevice, 4, 400, nullptr), 0);
  // Clients that still have the default volume and pan are not listed.
  EXPECT_TRUE(appVolumes().empty());
  // Both clients of process 100 take the volume, hence two equal entries. The pan was not given
  // and stays 0.
  CF byPID = dict({{"pid", number(100)}, {"rvol", number(100)}});
  ASSERT_EQ(setVolumes({byPID}), 0);
  EXPECT_EQ(reported(kDevice), std::vector<UInt32>{fourCC("apvs")});
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{100, "org.example.a", 100, 0},
                                                  {100, "org.example.a", 100, 0}}));
  // The process reaches clients, so the bundle ID is not tried.
  CF both = dict({{"pid", number(300)}, {"bid", text("org.example.a")}, {"ppos", number(-40)}});
  // Only the pan is given, so the volume of 300 reads as its default of 50. Had the bundle ID been
  // tried too, the two org.example.a entries would show -40.
  ASSERT_EQ(setVolumes({both}), 0);
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{100, "org.example.a", 100, 0},
                                                  {100, "org.example.a", 100, 0},
                                                  {300, "org.example.b", 50, -40}}));
  CF byBundle = dict({{"bid", text("org.example.a")}, {"rvol", number(50)}});
  // Volume 50 with pan 0 is the default pair, so both clients leave the list, while 300 stays on
  // it for its pan alone.
  ASSERT_EQ(setVolumes({byBundle}), 0);
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{300, "org.example.b", 50, -40}}));
  // A process without clients and a bundle nobody has set nothing and report nothing.
  server->clearHostRecords();
  CF nobody = dict({{"pid", number(999)}, {"bid", text("org.example.none")}, {"rvol", number(10)}});
  ASSERT_EQ(setVolumes({nobody}), 0);
  EXPECT_TRUE(reported(kDevice).empty());
  // Client 4 has no bundle ID but can still be reached by its process, and its entry then carries
  // no "bid".
  CF noBundle = dict({{"pid", number(400)}, {"rvol", number(75)}});
  ASSERT_EQ(setVolumes({noBundle}), 0);
  EXPECT_EQ(appVolumes().back(), (AppVolume{400, "", 75, 0}));
}

TEST_F(RelayClientsTest, MalformedAppVolumesFailAndKeepEarlierEntries) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 3, 300, "org.example.b"), 0);
  CF good = dict({{"pid", number(100)}, {"rvol", number(25)}});
  // The volume and the pan are each one step outside the accepted range: 101 is above 100 and -101
  // is below -100.
  CF loud = dict({{"pid", number(300)}, {"rvol", number(101)}});
  CF left = dict({{"pid", number(300)}, {"ppos", number(-101)}});
  // This entry names a target but sets nothing; the next one sets a volume but names no target.
  CF noVolume = dict({{"pid", number(300)}, {"bid", text("org.example.b")}});
  CF noTarget = dict({{"rvol", number(10)}});
  CF wrongType = dict({{"pid", text("300")}, {"bid", number(3)}, {"rvol", number(10)}});
  CF notADict = number(7);
  for (CFTypeRef bad :
       {loud.ref, left.ref, noVolume.ref, noTarget.ref, wrongType.ref, notADict.ref}) {
    CF after = dict({{"pid", number(300)}, {"rvol", number(0)}});
    // Entries apply in order up to the first bad one. The good entry before it stays in force, and
    // the one after it is never reached, or process 300 would be listed with volume 0.
    CF list = array({good, bad, after});
    EXPECT_EQ(server->setCF(kDevice, fourCC("apvs"), list), kAudioHardwareIllegalOperationError);
    EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{100, "org.example.a", 25, 0}}));
  }
  // A value that is no array at all is refused with the same status, and so is null.
  CF n = number(1);
  EXPECT_EQ(server->setCF(kDevice, fourCC("apvs"), n), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(server->setCF(kDevice, fourCC("apvs"), nullptr), kAudioHardwareIllegalOperationError);
}

TEST_F(RelayClientsTest, RemovedClientsAreRememberedByBundleID) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 2, 200, nullptr), 0);
  CF a = dict({{"pid", number(100)}, {"rvol", number(75)}, {"ppos", number(30)}});
  CF b = dict({{"pid", number(200)}, {"rvol", number(75)}});
  ASSERT_EQ(setVolumes({a, b}), 0);
  ASSERT_EQ(server->removeClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->removeClient(kDevice, 2, 200, nullptr), 0);
  // Only the one with a bundle ID is remembered, and still listed.
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{100, "org.example.a", 75, 30}}));
  // The new client has another process ID but the same bundle ID, so it takes over the remembered
  // 75 and 30. The entry is listed once, now under process 700.
  ASSERT_EQ(server->addClient(kDevice, 7, 700, "org.example.a"), 0);
  // Reusing process 200 brings nothing back: without a bundle ID there was nothing to remember it
  // by.
  ASSERT_EQ(server->addClient(kDevice, 8, 200, nullptr), 0);
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{700, "org.example.a", 75, 30}}));
}

TEST_F(RelayClientsTest, RemovingOneClientUnlistsItsProcessAndBundle) {
  ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.a"), 0);
  ASSERT_EQ(server->addClient(kDevice, 2, 100, "org.example.a"), 0);
  CF loud = dict({{"pid", number(100)}, {"rvol", number(100)}});
  ASSERT_EQ(setVolumes({loud}), 0);
  ASSERT_EQ(server->removeClient(kDevice, 1, 100, "org.example.a"), 0);
  // Client 2 stays, but neither its process nor its bundle lists it any more.
  CF byPID = dict({{"pid", number(100)}, {"rvol", number(50)}});
  CF byBundle = dict({{"bid", text("org.example.a")}, {"ppos", number(50)}});
  // Each write is accepted with status 0 but finds no client, so it neither changes the list nor
  // reports anything.
  for (CFTypeRef entry : {byPID.ref, byBundle.ref}) {
    server->clearHostRecords();
    ASSERT_EQ(setVolumes({entry}), 0);
    EXPECT_TRUE(reported(kDevice).empty());
  }
  // The current client, then the one remembered by bundle ID.
  EXPECT_EQ(appVolumes(), (std::vector<AppVolume>{{100, "org.example.a", 100, 0},
                                                  {100, "org.example.a", 100, 0}}));
  // Its relative volume of 4.0 still shapes its output.
  std::vector<Float32> frame = {0.2f, -0.1f};
  // Starts as a failure value, so the check below also fails if the callback never runs.
  OSStatus s = -1;
  server->onIOThread([&] {
    s = server->doIO(kDevice, kOutput, 2, kAudioServerPlugInIOOperationProcessOutput, 1, 0, 0,
                     frame.data());
  });
  ASSERT_EQ(s, 0);
  // The gain is applied in place to one stereo frame: 0.2 times 4.0 is 0.8, and -0.1 times 4.0 is
  // -0.4.
  EXPECT_NEAR(frame[0], 0.8f, 1e-6);
  EXPECT_NEAR(frame[1], -0.4f, 1e-6);
}

TEST_F(RelayClientsTest, TheMusicPlayerIsOneProcessOrOneBundle) {
  // Zero stands for no player chosen by process.
  EXPECT_EQ(intOf(cf(kDevice, fourCC("mppi"))), 0);
  CF pid = number(321);
  ASSERT_EQ(server->setCF(kDevice, fourCC("mppi"), pid), 0);
  // Setting either property clears the other, so both are reported, the one that was written
  // first.
  EXPECT_EQ(reported(kDevice), (std::vector<UInt32>{fourCC("mppi"), fourCC("mpbi")}));
  EXPECT_EQ(intOf(cf(kDevice, fourCC("mppi"))), 321);
  server->clearHostRecords();
  // Writing the value already held is accepted but is not a change.
  ASSERT_EQ(server->setCF(kDevice, fourCC("mppi"), pid), 0);
  EXPECT_TRUE(reported(kDevice).empty());
  CF bundle = text("org.example.player");
  ASSERT_EQ(server->setCF(kDevice, fourCC("mpbi"), bundle), 0);
  EXPECT_EQ(reported(kDevice), (std::vector<UInt32>{fourCC("mpbi"), fourCC("mppi")}));
  // Choosing a bundle has reset the process ID from 321 to 0.
  EXPECT_EQ(intOf(cf(kDevice, fourCC("mppi"))), 0);
  CF read = cf(kDevice, fourCC("mpbi"));
  EXPECT_TRUE(CFEqual(read, bundle));
  // Refused in turn: a negative number, one that is not whole, one beyond the 32-bit limit of
  // 2147483647, and a string. The loop adds null.
  CF negative = number(-4), fraction = real(2.5), big = real(1e12), t = text("1");
  for (CFTypeRef bad :
       {negative.ref, fraction.ref, big.ref, t.ref, static_cast<CFTypeRef>(nullptr)})
    EXPECT_EQ(server->setCF(kDevice, fourCC("mppi"), bad), kAudioHardwareIllegalOperationError);
  CF n = number(3);
  EXPECT_EQ(server->setCF(kDevice, fourCC("mpbi"), n), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(server->setCF(kDevice, fourCC("mpbi"), nullptr), kAudioHardwareIllegalOperationError);
}

}  // namespace
}  // namespace relay_test
