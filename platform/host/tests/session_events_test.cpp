/*
 * Sends SessionEvents the messages a window would send, through a real HostApiService, and checks
 * the answers on service addresses, the card cache, users, audio devices, settings and uploads.
 * The fixture builds a host on a temporary data folder and installs the configuration events
 * before the session's own. Its ask helper posts a message and waits for the callback, so a test
 * reads an asynchronous reply as a plain value. Settings travel through process environment
 * variables, which the fixture clears before it builds the host. Expected addresses come from the
 * session's own embedded web service, not from fixed texts.
 */
#include "platform/host/session_events.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// A null result without an error is a proper answer, as setInputVolume gives, so done is what
// tells a reply from one still awaited.
struct Outcome {
  EncodableValue result;
  std::optional<HostApiError> error;
  bool done = false;
};

// Members are destroyed in reverse order: session_ goes before the api_ it was built on, api_
// before host_, and the data folder last.
class SessionEventsTest : public ::testing::Test {
 protected:
  SessionEventsTest() {
    qtApp();
    // Each host run makes its own settings unless the user gave some.
    for (const char* name :
         {"VELACORD_MODEL_PLATFORM_URL", "VELACORD_MODEL_CLIENT_ID", "VELACORD_MODEL_CLIENT_SECRET",
          "VELACORD_LOG_UPLOAD_TOKEN", "VELACORD_CARD_FILE_URL", "VELACORD_CARD_FILE_PRE_URL",
          "VELACORD_CARD_WORK_SERVICE_URL"})
      qunsetenv(name);
    // GoogleTest builds a new fixture for each test, so the data folder starts empty and no card
    // cache entry carries over from the test before.
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    // As the host's start-up does: the configuration answers first, the
    // session's own after them.
    installConfigAndReportEvents(*api_, config_);
    // Building the session fills the variables unset above; the tests on addresses and settings
    // read them back with qgetenv.
    session_ = std::make_unique<SessionEvents>(*api_);
  }

  // Absent params go out as no value at all, which is not the same as an empty text. The defaults
  // suit the normal message type and engine 1; dc_cache and the zip upload are asked with the
  // custom type.
  Outcome ask(const std::string& event, std::optional<std::string> params = std::nullopt,
              std::string type = "front_msg_type_normal", EngineId engine = 1) {
    // The callback holds its own share of the outcome, so a reply that comes after the wait has
    // given up still writes to live memory.
    auto out = std::make_shared<Outcome>();
    api_->toHostMessage(engine, Front2NAMessage{type, event, params},
                        [out](EncodableValue r, std::optional<HostApiError> e) {
                          out->result = std::move(r);
                          out->error = std::move(e);
                          out->done = true;
                        });
    // ASSERT_TRUE would not compile here, as it returns void from a method that returns an
    // Outcome. After a failed wait the test goes on with a null result and done still false.
    EXPECT_TRUE(waitUntil([&] { return out->done; })) << event;
    return *out;
  }

  QTemporaryDir data_;
  const service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<SessionEvents> session_;
};

TEST_F(SessionEventsTest, ServiceAddressesAreTheEmbeddedWebService) {
  const std::string base = session_->web().baseUrl();
  EXPECT_EQ(ask("event_get_dynamic_config_env").result, EncodableValue("online"));
  // An empty domain stands for the embedded web service, so the answer is its base address
  // followed by the path; a domain that is given, as in the next request, is kept.
  EXPECT_EQ(ask("event_get_server_url", R"({"domain":"","path":"/flow-engine/api/gc/card-search"})")
                .result,
            EncodableValue(base + "/flow-engine/api/gc/card-search"));
  EXPECT_EQ(ask("event_get_server_url", R"({"domain":"http://a.test","path":"/p"})").result,
            EncodableValue("http://a.test/p"));
  for (const char* name :
       {"VELACORD_CARD_FILE_URL", "VELACORD_CARD_FILE_PRE_URL", "VELACORD_CARD_WORK_SERVICE_URL"}) {
    EXPECT_EQ(qgetenv(name).toStdString(), base) << name;
  }
}

TEST_F(SessionEventsTest, CardCacheKeepsTextsByKey) {
  const char* type = "front_msg_type_custom";
  // A key nobody has written reads as an empty text and not as an error, so a caller can't tell it
  // from a stored empty text.
  EXPECT_EQ(ask("dc_cache", R"({"cmd":"get","type":"String","data":{"k":"a"}})", type).result,
            EncodableValue(std::string()));
  EXPECT_EQ(ask("dc_cache", R"({"cmd":"put","type":"String","data":{"k":"a","v":"d1"}})", type)
                .result,
            EncodableValue(std::string("1")));
  // The cache hands back text: the boolean false put under b is read below as the five letters
  // "false".
  EXPECT_EQ(ask("dc_cache", R"({"cmd":"put","type":"bool","data":{"k":"b","v":false}})", type)
                .result,
            EncodableValue(std::string("1")));
  EXPECT_EQ(ask("dc_cache", R"({"cmd":"get","type":"String","data":{"k":"a"}})", type).result,
            EncodableValue(std::string("d1")));
  EXPECT_EQ(ask("dc_cache", R"({"cmd":"get","type":"String","data":{"k":"b"}})", type).result,
            EncodableValue(std::string("false")));
  // An unknown command, a get without a key and a text that isn't JSON are refused with an error,
  // unlike a missing key, which is a normal answer.
  for (const char* bad :
       {R"({"cmd":"drop","data":{"k":"a"}})", R"({"cmd":"get","data":{}})", "not json"}) {
    EXPECT_TRUE(ask("dc_cache", bad, type).error) << bad;
  }
  // 70 * 1024 is 71680 characters. The put names no type, which the next test shows to be
  // accepted, so it is the size that gets it refused.
  const std::string big(70 * 1024, 'x');
  const std::string tooBig = R"({"cmd":"put","data":{"k":"c","v":")" + big + "\"}}";
  EXPECT_TRUE(ask("dc_cache", tooBig, type).error);
}

TEST_F(SessionEventsTest, AFullCardCacheMakesRoomWithTheKeyWrittenLongestAgo) {
  const char* type = "front_msg_type_custom";
  // Keys and values are pasted into the JSON as they are, so they must hold no quotes or
  // backslashes.
  auto put = [&](const std::string& k, const std::string& v) {
    return ask("dc_cache", R"({"cmd":"put","data":{"k":")" + k + R"(","v":")" + v + "\"}}", type);
  };
  auto get = [&](const std::string& k) {
    return ask("dc_cache", R"({"cmd":"get","data":{"k":")" + k + "\"}}", type).result;
  };
  // These 1024 keys fill the cache. The loop stops at the first failure, because the checks below
  // count on k0 to k1023 being in place.
  for (int i = 0; i < 1024; ++i) ASSERT_FALSE(put("k" + std::to_string(i), "v").error) << i;
  // Writing k0 again makes it the newest, so k1 is the one to go.
  ASSERT_FALSE(put("k0", "again").error);
  // The write to a full cache must succeed and answer "1" like an ordinary one; the caller isn't
  // told that an older entry went.
  const auto late = put("late", "draft");
  EXPECT_FALSE(late.error);
  EXPECT_EQ(late.result, EncodableValue(std::string("1")));
  EXPECT_EQ(get("late"), EncodableValue(std::string("draft")));
  EXPECT_EQ(get("k0"), EncodableValue(std::string("again")));
  // k1 was the oldest once k0 had been written again, and it now reads like a key that was never
  // put. k2, the next oldest, is still there, so one entry made room and no more.
  EXPECT_EQ(get("k1"), EncodableValue(std::string()));
  EXPECT_EQ(get("k2"), EncodableValue(std::string("v")));
  EXPECT_EQ(get("k1023"), EncodableValue(std::string("v")));
}

// A table test: an event, its params and a check on the answer. The checks are functions because
// some answers hold parts that can't be known beforehand, so just their type, size or one member
// is looked at.
TEST_F(SessionEventsTest, AnswersTheSessionRequestsWithValidValues) {
  struct Case {
    std::string event;
    std::optional<std::string> params;
    std::function<bool(const EncodableValue&)> valid;
  };
  // The lambda returned copies its text, since the temporary string passed in is gone by the time
  // the check runs.
  auto isText = [](const std::string& t) {
    return [t](const EncodableValue& v) { return v == EncodableValue(t); };
  };
  // The checks take auto&, which makes the type of v dependent, so is and as need the template
  // keyword. In the row for event_get_user_infos three ids give two users, because "x" is no
  // number.
  const Case cases[] = {
      {"event_is_use_http_proxy", "http://x.test/", [](auto& v) { return v == EncodableValue(false); }},
      {"event_get_http_head", "http://x.test/",
       [](auto& v) { return v.template is<EncodableMap>() && v.template as<EncodableMap>().contains(EncodableValue("QELOGID")); }},
      {"front_call_native_qecore_dynaConfig", R"({"qecoreKey":"k","type":"configInt64"})",
       [](auto& v) { return v == EncodableValue(int64_t{0}); }},
      {"front_call_native_qecore_dynaConfig", R"({"qecoreKey":"k","type":"configString"})", isText("")},
      {"front_call_native_ABTest", R"({"featureKey":"k"})", isText("")},
      {"event_get_jssdk_version", std::nullopt, isText("3")},
      {"network_reachability_status", std::nullopt, [](auto& v) { return v == EncodableValue(int64_t{1}); }},
      {"fetch_dns_service_hosts", R"({"bizType":4})",
       [](auto& v) { return v.template is<std::string>() && v.template as<std::string>().find("\"bizType\":4") != std::string::npos; }},
      {"event_get_cur_user", std::nullopt,
       [](auto& v) { auto* u = host_api::unwrap<User>(v); return u && u->imid == 10001 && u->head; }},
      {"event_get_user_infos", R"(["7","x","8"])",
       [](auto& v) { return v.template is<EncodableList>() && v.template as<EncodableList>().size() == 2; }},
      {"event_get_phone_contact_infos", R"(["123"])",
       [](auto& v) { return v.template is<EncodableList>() && v.template as<EncodableList>().size() == 1; }},
      {"event_show_native_dialog", R"({"title":"t"})", [](auto& v) { return v == EncodableValue(int64_t{0}); }},
      {"permission_manager_event", R"({"actionIndex":3})", [](auto& v) { return v == EncodableValue(true); }},
      {"event_feedback_system_info", "{}",
       [](auto& v) { return v.template is<std::string>() && v.template as<std::string>().find("network_info") != std::string::npos; }},
      {"getAllAudioInputList", std::nullopt,
       [](auto& v) { return v.template is<EncodableList>() && !v.template as<EncodableList>().empty(); }},
      {"setInputVolume", R"({"volume":0.5})", [](auto& v) { return v.isNull(); }},
  };
  // A failed row doesn't end the loop, and the event name in the message tells which one it was.
  for (const auto& c : cases) {
    const Outcome out = ask(c.event, c.params);
    EXPECT_FALSE(out.error) << c.event << " " << (out.error ? out.error->code : "");
    EXPECT_TRUE(c.valid(out.result)) << c.event;
  }
  // Kind 12 is refused with an error, whereas kind 4 in the table above gets its hosts.
  EXPECT_TRUE(ask("fetch_dns_service_hosts", R"({"bizType":12})").error);
}

// The users looked up take the names the host was given for the asking
// window, and a picture of their own that the embedded web service serves;
// the others keep the stand-in's, a colleague by number in the window's
// language, and ids that are not decimal texts find nobody.
TEST_F(SessionEventsTest, UserLookupsAnswerWithTheGivenNamesAndPictures) {
  // Engine 1 is an English window, the others Chinese.
  session_->setWindowLanguages(
      [](EngineId engine) { return std::string(engine == 1 ? "en" : "zh"); });
  session_->setUserNames([](EngineId engine, int64_t uid) {
    if (uid == 10002) return std::string(engine == 1 ? "Xiaoming Wang" : "王小明");
    if (uid == 10006) return std::string("Anna Schmidt");
    return std::string();
  });
  // Holds copies, because the User pointers read below point into a reply that goes away when
  // lookUp returns.
  struct Looked {
    int64_t uid;
    std::string name;
    std::string head;
  };
  // The request holds five ids and brings three users: 10002, 10003 and the text "10006". The bare
  // number 10006 and "x" find nobody, and the order of the request is kept.
  auto lookUp = [&](EngineId engine) {
    auto out = std::make_shared<Outcome>();
    api_->toHostMessage(engine,
                        Front2NAMessage{"front_msg_type_normal", "event_get_user_infos",
                                        R"(["10002","10003",10006,"x","10006"])"},
                        [out](EncodableValue r, std::optional<HostApiError> e) {
                          out->result = std::move(r);
                          out->error = std::move(e);
                          out->done = true;
                        });
    EXPECT_TRUE(waitUntil([&] { return out->done; }));
    std::vector<Looked> users;
    EXPECT_FALSE(out->error);
    // A reply of another kind gives an empty list, which the size checks after both lookups then
    // report.
    if (!out->result.is<EncodableList>()) return users;
    for (const auto& item : out->result.as<EncodableList>()) {
      const User* user = host_api::unwrap<User>(item);
      if (!user) continue;
      users.push_back({user->imid.value_or(0), user->displayName.value_or(""),
                       user->head.value_or("")});
    }
    return users;
  };
  const std::vector<Looked> english = lookUp(1);
  const std::vector<Looked> chinese = lookUp(2);
  // These must stop the test, since the table below refers to elements 0 to 2 of both lists.
  ASSERT_EQ(english.size(), 3u);
  ASSERT_EQ(chinese.size(), 3u);
  const struct {
    const Looked& user;
    int64_t uid;
    const char* name;
  } cases[] = {{english[0], 10002, "Xiaoming Wang"}, {english[1], 10003, "Colleague 10003"},
               {english[2], 10006, "Anna Schmidt"},  {chinese[0], 10002, "王小明"},
               {chinese[1], 10003, "同事 10003"},    {chinese[2], 10006, "Anna Schmidt"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.user.uid, c.uid);
    EXPECT_EQ(c.user.name, c.name);
  }
  // A person has one picture, whichever window asks; two people differ.
  const std::string base = session_->web().baseUrl();
  // rfind with position 0 looks at the start of the text alone, so the result 0 means that the
  // address begins with the base. For 10003 it is npos: that picture isn't served from there.
  EXPECT_EQ(english[0].head.rfind(base, 0), 0u) << english[0].head;
  EXPECT_EQ(english[0].head, chinese[0].head);
  EXPECT_NE(english[0].head, english[2].head);
  EXPECT_EQ(english[1].head.rfind(base, 0), std::string::npos) << english[1].head;
  QNetworkAccessManager network;
  // Fetches the picture as a window would. The format is given as PNG, so data of another format
  // leaves the image null.
  auto picture = [&](const std::string& url) {
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QString::fromStdString(url))));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); })) << url;
    QImage image;
    image.loadFromData(reply->readAll(), "PNG");
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png") << url;
    reply->deleteLater();
    return image;
  };
  const QImage wang = picture(english[0].head);
  const QImage anna = picture(english[2].head);
  ASSERT_FALSE(wang.isNull());
  ASSERT_FALSE(anna.isNull());
  // Equal sizes rule out that the two images differ merely in their dimensions; it is the pixels
  // that must differ.
  EXPECT_EQ(wang.size(), anna.size());
  EXPECT_NE(wang, anna);
}

// The built-in audio devices are named in the asking window's language, in
// the lists and as the devices in use alike; Chinese until a language is given.
TEST_F(SessionEventsTest, AudioDevicesAreNamedInTheWindowsLanguage) {
  // The list events answer with a list, of which the first device is taken, the others with the
  // device itself. The name stands under "name" or "deviceName"; "?" is returned when neither
  // holds a text, so the comparison fails readably.
  auto nameAsked = [&](EngineId engine, const std::string& event) {
    const Outcome out = ask(event, std::nullopt, "front_msg_type_normal", engine);
    EXPECT_FALSE(out.error) << event;
    const EncodableValue* device = &out.result;
    if (device->is<EncodableList>() && !device->as<EncodableList>().empty())
      device = &device->as<EncodableList>().front();
    if (!device->is<EncodableMap>()) return std::string("?");
    const EncodableMap& map = device->as<EncodableMap>();
    for (const char* key : {"name", "deviceName"})
      if (const EncodableValue* name = map.find(EncodableValue(key));
          name && name->is<std::string>())
        return name->as<std::string>();
    return std::string("?");
  };
  const struct {
    const char* event;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"getAllAudioInputList", "Built-in Microphone", "内置麦克风"},
      {"getInputAudioDeviceInfo", "Built-in Microphone", "内置麦克风"},
      {"getAllAudioOutputList", "Built-in Speaker", "内置扬声器"},
      {"getOutputAudioDeviceInfo", "Built-in Speaker", "内置扬声器"},
  };
  // No language has been set yet, so engine 1 gets the Chinese names too, though it is the English
  // window further down.
  for (const auto& c : cases) EXPECT_EQ(nameAsked(1, c.event), c.chinese) << c.event;
  // Engine 1 is an English window, the others Chinese.
  session_->setWindowLanguages([](EngineId engine) { return std::string(engine == 1 ? "en" : "zh"); });
  // The same events are asked again on the same session, so names must be chosen at the time of
  // asking and not kept from the first answer.
  for (const auto& c : cases) {
    EXPECT_EQ(nameAsked(1, c.event), c.english) << c.event;
    EXPECT_EQ(nameAsked(2, c.event), c.chinese) << c.event;
  }
}

// A kind given its own service (the boards' message bus) is named with its
// host and port; the other kinds keep the embedded web service's.
TEST_F(SessionEventsTest, AKindWithAServiceOfItsOwnNamesThatService) {
  session_->setServiceHost(2, "127.0.0.1", 4433);
  const Outcome bus = ask("fetch_dns_service_hosts", R"({"bizType":2})");
  ASSERT_FALSE(bus.error);
  // A list of ports for each host.
  EXPECT_EQ(bus.result,
            EncodableValue(std::string(R"({"bizType":2,"hosts":["127.0.0.1"],"ports":[["4433"]]})")));
  const Outcome web = ask("fetch_dns_service_hosts", R"({"bizType":4})");
  ASSERT_FALSE(web.error);
  ASSERT_TRUE(web.result.is<std::string>());
  EXPECT_EQ(web.result.as<std::string>().find("4433"), std::string::npos);
  // The embedded service's answer has the same nested port list as the bus above, so a reader
  // needs no second form.
  EXPECT_NE(web.result.as<std::string>().find(R"("ports":[[")"), std::string::npos)
      << web.result.as<std::string>();
}

TEST_F(SessionEventsTest, GivesEnginesThisRunsSettings) {
  EXPECT_EQ(qgetenv("VELACORD_MODEL_PLATFORM_URL").toStdString(), session_->web().baseUrl());
  // The fixture had unset these variables, so the lengths are those of values that the session
  // made for this run.
  EXPECT_EQ(qgetenv("VELACORD_LOG_UPLOAD_TOKEN").size(), 20);
  EXPECT_EQ(qgetenv("VELACORD_MODEL_CLIENT_ID").size(), 24);
  EXPECT_EQ(qgetenv("VELACORD_MODEL_CLIENT_SECRET").size(), 32);
  // A value already in the environment wins over a made one: the second session must leave it
  // alone and use it as its own token. The next fixture unsets it again.
  qputenv("VELACORD_LOG_UPLOAD_TOKEN", "given_by_the_user");
  SessionEvents second(*api_);
  EXPECT_EQ(qgetenv("VELACORD_LOG_UPLOAD_TOKEN"), "given_by_the_user");
  EXPECT_EQ(second.web().uploadToken(), "given_by_the_user");
}

TEST_F(SessionEventsTest, UploadsSignedArchivesFromTheTemporaryFolder) {
  // open() creates the file and fixes its name, so it must come before fileName() is read. The
  // file lies directly in the temporary folder.
  QTemporaryFile zip(QDir::tempPath() + QStringLiteral("/upload-XXXXXX.zip"));
  ASSERT_TRUE(zip.open());
  // 4 + 18 = 22 bytes, the size expected of both uploads at the end.
  zip.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  // The copies and the host read the file by its path while it is still open here, so the bytes
  // must have left the buffer first.
  zip.flush();
  // This host's own token, whatever the environment held before.
  const std::string token = session_->web().uploadToken();
  // The answer has three states: true for an upload taken, false for a wrong signature, and null
  // for a path that is refused with an error.
  struct Case {
    std::string path;
    std::string signatureToken;
    std::optional<bool> answer;  // null: refused with an error
  };
  const std::string outside = data_.filePath(QStringLiteral("x.zip")).toStdString();
  // Opening for writing creates the file, so the refusal of this path is about its place and not
  // about a missing file.
  QFile(QString::fromStdString(outside)).open(QIODevice::WriteOnly);
  // As the app makes them: in an upload folder of its own.
  QTemporaryDir own(QDir::tempPath() + QStringLiteral("/velacord-upload-XXXXXX"));
  QTemporaryDir other(QDir::tempPath() + QStringLiteral("/other-XXXXXX"));
  ASSERT_TRUE(own.isValid() && other.isValid());
  ASSERT_TRUE(QDir(own.path()).mkdir(QStringLiteral("deeper")));
  for (const QString& path : {own.filePath("9001.zip"), own.filePath("deeper/9001.zip"),
                              other.filePath("9001.zip")}) {
    ASSERT_TRUE(QFile::copy(zip.fileName(), path));
  }
  // A file passes directly in the temporary folder or directly in a velacord-upload- folder there.
  // One level deeper, in a folder with another prefix, in the data folder or missing, it is an
  // error even with the right token.
  const Case cases[] = {{zip.fileName().toStdString(), token, true},
                        {own.filePath("9001.zip").toStdString(), token, true},
                        {own.filePath("deeper/9001.zip").toStdString(), token, std::nullopt},
                        {other.filePath("9001.zip").toStdString(), token, std::nullopt},
                        {zip.fileName().toStdString(), "wrong_token_here_xx", false},
                        {outside, token, std::nullopt},
                        {QDir::tempPath().toStdString() + "/missing.zip", token, std::nullopt}};
  for (const auto& c : cases) {
    const std::string nonce = "0123456789abcdef";
    // The signature covers the timestamp as text, while the message carries it as a number; both
    // must have the same digits, or a right token would fail too.
    const std::string signature = service::EmbeddedWebService::uploadSignature(c.signatureToken, nonce, "1767225600");
    const std::string params = R"({"nonce":")" + nonce + R"(","uid":42,"signature":")" + signature +
                               R"(","timestamp":1767225600,"zipFilePath":")" + c.path + R"("})";
    const Outcome out = ask("upload_zip_files_voip", params, "front_msg_type_custom");
    if (c.answer) {
      EXPECT_FALSE(out.error) << c.path;
      EXPECT_EQ(out.result, EncodableValue(*c.answer)) << c.signatureToken;
    } else {
      EXPECT_TRUE(out.error) << c.path;
    }
  }
  // Two of the seven cases are answered with true, and just those two left an upload of 22 bytes.
  // The wrongly signed one recorded nothing.
  EXPECT_EQ(session_->web().uploads(), (std::vector<size_t>{22, 22}));
}

}  // namespace
}  // namespace devhost
