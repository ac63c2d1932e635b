#include "plugins/domain_module/record_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "app/services/host_api/tests/host_api_fixtures.h"
#include "platform/channels/standard_codec.h"

namespace domain_module {
namespace {

using channels::DecodeError;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using namespace host_api::testing;

TEST(RecordListTest, BuildersTakeTheFieldsInListOrder) {
  EXPECT_EQ(makeWithSeq(7, "join", HeadMap{{"k", "v"}, {"a", "b"}}, "multimedia", "9.8", 0.0,
                        5000.0, "<x/>"),
            joinCommand());
  EXPECT_EQ(makeWithResponseHead(HeadMap{{"ret", "0"}}, "multimedia", "join", "<r/>", "R", "9.8", 7,
                                 "xml", 200, 4, 5000000000),
            joinResponse());
  EXPECT_EQ(makeWithMsgType("front_msg_type_normal", "event_get_command_seq", std::nullopt),
            seqRequest());
  EXPECT_EQ(makeWithEvent("on_network_changed", "{\"type\":1}"), networkEvent());
  EXPECT_EQ(makeWithAccount("zhang.san", 12345, "Zhang San", "http://a/h.png", "san", std::nullopt,
                            "\xe5\xbc\xa0\xe4\xb8\x89", "z@corp", "138", 9, true, false, true,
                            std::nullopt, 2, false, "Zhang San", "r1", "u1"),
            fullUser());
}

TEST(RecordListTest, ListsHoldOneElementPerFieldInOrder) {
  EXPECT_EQ(toList(joinCommand()),
            (EncodableList{int32_t{7}, "join", EncodableMap{{"k", "v"}, {"a", "b"}}, "multimedia",
                           "9.8", 0.0, 5000.0, "<x/>"}));
  EXPECT_EQ(toList(joinResponse()),
            (EncodableList{EncodableMap{{"ret", "0"}}, "multimedia", "join", "<r/>", "R", "9.8",
                           int32_t{7}, "xml", int32_t{200}, int32_t{4}, int64_t{5000000000}}));
  EXPECT_EQ(toList(seqRequest()),
            (EncodableList{"front_msg_type_normal", "event_get_command_seq", EncodableValue()}));
  EXPECT_EQ(toList(networkEvent()), (EncodableList{"on_network_changed", "{\"type\":1}"}));
  EncodableList user = toList(fullUser());
  ASSERT_EQ(user.size(), 19u);
  EXPECT_EQ(user[1], EncodableValue(int32_t{12345}));
  EXPECT_EQ(user[5], EncodableValue());
  EXPECT_EQ(user[10], EncodableValue(true));
  EXPECT_EQ(user[13], EncodableValue());
  EXPECT_EQ(user[18], EncodableValue("u1"));
  EXPECT_EQ(toList(User()), EncodableList(19));
  EXPECT_EQ(toList(BaseCommand()), EncodableList(8));
}

TEST(RecordListTest, FromListReadsBackWhatToListGives) {
  EXPECT_EQ(fromList<BaseCommand>(toList(joinCommand())), joinCommand());
  EXPECT_EQ(fromList<BaseResponse>(toList(joinResponse())), joinResponse());
  EXPECT_EQ(fromList<Front2NAMessage>(toList(seqRequest())), seqRequest());
  EXPECT_EQ(fromList<NA2FrontMessage>(toList(networkEvent())), networkEvent());
  EXPECT_EQ(fromList<User>(toList(fullUser())), fullUser());
  EXPECT_EQ(fromList<User>(EncodableList(19)), User());
}

TEST(RecordListTest, ShortLongAndNullElements) {
  // Extra elements are ignored, even ones no codec could carry.
  EXPECT_EQ(fromList<NA2FrontMessage>(
                EncodableList{"e", "p", int32_t{3}, channels::CustomEncodableValue(1.5f)}),
            makeWithEvent("e", "p"));
  // Missing elements leave their fields unset.
  EXPECT_EQ(fromList<Front2NAMessage>(EncodableList{"t"}),
            makeWithMsgType("t", std::nullopt, std::nullopt));
  EXPECT_EQ(fromList<BaseCommand>(EncodableList{}), BaseCommand());
  // A null element is an unset field, not an empty text or a zero.
  BaseCommand command = fromList<BaseCommand>(
      EncodableList{EncodableValue(), EncodableValue(), EncodableValue(), "s"});
  EXPECT_EQ(command.seq, std::nullopt);
  EXPECT_EQ(command.command, std::nullopt);
  EXPECT_EQ(command.superCommand, std::optional<std::string>("s"));
  // Both integer widths read as the integer field.
  EXPECT_EQ(fromList<BaseCommand>(EncodableList{int64_t{5}}).seq, std::optional<int64_t>(5));
}

TEST(RecordListTest, WrongKindsAreRejected) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"integer where a float is declared",
       [] {
         fromList<BaseCommand>(EncodableList{EncodableValue(), EncodableValue(), EncodableValue(),
                                             EncodableValue(), EncodableValue(), int32_t{0}});
       }},
      {"seq as text", [] { fromList<BaseCommand>(EncodableList{"1"}); }},
      {"heads with a number",
       [] {
         fromList<BaseResponse>(EncodableList{EncodableMap{{"k", 1}}});
       }},
      {"heads as a list", [] { fromList<BaseResponse>(EncodableList{EncodableValue(EncodableList{})}); }},
      {"flag as integer",
       [] {
         EncodableList l(19);
         l[10] = int32_t{1};
         fromList<User>(l);
       }},
      {"record in a text field",
       [] { fromList<NA2FrontMessage>(EncodableList{host_api::wrap(networkEvent())}); }},
      {"value of no known kind",
       [] { fromList<NA2FrontMessage>(EncodableList{channels::CustomEncodableValue(1)}); }},
      {"nullable of a text", [] { nullableFromList<User>(EncodableValue("x")); }},
  };
  for (const auto& [name, run] : cases) EXPECT_THROW(run(), DecodeError) << name;
}

TEST(RecordListTest, NullableFromList) {
  EXPECT_EQ(nullableFromList<User>(EncodableValue()), std::nullopt);
  EXPECT_EQ(nullableFromList<NA2FrontMessage>(EncodableValue(toList(networkEvent()))),
            std::optional<NA2FrontMessage>(networkEvent()));
}

TEST(RecordListTest, GetNullableObjectAtIndex) {
  const EncodableList list{"a", EncodableValue(), int32_t{0}};
  ASSERT_NE(GetNullableObjectAtIndex(list, 0), nullptr);
  EXPECT_EQ(*GetNullableObjectAtIndex(list, 0), EncodableValue("a"));
  EXPECT_EQ(GetNullableObjectAtIndex(list, 1), nullptr);
  ASSERT_NE(GetNullableObjectAtIndex(list, 2), nullptr);
  EXPECT_EQ(*GetNullableObjectAtIndex(list, 2), EncodableValue(int32_t{0}));
  EXPECT_EQ(GetNullableObjectAtIndex(list, 3), nullptr);
}

}  // namespace
}  // namespace domain_module
