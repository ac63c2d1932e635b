// The howling record's host form and how an answer of the host is read.
#include "app/meeting/extras/howling_suppressing/howling_state.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

// The map leaves out isToastSuccess and onSpeakerToast, both false in the record, so its
// comparison also shows that a missing value reads as its initial one.
TEST(HowlingStateTest, TheHostFormRoundTripsAsTextAndAsAMap) {
  // Filled in the order the fields are declared: id, suppression, mute, toast, microphone toast,
  // speaker toast. Reordering the fields would silently change what these flags mean.
  HowlingState state{880001, true, true, false, true, false};
  const Json form = state.toHostMap();
  // The comparison is on text, so the order of the keys counts as well as their values.
  EXPECT_EQ(form.dump(),
            R"({"howlingConfId":880001,"howlingSuppressingSuccess":true,"isMuteSuccess":true,)"
            R"("isToastSuccess":false,"onMicToast":true,"onSpeakerToast":false,"initState":true})");
  EXPECT_EQ(HowlingState::fromHostAnswer(EncodableValue(form.dump())), state);
  const EncodableMap map{{EncodableValue("howlingConfId"), EncodableValue(int64_t{880001})},
                         {EncodableValue("howlingSuppressingSuccess"), EncodableValue(true)},
                         {EncodableValue("isMuteSuccess"), EncodableValue(true)},
                         {EncodableValue("onMicToast"), EncodableValue(true)},
                         {EncodableValue("initState"), EncodableValue(true)}};
  EXPECT_EQ(HowlingState::fromHostAnswer(EncodableValue(map)), state);
  EXPECT_TRUE(state.succeededFor(880001));
  EXPECT_FALSE(state.succeededFor(880002));
  // A fresh record holds id 0, which equals the 0 asked about; only the unset success flag makes
  // the answer no.
  EXPECT_FALSE(HowlingState{}.succeededFor(0));
}

TEST(HowlingStateTest, OnlyAMapWithInitStateTrueIsARecord) {
  // Positions matter: the loop below picks out index 6, the entry with "initState" false, so one
  // added before it must move that number.
  const std::vector<EncodableValue> none = {
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(std::string("")),
      EncodableValue(std::string("not json")),
      EncodableValue(std::string("[1,2]")),
      EncodableValue(std::string(R"({"howlingConfId":5})")),
      EncodableValue(std::string(R"({"initState":false,"howlingConfId":5})")),
      EncodableValue(std::string(R"({"initState":"true"})")),
      EncodableValue(std::string(R"({"initState":1})")),
      EncodableValue(EncodableMap{{EncodableValue("initState"), EncodableValue(int32_t{1})}}),
  };
  for (const auto& answer : none) EXPECT_FALSE(HowlingState::fromHostAnswer(answer));
  // Of these only a truth value under "initState" makes the answer readable.
  for (size_t i = 0; i < none.size(); ++i) {
    EXPECT_EQ(HowlingState::readHostAnswer(none[i]).readable, i == 6) << i;
  }
  EXPECT_TRUE(HowlingState::readHostAnswer(EncodableValue(EncodableMap{
                                               {EncodableValue("initState"), EncodableValue(false)}}))
                  .readable);

  // Values of another type read as not set.
  const auto odd = HowlingState::fromHostAnswer(EncodableValue(std::string(
      R"({"initState":true,"howlingConfId":"880001","howlingSuppressingSuccess":1,"onMicToast":true,)"
      R"("isMuteSuccess":null,"onSpeakerToast":2.5})")));
  ASSERT_TRUE(odd);
  HowlingState expected;
  expected.onMicToast = true;
  // Only onMicToast has the right type. The quoted id stays 0, and the 1, the null and the 2.5
  // each leave their flag false.
  EXPECT_EQ(*odd, expected);
  const auto real = HowlingState::fromHostAnswer(
      EncodableValue(std::string(R"({"initState":true,"howlingConfId":880001.5})")));
  ASSERT_TRUE(real);
  // The fraction is not cut down to 880001; a real number counts as another type and the id stays
  // 0.
  EXPECT_EQ(real->howlingConfId, 0);
}

}  // namespace
