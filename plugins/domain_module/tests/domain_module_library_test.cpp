// The built shared library, loaded as the host loads it: through its one C
// entry, with no link-time dependency on it. Records made on this side must be
// recognised on the library's side and the other way round.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "app/services/host_api/tests/host_api_fixtures.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "plugins/domain_module/domain_module_entry.h"

namespace domain_module {
namespace {

using Bytes = std::vector<uint8_t>;
using channels::EncodableList;
using channels::EncodableValue;
using channels::MethodError;
using channels::testing::LoopbackMessenger;
using namespace host_api::testing;

// One object plays both host APIs, so a single shared_ptr feeds two setups and its use count can
// show after teardown whether the library let go of it. It stores the commands it receives for the
// tests to compare.
class TestHost : public Api2Host, public ZelkMeetingMainHostApi {
 public:
  std::vector<BaseCommand> commands;
  std::vector<std::string> meetingCommands;

  void toHostMessage(const Front2NAMessage* message,
                     Completion<EncodableValue> completion) override {
    // A null message, an unset event and an unknown event all take the error branch, since an
    // unset optional never equals a string.
    if (message && message->event == "event_get_cur_user") {
      completion(host_api::wrap(fullUser()), std::nullopt);
    } else {
      completion(std::nullopt, MethodError{"unknown-event", std::nullopt, {}});
    }
  }
  void sendCommand(const BaseCommand* baseCommand, std::optional<MethodError>&) override {
    // Stored as a copy, because the test compares it after the call that passed the pointer has
    // ended.
    if (baseCommand) commands.push_back(*baseCommand);
  }
  void registerReceiver(const std::vector<std::string>*, std::optional<MethodError>&) override {}
  EncodableValue getUsersInfoWith(const EncodableList*, std::optional<MethodError>&) override {
    // A full user and a blank one, so both set and unset fields cross the boundary. The pair must
    // agree with user_list.bin.
    return EncodableList{host_api::wrap(fullUser()), host_api::wrap(User())};
  }
  void toHostCommand(const std::string* command, const channels::EncodableMap*,
                     std::optional<MethodError>&) override {
    // A null command is recorded as an empty string, so the call still shows up in the list.
    meetingCommands.push_back(command ? *command : "");
  }
  void toHostWithResponse(const std::string*, const channels::EncodableMap*,
                          Completion<channels::EncodableMap> completion) override {
    completion(std::nullopt, std::nullopt);
  }
};

class Library {
 public:
  // RTLD_NOW resolves undefined symbols at load, so a missing one fails here and not in a later
  // call. RTLD_LOCAL keeps the library's symbols out of the global scope, so lookups have to go
  // through this handle.
  Library() : handle_(dlopen(DOMAIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  // Closing may unmap the library's code, so the exports table and the objects made through it
  // must not be used afterwards.
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  void* handle() const { return handle_; }
  void* symbol(const char* name) const { return dlsym(handle_, name); }

 private:
  void* handle_;
};

// What the app receives on a channel: the decoded reply to `message`.
EncodableValue callFromApp(LoopbackMessenger& loop, const std::string& channel,
                           const EncodableValue& message) {
  Bytes bytes = host_api::codec().encode(message);
  // This marker stays if the callback never runs, which keeps a missing reply apart from a null
  // one.
  EncodableValue reply("no reply");
  // The callback writes to a local by reference and the result is returned right after, so this
  // relies on the loopback delivering the reply before send returns.
  loop.second().send(channel, bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
    reply = host_api::codec().decode(data, size);
  });
  return reply;
}

TEST(DomainModuleLibraryTest, ExportsOnlyItsInterface) {
  Library library;
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  EXPECT_NE(library.symbol(kDomainModuleEntry), nullptr);
  // The mangled name carries the namespace and the parameter types, so a change to the signature
  // of Api2HostSetup needs a new string here.
  EXPECT_NE(library.symbol("_ZN13domain_module13Api2HostSetupEPN8channels15BinaryMessengerESt10"
                           "shared_ptrINS_8Api2HostEE"),
            nullptr);
  // The type info of User. It has to be exported, or a record made on one side could count as a
  // different type on the other.
  EXPECT_NE(library.symbol("_ZTI4User"), nullptr);
  // The codec and the channel layer it is built on stay inside.
  EXPECT_EQ(library.symbol("_ZN8host_api5codecEv"), nullptr);
  EXPECT_EQ(library.symbol("_ZNK8channels20StandardMessageCodec6encodeERKNS_14EncodableValueE"),
            nullptr);

  auto getExports =
      reinterpret_cast<DomainModuleGetExportsFunction>(library.symbol(kDomainModuleEntry));
  ASSERT_NE(getExports, nullptr);
  // The version must match exactly: one above the library's own is refused with null.
  EXPECT_EQ(getExports(kDomainModuleAbiVersion + 1), nullptr);
  EXPECT_NE(getExports(kDomainModuleAbiVersion), nullptr);
}

TEST(DomainModuleLibraryTest, WiresAnEngineAndTearsItDown) {
  Library library;
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  auto getExports =
      reinterpret_cast<DomainModuleGetExportsFunction>(library.symbol(kDomainModuleEntry));
  ASSERT_NE(getExports, nullptr);
  const DomainModuleExports* exports = getExports(kDomainModuleAbiVersion);
  ASSERT_NE(exports, nullptr);

  // Everything the library was given goes before the library is unloaded.
  {
    // Declared first so that it is destroyed last: the registrar and the senders below go before
    // the messenger they use.
    LoopbackMessenger loop;
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the messenger
    // but owns nothing, so dropping it never deletes what belongs to loop.
    std::shared_ptr<channels::BinaryMessenger> messenger(std::shared_ptr<void>(), &loop.first());
    channels::PluginRegistrar registrar(&loop.first());
    exports->registerWith(registrar);
    auto host = std::make_shared<TestHost>();
    exports->api2HostSetup(&loop.first(), host);
    exports->zelkMeetingMainHostApiSetup(&loop.first(), host);
    // A null host leaves the AR-setting channels without a handler, which the pickPicture check
    // below confirms.
    exports->arSettingHostApiSetup(&loop.first(), nullptr);

    std::string version;
    channels::MethodChannel(&loop.second(), "DomainModule.MethodChannel")
        .invokeMethod("getPlatformVersion", EncodableValue(),
                      {[&](const EncodableValue& r) { version = r.as<std::string>(); }});
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest
    // depends on the machine.
    EXPECT_EQ(version.rfind("macOS ", 0), 0u) << version;

    // A record made here is written by the library; one read there is handed here.
    EncodableValue user = callFromApp(loop, "dev.front.hostapi.Api2Host.toHostMessage",
                                      EncodableList{host_api::wrap(Front2NAMessage{
                                          "front_msg_type_normal", "event_get_cur_user", "{}"})});
    ASSERT_TRUE(user.is<EncodableList>());
    // A successful reply is a list whose first element is the result, hence at(0).
    ASSERT_NE(host_api::unwrap<User>(user.as<EncodableList>().at(0)), nullptr);
    EXPECT_EQ(*host_api::unwrap<User>(user.as<EncodableList>().at(0)), fullUser());

    EncodableValue sent = callFromApp(loop, "dev.front.hostapi.Api2Host.sendCommand",
                                      EncodableList{host_api::wrap(joinCommand())});
    // A method without a result answers a list holding one null, unlike the bare null expected
    // after teardown.
    EXPECT_EQ(sent, EncodableValue(EncodableList{EncodableValue()}));
    EXPECT_EQ(host->commands, std::vector<BaseCommand>{joinCommand()});

    Bytes users =
        host_api::codec().encode(callFromApp(loop, "dev.front.hostapi.Api2Host.getUsersInfoWith",
                                             EncodableList{EncodableValue(EncodableList{int32_t{12345}})}));
    Bytes expectedUsers = readFixture("user_list.bin");
    // The fixture holds the user list alone, while the reply wraps it in a list of one element.
    // The list type byte and the size 1 in front make up that wrapper.
    expectedUsers.insert(expectedUsers.begin(), {channels::standard_type::kList, 1});
    EXPECT_EQ(users, expectedUsers);

    // Encoded with the standard codec because the meeting channels carry no records.
    Bytes meeting =
        channels::StandardMessageCodec().encode(EncodableList{"mute", channels::EncodableMap{}});
    loop.second().send("dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand", meeting.data(),
                       meeting.size());
    EXPECT_EQ(host->meetingCommands, std::vector<std::string>{"mute"});
    EXPECT_FALSE(loop.first().hasHandler("dev.front.hostapi.ARSettingHostApi.pickPicture"));

    Bytes received;
    // The app's end of the channel. It must be in place before the sender is used, and it keeps
    // the raw bytes for comparison with the fixture.
    loop.second().setMessageHandler(
        "dev.front.hostapi.Api2Front.toFrontMessage",
        [&](const uint8_t* data, size_t size, channels::BinaryReply reply) {
          received.assign(data, data + size);
          // An empty reply still counts as an answer: the sender's completion has to run, as
          // replied checks.
          reply(nullptr, 0);
        });
    std::unique_ptr<Api2Front> front = exports->makeApi2Front(messenger);
    NA2FrontMessage event = networkEvent();
    bool replied = false;
    front->toFrontMessage(&event, [&](const EncodableValue&, const auto&) { replied = true; });
    Bytes expectedEvent = readFixture("na2front_message.bin");
    // Arguments travel in a list of one element too, so the fixture gets the same two bytes in
    // front.
    expectedEvent.insert(expectedEvent.begin(), {channels::standard_type::kList, 1});
    EXPECT_EQ(received, expectedEvent);
    EXPECT_TRUE(replied);

    std::unique_ptr<ZelkMeetingMainFrontApi> meetingFront =
        exports->makeZelkMeetingMainFrontApi(messenger);
    int done = 0;
    // No handler is set for this channel on the app's end and both arguments are null, yet the
    // completion must run exactly once.
    meetingFront->toFrontCommand(nullptr, nullptr, [&] { ++done; });
    EXPECT_EQ(done, 1);

    // Null implementations on the same messenger undo the setups. The AR-setting one never had a
    // host, so this also covers clearing a channel that was not in use.
    exports->api2HostSetup(&loop.first(), nullptr);
    exports->zelkMeetingMainHostApiSetup(&loop.first(), nullptr);
    exports->arSettingHostApiSetup(&loop.first(), nullptr);
    EXPECT_EQ(callFromApp(loop, "dev.front.hostapi.Api2Host.sendCommand",
                          EncodableList{host_api::wrap(joinCommand())}),
              EncodableValue());
    // Only the local pointer is left. A higher count would mean that something set up through the
    // library still held the host after teardown.
    EXPECT_EQ(host.use_count(), 1);
  }
}

}  // namespace
}  // namespace domain_module
