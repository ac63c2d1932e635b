/*
 * Checks the commands sent over TCP and the small parsers for what comes back.
 * BaseWrapperCommand::create constructs a command and stores what createCommandBody returns; from
 * then on toRecord gives the form that is sent and toString the form for logs. The rest covers
 * which retry tags count, how texts become numbers and flags, when a body is an XML document, and
 * which DNS data is accepted. A recurring distinction is between absent input, which yields a
 * default or nothing, and malformed input, which often throws.
 */
#include "app/services/base_wrapper_command.h"

#include <gtest/gtest.h>

#include "app/services/base_wrapper_response.h"
#include "app/services/convert_utils.h"
#include "app/services/dns_server_data.h"
#include "app/services/tcp_retry_manager.h"

namespace {

// Writes b before a, so sorted attributes would show up in the expected text, and gives a
// characters that XML must escape. Commands are made through create because a base constructor
// cannot call this override.
class BodyCommand : public BaseWrapperCommand {
 public:
  BodyCommand() : BaseWrapperCommand("invite", "multimedia", "9.8") {}
  std::optional<std::string> createCommandBody() override {
    ++built;
    xmlBuilder.element("invite", [&] {
      xmlBuilder.attribute("b", "2");
      xmlBuilder.attribute("a", "1 & <x>");
      xmlBuilder.element("member", [&] { xmlBuilder.attribute("id", "7"); });
      xmlBuilder.element("note", [&] { xmlBuilder.text("hi"); });
      xmlBuilder.element("empty");
    });
    return xmlBuilder.buildDocument();
  }
  int built = 0;
};

// Nothing is written to the builder, so buildDocument gives no body at all, which is not the same
// as an empty text.
class NoBody : public BaseWrapperCommand {
 public:
  NoBody() : BaseWrapperCommand("ping", "device:event", "1") {}
  std::optional<std::string> createCommandBody() override { return xmlBuilder.buildDocument(); }
};

TEST(BaseWrapperCommandTest, BodyIsBuiltOnceAsCompactXmlInWrittenOrder) {
  auto command = BaseWrapperCommand::create<BodyCommand>();
  // Counts the builds: create has already built the body once, and reading commandBody does not
  // build it again.
  EXPECT_EQ(command->built, 1);
  EXPECT_EQ(
      command->commandBody,
      "<invite b=\"2\" a=\"1 &amp; &lt;x&gt;\"><member id=\"7\"/><note>hi</note><empty/></invite>");
  EXPECT_EQ(BaseWrapperCommand::create<NoBody>()->commandBody, std::nullopt);
}

TEST(BaseWrapperCommandTest, HeadsTextsAndRecord) {
  auto command = BaseWrapperCommand::create<NoBody>();
  EXPECT_EQ(command->toString(),
            "BaseWrapperCommand{seq: null, command: ping, commandHead: {}, superCommand: "
            "device:event, version: 1, delayInMillis: 0.0, timeoutInMillis: 5000.0, "
            "commandBody: null}");
  command->addCommandHead("cid", "1");
  command->addCommandHead("uid", "2");
  // Adding a head a second time replaces its value but keeps its place, so cid: 3 still comes
  // before uid: 2.
  command->addCommandHead("cid", "3");
  command->seq = 12;
  command->delayInMillis = 0.5;
  EXPECT_EQ(command->toString(),
            "BaseWrapperCommand{seq: 12, command: ping, commandHead: {cid: 3, uid: 2}, "
            "superCommand: device:event, version: 1, delayInMillis: 0.5, timeoutInMillis: "
            "5000.0, commandBody: null}");
  // The short log form leaves out the heads and the body.
  EXPECT_EQ(command->toNetLog(),
            "{BaseWrapperCommand superCommand: {device:event} command: ping }");
  // The key is the super command and the command joined by a colon. The super command may contain
  // a colon itself, so the key cannot be split back at the first one.
  EXPECT_EQ(command->key(), "device:event:ping");
  const BaseCommand record = command->toRecord();
  EXPECT_EQ(record.seq, 12);
  EXPECT_EQ(record.commandHead, (HeadMap{{"cid", "3"}, {"uid", "2"}}));
  // Commands are logged with their text: a credential head is masked there
  // and travels unchanged.
  command->addCommandHead("auth_token", "tok-1");
  EXPECT_NE(command->toString().find("commandHead: {cid: 3, uid: 2, auth_token: ***}"),
            std::string::npos);
  EXPECT_EQ(*command->toRecord().commandHead->find("auth_token"), "tok-1");
}

TEST(RetryTagTest, OnlyTheFourFamiliesRetry) {
  for (const char* tag :
       {"getGroupMembers", "GetBookingMembers", "getNormalMembers", "updateOfflineMember"}) {
    EXPECT_TRUE(RetryTag::isValidRetryTag(tag)) << tag;
  }
  EXPECT_FALSE(RetryTag::isValidRetryTag("status_background_change_retry"));
  // The match is case-sensitive; "getGroupMembers" is accepted above.
  EXPECT_FALSE(RetryTag::isValidRetryTag("getgroupmembers"));
  auto command = BaseWrapperCommand::create<NoBody>();
  // No retry info means no retries, so callers need not test for it first.
  EXPECT_EQ(TCPRetryManager::parseRetryCount(*command), 0);
  command->timeoutRetryInfo = std::make_shared<CommonRetryInfo>(
      CommonRetryInfo{"c", "GetBookingMembers", 3, 0, 3, std::nullopt});
  EXPECT_EQ(TCPRetryManager::parseRetryCount(*command), 3);
  // Only the tag changes and the counts stay as they were, yet the result drops from 3 to 0: the
  // tag decides before the count is looked at.
  command->timeoutRetryInfo->retryTag = "other";
  EXPECT_EQ(TCPRetryManager::parseRetryCount(*command), 0);
}

TEST(BaseWrapperResponseTest, SmallParsers) {
  EXPECT_EQ(BaseWrapperResponse::stringToInt(std::nullopt), 0);
  EXPECT_EQ(BaseWrapperResponse::stringToInt(""), 0);
  EXPECT_EQ(BaseWrapperResponse::stringToInt("17"), 17);
  // The default stands in for an empty text only. A real "0" wins over a default of true, as the
  // later check shows.
  EXPECT_EQ(BaseWrapperResponse::stringToBool("", true), true);
  EXPECT_EQ(BaseWrapperResponse::stringToBool(std::nullopt), false);
  EXPECT_EQ(BaseWrapperResponse::stringToBool("1"), true);
  EXPECT_EQ(BaseWrapperResponse::stringToBool("0", true), false);
  EXPECT_TRUE(BaseWrapperNotifyResponse::stringToBool("1"));
  EXPECT_FALSE(BaseWrapperNotifyResponse::stringToBool("0"));
  EXPECT_FALSE(BaseWrapperNotifyResponse::stringToBool(""));
  EXPECT_EQ(BaseWrapperNotifyResponse::stringToInt("", 5), 5);
  // Text that is no number throws even though an empty one gives the default.
  EXPECT_THROW(BaseWrapperNotifyResponse::stringToInt("x"), FormatError);

  BaseWrapperNotifyResponse notify(
      BaseResponse{.responseHead = HeadMap{{"cid", "42"}, {"bad", "z"}}, .commandBody = ""});
  // The same rule holds for heads: a missing head gives the default, and one that is present but
  // unreadable throws.
  EXPECT_EQ(notify.getHeadIntValue("cid"), 42);
  EXPECT_EQ(notify.getHeadIntValue("missing", 3), 3);
  EXPECT_THROW(notify.getHeadIntValue("bad"), FormatError);
  // An empty body is no document at all.
  EXPECT_FALSE(notify.parse().has_value());
  EXPECT_FALSE(BaseWrapperNotifyResponse::parseContent("").has_value());
  const auto document = BaseWrapperNotifyResponse::parseContent("<a x=\"1\"><b/></a>");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->documentElement().attribute("x").toStdString(), "1");
  // Mismatched tags throw, while an empty body above is just "no document", so callers have two
  // cases to handle.
  EXPECT_THROW(BaseWrapperNotifyResponse::parseContent("<a><b></a>"), XmlParseError);
}

TEST(DNSServerDataTest, FromJson) {
  EXPECT_FALSE(DNSServerData::fromJson(std::nullopt));
  EXPECT_FALSE(DNSServerData::fromJson("[1]"));
  EXPECT_FALSE(DNSServerData::fromJson(R"({"bizType":"3","hosts":["h"],"ports":[["1"]]})"));
  EXPECT_FALSE(DNSServerData::fromJson(R"({"bizType":3,"hosts":[],"ports":[["1"]]})"));
  EXPECT_FALSE(DNSServerData::fromJson(R"({"bizType":3,"hosts":["h"],"ports":[]})"));
  // A text where the ports list belongs throws, whereas an empty list or a bizType of the wrong
  // type gives a null result.
  EXPECT_ANY_THROW(DNSServerData::fromJson(R"({"bizType":3,"hosts":["h"],"ports":"80"})"));
  const auto unknown = DNSServerData::fromJson(R"({"bizType":12,"hosts":["h"],"ports":[["1"]]})");
  ASSERT_TRUE(unknown);
  // A number without a type of its own is accepted as unknown, and toJson then leaves bizType out
  // altogether.
  EXPECT_EQ(unknown->bizType, DNSBizType::unknown);
  EXPECT_EQ(unknown->toJson().dump(), R"({"hosts":["h"],"ports":[["1"]]})");
}

}  // namespace
