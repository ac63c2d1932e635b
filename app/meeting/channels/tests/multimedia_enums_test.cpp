/*
 * Checks how the channel's enumerations are read from wire text and written back to it. The
 * reading side goes through a table helper that parses optional texts and compares each result
 * with the expected member, with absent, empty, misspelt and out-of-range texts falling to the
 * default of that enumeration. The writing side pins the exact texts and numbers sent, then feeds
 * written texts back into the parser. Two enumerations with their own parse functions, for live
 * applications and key acknowledgements, are tested apart because they treat absent or unlisted
 * input differently.
 */
#include "app/meeting/channels/multimedia_enums.h"

#include <gtest/gtest.h>

namespace {

using Text = std::optional<std::string>;

// One row of a parse table. An empty optional stands for a value that is absent, which is kept
// apart from the empty string because a parser may treat the two differently.
template <class E>
struct ParseCase {
  Text text;
  E expected;
};

// Callers name E explicitly, since it cannot be deduced from a braced list.
template <class E>
void expectParses(const std::vector<ParseCase<E>>& cases) {
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, so the message
    // has to tell which row failed.
    EXPECT_EQ(parseValue<E>(c.text), c.expected)
        << EnumTraits<E>::typeName << " '" << c.text.value_or("<absent>") << "'";
  }
}

TEST(MultimediaEnumsTest, TextEnumerationsParseTheirWireTextsAndFallToTheirDefault) {
  // Matching is case-sensitive: "mute" is read, while "Mute" falls to unknown.
  expectParses<MultimediaManageAction>({{std::nullopt, MultimediaManageAction::unknown},
                                        {"", MultimediaManageAction::unknown},
                                        {"unknown", MultimediaManageAction::unknown},
                                        {"Mute", MultimediaManageAction::unknown},
                                        {"mute", MultimediaManageAction::mute},
                                        {"remove_guest", MultimediaManageAction::remove_guest}});
  // Two wire texts lead to ask_aigc, so reading ask_sub_aigc and writing it back gives ask_aigc.
  // The leading space in " share_screen" shows that texts are not trimmed before they are matched.
  expectParses<MultimediaStatusSelfAction>(
      {{"ask_sub_aigc", MultimediaStatusSelfAction::ask_aigc},
       {"ask_aigc", MultimediaStatusSelfAction::ask_aigc},
       {"background_change", MultimediaStatusSelfAction::background_change},
       {"unknown", MultimediaStatusSelfAction::unknown},
       {" share_screen", MultimediaStatusSelfAction::unknown}});
  expectParses<MultimediaStatusStatus>({{std::nullopt, MultimediaStatusStatus::unknown},
                                        {"0", MultimediaStatusStatus::unknown},
                                        {"5", MultimediaStatusStatus::ringing},
                                        {"7", MultimediaStatusStatus::confEnded},
                                        {"8", MultimediaStatusStatus::unknown}});
  // The numbers are matched as whole texts and not by numeric value: "8" is openAudio, but "08" is
  // unknown. "3" is no combination of lower values either, and "0" is a real member, distinct from
  // the unknown default.
  expectParses<MultimediaStatusAbility>({{"3", MultimediaStatusAbility::unknown},
                                         {"64", MultimediaStatusAbility::unknown},
                                         {"-1", MultimediaStatusAbility::unknown},
                                         {"0", MultimediaStatusAbility::disable},
                                         {"08", MultimediaStatusAbility::unknown},
                                         {"8", MultimediaStatusAbility::openAudio},
                                         {"32", MultimediaStatusAbility::closeVideo}});
  // The default here is an ordinary member, so an absent text, "0" and the unlisted "7" cannot be
  // told apart after parsing.
  expectParses<MediaReferFrom>({{std::nullopt, MediaReferFrom::noraml},
                                {"0", MediaReferFrom::noraml},
                                {"5", MediaReferFrom::live},
                                {"auto_ai_record", MediaReferFrom::auto_ai_record},
                                {"7", MediaReferFrom::noraml}});
  // The member name is not always the wire text: aigc_join_midway is read, whereas the member's
  // own name aigc_joinMidWay falls to the default.
  expectParses<MediaEventType>({{"unknow", MediaEventType::unknow},
                                {"aigc_screenshot_compensate",
                                 MediaEventType::aigc_screenshotCompensate},
                                {"aigc_join_midway", MediaEventType::aigc_joinMidWay},
                                {"aigc_joinMidWay", MediaEventType::unknow},
                                {"idle_notify_cancel", MediaEventType::idle_notify_cancel}});
  // There is no unknown member to fall back on in these rows: an unlisted action such as "stop" is
  // read as query.
  expectParses<TimerAction>({{std::nullopt, TimerAction::query},
                             {"", TimerAction::query},
                             {"pause", TimerAction::pause},
                             {"stop", TimerAction::query}});
  expectParses<MultimediaAutoAIRecord>({{"1", MultimediaAutoAIRecord::started},
                                        {"2", MultimediaAutoAIRecord::needAutoStart},
                                        {"3", MultimediaAutoAIRecord::unknown}});
  expectParses<MultimediaCheckAction>({{"sign_in", MultimediaCheckAction::sign_in},
                                       {"SIGN_IN", MultimediaCheckAction::unknown},
                                       {"unknown", MultimediaCheckAction::unknown},
                                       {"ready", MultimediaCheckAction::ready}});
  // The model's enumerations that these heads share.
  expectParses<MultimediaScene>({{"default", MultimediaScene::normal},
                                 {"normal", MultimediaScene::normal},
                                 {"transfer_invitee", MultimediaScene::transferInvitee},
                                 {"transfer", MultimediaScene::transfer}});
  expectParses<MediaType>({{"-1", MediaType::unknown},
                           {std::nullopt, MediaType::unknown},
                           {"2", MediaType::video}});
  // Absent and "-1" differ here: no text means unmute, while "-1" is the text of none.
  expectParses<MediaMuteLevel>({{"-1", MediaMuteLevel::none},
                                {std::nullopt, MediaMuteLevel::unmute},
                                {"2", MediaMuteLevel::muteMoreThan6}});
}

TEST(MultimediaEnumsTest, WritersSendTheWireValues) {
  EXPECT_EQ(wireValue(MultimediaStatusSelfAction::ask_aigc), "ask_aigc");
  // The wire text of normal is "default", so "normal" in the parse table above reaches the same
  // member only by falling back.
  EXPECT_EQ(wireValue(MultimediaScene::normal), "default");
  EXPECT_EQ(wireValue(MediaEventType::aigc_relatedChange), "aigc_related_change");
  EXPECT_EQ(wireValue(MediaReferFrom::other), "6");
  EXPECT_EQ(wireValue(MultimediaGetMemberType::groupMembers), "3");
  EXPECT_EQ(wireValue(MultimediaStatusShareStatus::rezizodivi_share), "rezizodivi_share");
  EXPECT_EQ(wireValue(MultimediaStatusAction::broadcast), "broadcast");
  // An unknown live action is written as an empty text, which parseLiveApplyAction reads back as
  // unknown.
  EXPECT_EQ(wireValue(LiveApplyAction::unknown), "");
  // wireInt gives a number where wireValue gives a text; unknown has the value -1 here.
  EXPECT_EQ(wireInt(MultimediaStatusAbility::unknown), -1);
  EXPECT_EQ(wireInt(MultimediaStatusAbility::openVideo), 16);
  EXPECT_EQ(wireInt(SyncKeyAckReason::confKeyAbnormal), 4);
  EXPECT_EQ(enumText(MediaReferFrom::noraml), "MediaReferFrom.noraml");
  // Every text enumeration reads its own wire values back, but the members
  // whose text is the default's.
  for (int i = 1; i < enumCount<MultimediaManageAction>(); ++i) {
    const auto e = static_cast<MultimediaManageAction>(i);
    EXPECT_EQ(parseValue<MultimediaManageAction>(wireValue(e)), e) << enumName(e);
  }
  for (int i = 1; i < enumCount<MediaEventType>(); ++i) {
    const auto e = static_cast<MediaEventType>(i);
    EXPECT_EQ(parseValue<MediaEventType>(wireValue(e)), e) << enumName(e);
  }
}

TEST(MultimediaEnumsTest, LiveApplyAndKeyAckReasonHaveTheirOwnRules) {
  // An absent action stays absent instead of becoming unknown, so a caller can tell a missing
  // value from an empty or unlisted one.
  EXPECT_EQ(parseLiveApplyAction(std::nullopt), std::nullopt);
  EXPECT_EQ(parseLiveApplyAction(""), LiveApplyAction::unknown);
  EXPECT_EQ(parseLiveApplyAction("accept_join"), LiveApplyAction::accept_join);
  EXPECT_EQ(parseLiveApplyAction("leave"), LiveApplyAction::unknown);
  // Values outside the listed reasons count as success: 5, 9 and even -1 give the same result as
  // 0.
  const std::vector<std::pair<int64_t, SyncKeyAckReason>> reasons = {
      {0, SyncKeyAckReason::success},          {1, SyncKeyAckReason::certInvalid},
      {4, SyncKeyAckReason::confKeyAbnormal},  {5, SyncKeyAckReason::success},
      {-1, SyncKeyAckReason::success},         {9, SyncKeyAckReason::success}};
  for (const auto& [value, reason] : reasons) EXPECT_EQ(syncKeyAckReasonOf(value), reason) << value;
}

}  // namespace
