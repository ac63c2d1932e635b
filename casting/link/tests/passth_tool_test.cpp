/*
 * Checks the text format of passthrough messages in both directions, and the binary touch packets.
 * The builder functions are static and are checked by parsing their JSON again or by seeing that
 * they return nothing. Parsing goes through a tool object that reports to a recorder, so a test
 * compares the names of the callbacks made and the errors that came with them. Touch packets need
 * no recorder: one static function turns bytes into records.
 */
#include "casting/link/passth_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/tests/session_fixture.h"

namespace casting {
namespace {

using V = defaults::Value;

// The error callbacks add their name to calls as well as the error to errors, so comparing calls
// alone reveals an unexpected error. The external callback leaves handler at 0.
struct Recorder : MVAnaPassthToolDelegate {
  void analysisPassthHarassInfo(int64_t st, int64_t std) override { calls.push_back("harass"); }
  void analysisPassthResponseError(const LinkError& e) override {
    calls.push_back("response");
    errors.push_back(e);
  }
  void analysisPassthReceivedDataError(const LinkError& e) override {
    calls.push_back("data");
    errors.push_back(e);
  }
  void analysisPassthInteralData(const V& d, int32_t h) override {
    calls.push_back("internal");
    value = d;
    handler = h;
  }
  void analysisPassthExternalData(const V& d, int32_t h) override {
    calls.push_back("external");
    value = d;
  }
  void analysisPassthOfficeDeviceCastStateSync(const V&) override { calls.push_back("state"); }
  void analysisPassthOfficeRemoteDeviceList(const V&) override { calls.push_back("list"); }
  void analysisPassthConnectBodyDic(const V& b) override {
    calls.push_back("connect");
    value = b;
  }
  void analysisPassthEventReverseControlBodyDic(const V&) override { calls.push_back("reverse"); }
  std::vector<std::string> calls;
  std::vector<LinkError> errors;
  V value;
  int32_t handler = 0;
};

class PassthToolTest : public ::testing::Test {
 protected:
  // Returning the recorder right after the call works because the callbacks run inside
  // analysisPassthData; the tool and its pointer to r end with this function.
  Recorder parse(const std::string& text) {
    Recorder r;
    MVAnaPassthTool tool(&r);
    tool.analysisPassthData(text);
    return r;
  }
  testing::DefaultsDirectory defaults_;
};

// Frames with the code under test, so the parsing tests depend on the builder too; the exact
// brackets are pinned by the package check in the next test.
std::string msg(const std::string& head, const std::string& body) {
  return MVAnaPassthTool::getCompletePackageWithHead(head, body);
}

TEST_F(PassthToolTest, HeadAndConnectBody) {
  auto head = MVAnaPassthTool::getPassthHeadWithManifestType(4, 2, 2, std::string("S1"));
  ASSERT_TRUE(head);
  auto h = parseJsonValue(reinterpret_cast<const uint8_t*>(head->data()), head->size());
  ASSERT_TRUE(h);
  std::vector<std::string> keys;
  for (auto& [k, v] : *h->dictEntries()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ver", "id", "manifestType", "manifestVer", "handler",
                                            "subscribe", "sessionID", "cuid"}));
  EXPECT_EQ(h->find("id")->text().size(), 32u);
  EXPECT_EQ(h->find("cuid")->text(), NXCastFoundationTool::getCU());
  // Without a session ID the key is left out, not written empty: the check passes when the search
  // finds nothing.
  EXPECT_FALSE(MVAnaPassthTool::getPassthHeadWithManifestType(4, 2, 2, std::nullopt)->find("sessionID") !=
               std::string::npos);
  EXPECT_NE(head->find('\n'), std::string::npos);  // pretty-printed

  EXPECT_FALSE(MVAnaPassthTool::getPassthConnectBodyWithManifestType(4, 2, std::string("")));
  EXPECT_FALSE(MVAnaPassthTool::getPassthConnectBodyWithManifestType(5, 2, std::string("x")));
  std::string package = msg("H", "B");
  EXPECT_EQ(package, "L[[[[[H]]]]]LL[[[[[B]]]]]L");
}

TEST_F(PassthToolTest, BodyBuildersLeaveOutWhatIsMissing) {
  // An empty string still gives a body, holding one key, while type 8 below gives none.
  auto list = MVAnaPassthTool::getPassthOfficeRemoteDeviceListWithManifestType(10, 1, std::string(""));
  ASSERT_TRUE(list);
  auto l = parseJsonValue(reinterpret_cast<const uint8_t*>(list->data()), list->size());
  EXPECT_EQ(l->size(), 1u);
  EXPECT_FALSE(MVAnaPassthTool::getPassthOfficeRemoteDeviceListWithManifestType(8, 1, std::nullopt));
  EXPECT_FALSE(MVAnaPassthTool::getPassthMivoInternalUseBodyWithManifestType(100, 1, V::dict()));
  EXPECT_FALSE(MVAnaPassthTool::getPassthThirdPartyExternalUseBodyWithManifestType(
      10000, 1, std::string(""), V(V::Dict{{"a", V(1)}})));
  V withData = V::dict();
  // JSON has no binary type, so a dictionary with raw bytes in it yields no body at all, instead
  // of one with the entry dropped.
  withData.set("raw", V::Data{1, 2});
  EXPECT_FALSE(MVAnaPassthTool::getPassthMivoInternalUseBodyWithManifestType(100, 1, withData));
  auto error = MVAnaPassthTool::getPassthErrorCodeWithManifestType(-1, 3, std::nullopt, 1);
  auto e = parseJsonValue(reinterpret_cast<const uint8_t*>(error->data()), error->size());
  EXPECT_EQ(e->find("errorCode")->intValue(), 3);
  EXPECT_FALSE(e->find("error"));
  auto aes = MVAnaPassthTool::getPassthPlayInfoBodyWithManifestType(
      1, V::dict(), 2, std::nullopt, MVPlayerAesModel{std::string("cbc"), std::nullopt, std::nullopt}, 0,
      std::nullopt);
  auto a = parseJsonValue(reinterpret_cast<const uint8_t*>(aes->data()), aes->size());
  EXPECT_EQ(a->find("aes")->size(), 1u);
  EXPECT_FALSE(a->find("header"));
}

TEST_F(PassthToolTest, ParsesByManifestType) {
  struct Case {
    std::string text;
    std::vector<std::string> calls;
    // 0 means that no error is expected; the calls list still covers those rows.
    int64_t code;
  } cases[] = {
      {msg("{\"manifestType\":3}", "{\"st\":1,\"std\":2}"), {"harass"}, 0},
      {msg("{\"manifestType\":4}", "{\"sm\":\"1,2\"}"), {"connect"}, 0},
      {msg("{\"manifestType\":9}", "{\"data\":[]}"), {"state"}, 0},
      {msg("{\"manifestType\":10}", "{\"data\":[]}"), {"list"}, 0},
      {msg("{\"manifestType\":11}", "{\"status\":0}"), {"reverse"}, 0},
      {msg("{\"manifestType\":-1}", "{\"errorCode\":2}"), {"response"}, -5018},
      {msg("{\"manifestType\":-1}", "{\"errorCode\":0}"), {"response"}, -5016},
      {msg("{\"manifestType\":-1}", "{\"errorCode\":5}"), {"response"}, -5016},
      {msg("{}", "{}"), {"data"}, -5007},
      {"L[[[[[{}]]]]]L", {"data"}, -5008},
      {msg("{}", "{}") + "L[[[[[{}]]]]]L", {"data"}, -5008},
      {msg("{\"manifestType\":3", "{}"), {"data"}, -5008},
      // A head that is no object has no type; a body that is no object, no keys.
      {msg("[1]", "{}"), {"data"}, -5007},
      {msg("{\"manifestType\":3}", "7"), {"harass"}, 0},
      {msg("{\"manifestType\":9}", "[1]"), {"state"}, 0},
      {msg("{\"manifestType\":100}", "{\"data\":\"not json\"}"), {"data"}, -5008},
      {msg("{\"manifestType\":100}", "{}"), {"data"}, -5009},
      {msg("{\"manifestType\":10000}", "{\"data\":\"{}\",\"appID\":\"other.app\"}"), {"data"}, -5010},
      {"", {}, 0},
  };
  // The codes tell the failures apart: -5008 for text that does not split into one head and one
  // body or does not decode, -5007 for a head without a type, -5009 for absent data and -5010 for
  // a foreign appID. Empty text makes no call at all.
  for (auto& c : cases) {
    auto r = parse(c.text);
    EXPECT_EQ(r.calls, c.calls) << c.text;
    if (c.code) {
      ASSERT_EQ(r.errors.size(), 1u) << c.text;
      EXPECT_EQ(r.errors[0].code, c.code) << c.text;
    }
  }
}

TEST_F(PassthToolTest, AnErrorReportCarriesTheBoxsCodeAndTextWhole) {
  // Codes 1 to 4 map to -5016 minus the code, so 3 becomes -5019; the 0 and 5 in the table above
  // fall back to -5016. An absent text is printed as (null).
  struct Case {
    std::string body;
    int64_t code;
    // The last row needs its explicit length of 42: built from the literal alone, the string would
    // end at the zero byte after 37 characters. The %s must come through as text, not act as a
    // format.
    std::string info;
  } cases[] = {
      {"{\"errorCode\":1,\"error\":\"busy\"}", -5017, "receiver response errorCode:1 error:busy "},
      {"{\"errorCode\":4}", -5020, "receiver response errorCode:4 error:(null) "},
      {"{\"errorCode\":3,\"error\":\"a\\u0000b%s\"}", -5019,
       std::string("receiver response errorCode:3 error:a\0b%s ", 42)},
  };
  for (auto& c : cases) {
    auto r = parse(msg("{\"manifestType\":-1}", c.body));
    ASSERT_EQ(r.errors.size(), 1u) << c.body;
    EXPECT_EQ(r.errors[0], passthError(c.code, c.info)) << c.body;
  }
}

TEST_F(PassthToolTest, EscapedSlashesLeaveTheHeadOnly) {
  // The data value is JSON inside a JSON string and is decoded twice: the outer pass turns it into
  // {"k":"v/w"}, the inner one into the dictionary handed to the callback.
  auto r = parse(msg("{\"manifestType\":100,\"handler\":7,\"x\":\"a\\/b\"}",
                     "{\"data\":\"{\\\"k\\\":\\\"v\\/w\\\"}\"}"));
  ASSERT_EQ(r.calls, std::vector<std::string>{"internal"});
  EXPECT_EQ(r.handler, 7);
  EXPECT_EQ(r.value.find("k")->text(), "v/w");
  // The external body is accepted because its appID equals the ID set here. The setting outlives
  // the test, so it is cleared at the end.
  NXCastFoundationTool::setBundleInfo({"com.velacord.test", "", ""});
  auto ext = parse(msg("{\"manifestType\":10000}", "{\"data\":\"{\\\"a\\\":1}\",\"appID\":\"com.velacord.test\"}"));
  EXPECT_EQ(ext.calls, std::vector<std::string>{"external"});
  NXCastFoundationTool::setBundleInfo({});
}

// The length byte is not tied to recordBytes, so a test can claim more than the packet holds: 110
// would mean ten 11-byte records, but with 22 bytes present two are read.
std::vector<uint8_t> touchPacket(int8_t type, int8_t length, size_t recordBytes) {
  std::vector<uint8_t> p = {0x7F, 0x7F, static_cast<uint8_t>(type), static_cast<uint8_t>(length)};
  for (size_t i = 0; i < recordBytes; ++i) p.push_back(0);
  return p;
}

TEST(TouchPacketTest, RecordsByType) {
  auto p = touchPacket(0, 25, 25);
  float x = 0.25f, y = 0.75f;
  // The header takes bytes 0 to 3, so the first record starts at 4: two 4-byte floats, then three
  // single bytes, 11 in all. The second record stays zero.
  std::memcpy(&p[4], &x, 4);
  std::memcpy(&p[8], &y, 4);
  p[12] = 1;   // actionType
  p[13] = 2;   // activePointerId
  p[14] = 3;   // pointerId
  auto touches = MVAnaPassthTool::analysisTouchWithCompleteData(p);
  ASSERT_TRUE(touches);
  ASSERT_EQ(touches->size(), 2u);  // 25 / 11, three bytes left over
  EXPECT_EQ((*touches)[0].x, 0.25f);
  EXPECT_EQ((*touches)[0].y, 0.75f);
  EXPECT_EQ((*touches)[0].actionType, 1);
  EXPECT_EQ((*touches)[0].activePointerId, 2);
  EXPECT_EQ((*touches)[0].pointerId, 3);

  auto zoom = touchPacket(2, 12, 12);
  float scale = 1.5f;
  // Zoom records are 12 bytes with the scale in the last four, so this packet holds one.
  std::memcpy(&zoom[12], &scale, 4);
  auto z = MVAnaPassthTool::analysisTouchWithCompleteData(zoom);
  ASSERT_EQ(z->size(), 1u);
  EXPECT_EQ((*z)[0].zoomScale, 1.5f);
  EXPECT_EQ((*z)[0].type, MVTolmTouchTypeZoom);

  // Type 1 records take 9 bytes, the event type last at offset 8, so 18 bytes make two.
  auto event = touchPacket(1, 18, 18);
  event[12] = 5;
  auto ev = MVAnaPassthTool::analysisTouchWithCompleteData(event);
  ASSERT_EQ(ev->size(), 2u);
  EXPECT_EQ((*ev)[0].eventType, 5);

  // The length byte is signed: -128 gives an empty list, as does an unknown type. A wrong marker
  // or an empty packet, below, gives no value instead.
  EXPECT_TRUE(MVAnaPassthTool::analysisTouchWithCompleteData(touchPacket(0, -128, 0))->empty());
  EXPECT_TRUE(MVAnaPassthTool::analysisTouchWithCompleteData(touchPacket(7, 20, 20))->empty());
  // A length byte that claims more records than the packet holds reads only those there.
  EXPECT_EQ(MVAnaPassthTool::analysisTouchWithCompleteData(touchPacket(0, 110, 22))->size(), 2u);
  EXPECT_FALSE(MVAnaPassthTool::analysisTouchWithCompleteData({0x7F, 0x7E, 0, 0}));
  EXPECT_FALSE(MVAnaPassthTool::analysisTouchWithCompleteData({}));
}

}  // namespace
}  // namespace casting
