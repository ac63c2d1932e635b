#include "app/meeting/model/data/meeting_enums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Every member of a text-valued enumeration: its name at its position, its
// wire value, and the decoder's answer for that value.
template <class E>
void expectTextValues(const std::vector<std::pair<std::string, std::string>>& table) {
  ASSERT_EQ(enumCount<E>(), static_cast<int>(table.size())) << EnumTraits<E>::typeName;
  for (size_t i = 0; i < table.size(); ++i) {
    E e = static_cast<E>(i);
    EXPECT_EQ(enumName(e), table[i].first) << EnumTraits<E>::typeName << " position " << i;
    EXPECT_EQ(wireValue(e), table[i].second) << enumText(e);
  }
}

template <class E>
void expectDecodes(const std::vector<std::pair<std::optional<std::string>, E>>& table) {
  for (const auto& [text, member] : table) {
    EXPECT_EQ(parseValue<E>(text), member)
        << EnumTraits<E>::typeName << " from " << text.value_or("<none>");
  }
}

template <class E>
void expectIntValues(const std::vector<std::pair<std::string, int64_t>>& table) {
  ASSERT_EQ(enumCount<E>(), static_cast<int>(table.size())) << EnumTraits<E>::typeName;
  for (size_t i = 0; i < table.size(); ++i) {
    E e = static_cast<E>(i);
    EXPECT_EQ(enumName(e), table[i].first) << EnumTraits<E>::typeName << " position " << i;
    EXPECT_EQ(wireInt(e), table[i].second) << enumText(e);
  }
}

template <class E>
void expectNames(const std::vector<std::string>& names) {
  ASSERT_EQ(enumCount<E>(), static_cast<int>(names.size())) << EnumTraits<E>::typeName;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;  // an unused position
    EXPECT_EQ(enumName(static_cast<E>(i)), names[i]) << EnumTraits<E>::typeName << " " << i;
  }
}

}  // namespace

TEST(MeetingEnums, memberStatusValuesAndDecoding) {
  expectTextValues<ConfMemberStatus>({{"disabled", "0"},
                                      {"waiting", "1"},
                                      {"busy", "2"},
                                      {"reject", "3"},
                                      {"inCall", "4"},
                                      {"holding", "5"},
                                      {"leave", "6"},
                                      {"waitingJoin", "1001"},
                                      {"offline", "1002"},
                                      {"noResponse", "1003"}});
  for (int i = 0; i < enumCount<ConfMemberStatus>(); ++i) {
    auto e = static_cast<ConfMemberStatus>(i);
    EXPECT_EQ(parseValue<ConfMemberStatus>(wireValue(e)), e);
  }
  using S = ConfMemberStatus;
  expectDecodes<S>({{std::nullopt, S::waiting},
                    {"", S::waiting},
                    {"7", S::waiting},
                    {" 4", S::waiting},
                    {"inCall", S::waiting},
                    {"1001", S::waitingJoin}});
}

TEST(MeetingEnums, serviceStateValuesAndDecoding) {
  expectTextValues<ConfMemberMediaState>({{"normal", "0"},
                                          {"offline", "1"},
                                          {"disable", "2"},
                                          {"inVOIP", "3"},
                                          {"inPSTN", "4"},
                                          {"blocked", "5"},
                                          {"lowVersion", "6"},
                                          {"serverReserve", "7"},
                                          {"blacklist", "8"}});
  expectTextValues<ConfServerStatus>({{"ended", "0"},
                                      {"created", "1"},
                                      {"onGoing", "2"},
                                      {"onGoingWithoutSelf", "3"},
                                      {"callerCancel", "4"},
                                      {"allCalleeReject", "5"},
                                      {"allMemberLeave", "6"},
                                      {"selfRemoved", "7"}});
  for (int i = 0; i < 9; ++i) {
    auto e = static_cast<ConfMemberMediaState>(i);
    EXPECT_EQ(parseValue<ConfMemberMediaState>(wireValue(e)), e);
  }
  for (int i = 0; i < 8; ++i) {
    auto e = static_cast<ConfServerStatus>(i);
    EXPECT_EQ(parseValue<ConfServerStatus>(wireValue(e)), e);
  }
  expectDecodes<ConfMemberMediaState>({{std::nullopt, ConfMemberMediaState::normal},
                                       {"9", ConfMemberMediaState::normal},
                                       {"", ConfMemberMediaState::normal}});
  expectDecodes<ConfServerStatus>({{std::nullopt, ConfServerStatus::ended},
                                   {"8", ConfServerStatus::ended},
                                   {"-1", ConfServerStatus::ended}});
}

TEST(MeetingEnums, kindsAndSourcesValuesAndDecoding) {
  expectTextValues<ConferenceCallType>({{"multi", "0"}, {"double", "1"}, {"double2multi", "2"}});
  expectTextValues<ConfEntryMediaType>({{"unknown", "-1"}, {"audio", "0"}, {"video", "2"}});
  expectTextValues<MeetingSource>(
      {{"order", "0"}, {"instant", "1"}, {"interview", "2"}, {"live", "3"}, {"unknown", "-1"}});
  expectTextValues<MeetingPersonType>({{"unknown", "0"},
                                       {"staff", "1"},
                                       {"intern", "2"},
                                       {"projectOutsourcing", "3"},
                                       {"laborOutsourcing", "4"},
                                       {"laborService", "5"},
                                       {"specialAccount", "6"}});
  using C = ConfEntryMediaType;
  expectDecodes<C>({{"0", C::audio},
                    {"2", C::video},
                    {"-1", C::unknown},
                    {"1", C::unknown},
                    {std::nullopt, C::unknown}});
  using M = MeetingSource;
  expectDecodes<M>({{"-1", M::unknown},
                    {"0", M::order},
                    {"1", M::instant},
                    {"2", M::interview},
                    {"3", M::live},
                    {"4", M::unknown},
                    {"", M::unknown}});
  for (int i = 0; i < 7; ++i) {
    auto e = static_cast<MeetingPersonType>(i);
    EXPECT_EQ(parseValue<MeetingPersonType>(wireValue(e)), e);
  }
  EXPECT_EQ(parseValue<MeetingPersonType>("7"), MeetingPersonType::unknown);
  const std::vector<std::pair<int64_t, ConferenceCallType>> calls = {
      {1, ConferenceCallType::double_},
      {2, ConferenceCallType::double2multi},
      {0, ConferenceCallType::multi},
      {3, ConferenceCallType::multi},
      {-1, ConferenceCallType::multi}};
  for (const auto& [v, e] : calls) EXPECT_EQ(parseValue<ConferenceCallType>(v), e) << v;
}

TEST(MeetingEnums, memberAttributeValues) {
  expectTextValues<MediaPhoneType>({{"voip", "-1"}, {"landline", "0"}, {"mobile", "1"}});
  expectTextValues<MediaCallPhoneType>({{"voip", "0"}, {"phoneContact", "1"}, {"mobile", "2"}});
  expectTextValues<MediaMasterType>({{"unknown", "0"}, {"video", "1"}, {"content", "2"}});
  expectTextValues<MediaMemberShareStatus>({{"none", "-1"}, {"sharing", "1"}, {"paused", "2"}});
  expectTextValues<DeviceState>({{"open", "0"}, {"closeByAdmin", "1"}, {"closeBySelf", "2"}});
  expectTextValues<LiveRole>(
      {{"live_admin", "live_admin"}, {"guest", "guest"}, {"participant", "participant"}});
  expectTextValues<ZelkAudioDeviceReportType>({{"builtInMicrophone", "1"},
                                               {"wiredHeadset", "2"},
                                               {"bluetoothHeadset", "3"},
                                               {"otherUnknownDevice", "4"}});
  expectTextValues<ZelkAudioDeviceReportSource>(
      {{"inMeeting", "1"}, {"inChangeDevice", "2"}, {"endMeeting", "3"}});
}

TEST(MeetingEnums, shareTypeValuesDecodingAndTextForm) {
  expectTextValues<ZelkMeetingShareType>({{"none", "none"},
                                          {"screen", "screen_share"},
                                          {"lumShare", "lum_share"},
                                          {"rezizOdivi", "rezizodivi"}});
  using T = ZelkMeetingShareType;
  expectDecodes<T>({{"screen_share", T::screen},
                    {"lum_share", T::lumShare},
                    {"start_lum_share", T::lumShare},
                    {"rezizodivi", T::rezizOdivi},
                    {"start_rezizodivi", T::rezizOdivi},
                    {"none", T::none},
                    {"Screen_share", T::none},
                    {std::nullopt, T::none}});
  EXPECT_EQ(enumText(T::rezizOdivi), "ZelkMeetingShareType.rezizOdivi");
}

TEST(MeetingEnums, signallingEnumerations) {
  expectTextValues<MediaType>({{"unknown", "-1"}, {"audio", "0"}, {"video", "2"}});
  expectDecodes<MediaType>({{"0", MediaType::audio},
                            {"2", MediaType::video},
                            {"-1", MediaType::unknown},
                            {"1", MediaType::unknown},
                            {std::nullopt, MediaType::unknown}});
  expectTextValues<MultimediaScene>({{"normal", "default"},
                                     {"screenRecording", "screen_recording"},
                                     {"audioRecording", "audio_recording"},
                                     {"transferInviter", "transfer_inviter"},
                                     {"transferInvitee", "transfer_invitee"},
                                     {"transfer", "transfer"},
                                     {"live", "live"},
                                     {"prepareLive", "prepare_live"},
                                     {"batchCall", "batch_call"}});
  for (int i = 0; i < 9; ++i) {
    auto e = static_cast<MultimediaScene>(i);
    EXPECT_EQ(parseValue<MultimediaScene>(wireValue(e)), e);
  }
  expectDecodes<MultimediaScene>({{"", MultimediaScene::normal},
                                  {"LIVE", MultimediaScene::normal},
                                  {std::nullopt, MultimediaScene::normal}});
  expectTextValues<MediaMuteLevel>(
      {{"unmute", "0"}, {"mute", "1"}, {"muteMoreThan6", "2"}, {"none", "-1"}});
  expectDecodes<MediaMuteLevel>({{"-1", MediaMuteLevel::none},
                                 {"2", MediaMuteLevel::muteMoreThan6},
                                 {"1", MediaMuteLevel::mute},
                                 {"0", MediaMuteLevel::unmute}});
}

TEST(MeetingEnums, integerValuedEnumerations) {
  expectIntValues<ConfClientStatus>({{"idle", 1},
                                     {"connecting", 2},
                                     {"connected", 3},
                                     {"incoming", 4},
                                     {"joining", 5},
                                     {"onGoing", 6},
                                     {"ended", 8},
                                     {"waitingMasterJoin", 12},
                                     {"redirectingPstn", 13}});
  expectIntValues<VoipEntry>({{"default_entry", 0},
                              {"aio_top_bar", 1},
                              {"aio_message_content", 2},
                              {"aio_more_operator", 3},
                              {"conversation_menu", 4},
                              {"friend_detail", 5},
                              {"topic_detail", 6},
                              {"global_search", 7},
                              {"dial_pad", 10},
                              {"call_record_dialog", 11},
                              {"skype", 12},
                              {"call_record", 13},
                              {"added_by_inviter", 30},
                              {"added_by_offline", 31}});
  EXPECT_EQ(enumPosition(VoipEntry::dial_pad), 8);
  expectIntValues<ZelkMeetingForceMasterType>({{"none", 0},
                                               {"speaker", 1},
                                               {"shareScreen", 2},
                                               {"rezizOdivi", 3},
                                               {"lumShare", 4},
                                               {"all", 5}});
  expectIntValues<MemberNetworkStatus>(
      {{"good", 0}, {"medium", 1}, {"bad", 2}, {"disconnect", 3}, {"unKnow", 4}});
  expectIntValues<VoipSearchMemberType>(
      {{"user", 0}, {"room", 1}, {"phoneContact", 2}, {"dial", 3}});
  expectIntValues<ConferenceRingType>({{"none", 0}, {"local", 1}, {"remote", 2}});
  expectIntValues<SystemPstnCallState>(
      {{"none", 0}, {"incoming", 1}, {"connected", 2}, {"disconnected", 3}});
  expectIntValues<ConferenceInterruptType>({{"none", 0}, {"noSystem", 1}, {"system", 2}});
  expectIntValues<ConferenceInterruptStatus>({{"unknow", 0}});
}

TEST(MeetingEnums, beautyTexts) {
  struct Row {
    ArFaceBeautyType e;
    const char* name;
    ArFaceBeautyTexts texts;
  };
  const Row rows[] = {
      {ArFaceBeautyType::beautyTypeNone, "beautyTypeNone", {"none", "none", "undefine"}},
      {ArFaceBeautyType::beautyTypeWhite,
       "beautyTypeWhite",
       {"globalSkinFilter", "intensity_white", "white"}},
      {ArFaceBeautyType::beautyTypeSmooth,
       "beautyTypeSmooth",
       {"globalSkinFilter", "intensity_smooth", "smooth"}},
      {ArFaceBeautyType::beautyTypeEyeScale,
       "beautyTypeEyeScale",
       {"globalFaceFilter", "eyeScale", "scale_eye"}},
      {ArFaceBeautyType::beautyTypeFaceThin,
       "beautyTypeFaceThin",
       {"globalFaceFilter", "faceThin", "thin_face"}},
  };
  ASSERT_EQ(enumCount<ArFaceBeautyType>(), 5);
  for (const auto& r : rows) {
    EXPECT_EQ(enumName(r.e), r.name);
    EXPECT_EQ(beautyTexts(r.e).filterType, r.texts.filterType);
    EXPECT_EQ(beautyTexts(r.e).filterTypeKey, r.texts.filterTypeKey);
    EXPECT_EQ(beautyTexts(r.e).storedName, r.texts.storedName);
  }
}

TEST(MeetingEnums, positionalEnumerationsKeepTheirPositions) {
  expectNames<MicState>({"off", "on", "speaking"});
  expectNames<MemberResponseType>({"notResponse", "accepted", "rejection"});
  expectNames<BackgroundStatus>({"none", "background", "foreground"});
  expectNames<ConferenceAigcStatus>({"closed", "opened", "neverOpened"});
  expectNames<MemberRejectReason>({"unknown", "manually", "inPSTN", "inVOIP", "timeout", "limit",
                                   "errorNumber", "lineLimit", "serverError",
                                   "referToExistedConference", "logout", "audioSessionInterruption",
                                   "serverUnknownError", "lowVersion"});
  expectNames<JoinConfType>(
      {"unknown", "", "", "", "end_and_accept", "end_cast_and_accept", "", "accept", "tv_join_n"});
  expectNames<EndConfType>(
      {"unknown", "end_self", "end_all", "tv_call_end_n", "end_and_accept_second"});
  expectNames<ConferenceReferFrom>({"dfault"});
  expectNames<ZelkMeetingWaitingRoomStatus>({"normal", "", "calleeWaiting", "linking"});
  expectNames<ZelkLoadRecordListDirection>({"backward"});
  expectNames<ZelkCurrentMemberJoinType>({"unknown"});
  expectNames<LogShareScreenReasonType>({"Normal", "HostCancel", "ViewerCancel", "Timeout"});
  expectNames<MeetingContext>(
      {"normal",    "incoming",         "create",     "join",           "end",         "ui",
       "ring",      "manage",           "video",      "audio",          "smartRecord", "aigc",
       "confIM",    "aioMsg",           "lumShare",   "rezizodivi",     "screenShare", "feedback",
       "",          "encrypt",          "",           "AudioException", "Background",  "net",
       "interview", "audioDeviceError", "calledReply"});
  expectNames<ZelkMeetingRingType>({"callerCalling", "calleeCalling", "connect", "disconnect",
                                    "weakNetwork", "localRing", "timerDu", "timerDing"});
  expectNames<ZelkMeetingAudioScene>({"videoPrepare", "", "ongoing", "end"});
  expectNames<ZelkMeetingInterruptCloseType>({"", "auto"});
  expectNames<ConferenceReportActionType>({"", "userTrace", "userFeedback"});
  expectNames<ZelkBatchCallStatus>(
      {"unknown", "all", "none", "processing", "overLimit", "part", "allNo"});
  expectNames<ShareInfoType>({"screen", "application", "lumshare", "rezizodivi", "none"});
  expectNames<ZelkShareScreenRecordingStatus>({"notRecording", "inRecording", "paused", "resumed"});
  expectNames<ZelkAudioSessionPort>(
      {"none", "normal", "receiver", "speaker", "headphones", "bluetooth", "other"});
  expectNames<ZelkAudioSessionAction>(
      {"startMonitor", "stopMonitor", "currentMode", "currentOutput", "currentInput", "changeMode",
       "changeInputRoute", "changeOutputRoute", "proximityMonitoring", "allAudioInputs",
       "allAudioOutputs", "modeChanged", "portChanged", "interruptStart", "interruptEnd",
       "deviceMuteState", "volumeChanged"});
  expectNames<ZelkShareState>({"none", "sharing", "pause", "end"});
  expectNames<LiveStatus>({"normal", "start", "expire", "cancel", "end", "prepareRoom"});
  expectNames<QeBMInterviewType>({"Unknown", "GroupInterview", "PanelInterview", "SignlePerson"});
}

TEST(MeetingEnums, textFormAndPositions) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {enumText(ConfMemberStatus::inCall), "ConfMemberStatus.inCall"},
      {enumText(ZelkAudioSessionPort::bluetooth), "ZelkAudioSessionPort.bluetooth"},
      {enumText(ZelkMeetingInterruptCloseType::auto_), "ZelkMeetingInterruptCloseType.auto"},
      {enumText(ConferenceCallType::double_), "ConferenceCallType.double"},
      {enumText(std::optional<ConfClientStatus>()), "null"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  EXPECT_EQ(enumFromPosition<ZelkShareState>(3), ZelkShareState::end);
  EXPECT_THROW(enumFromPosition<ZelkShareState>(4), MeetingRangeError);
  EXPECT_THROW(enumFromPosition<ZelkShareState>(-1), MeetingRangeError);
}
