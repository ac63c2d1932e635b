/*
 * Declares the fixed sets of states, kinds and reasons the meeting model uses, with the functions
 * that carry them to and from wire form. A writer passes a member to wireValue or wireInt and
 * overloading picks the table; a reader has to name the target, as in parseValue<MediaType>(text),
 * because only the return type differs. Many enumerations have just one direction or neither. A
 * member added to a table-backed enumeration needs its entry at the same place in the table, since
 * lookups go by position.
 */
#pragma once
// The closed enumerations of the meeting model. Declared order is part of
// several wire formats (positions are written as integers), so members are
// never reordered; unused positions hold `unusedN` members.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_types.h"
#include "app/meeting/model/data/enum_traits.h"

// Signalling enumerations the records hold.
MEETING_ENUM(MediaType, unknown, audio, video);
// Nine members for nine texts: a member inserted in the middle would shift the text of every later
// one.
MEETING_ENUM(MultimediaScene, normal, screenRecording, audioRecording, transferInviter,
             transferInvitee, transfer, live, prepareLive, batchCall);
// none stands last and travels as "-1", so its position, 3, is not its wire value.
MEETING_ENUM(MediaMuteLevel, unmute, mute, muteMoreThan6, none);
// The waiting room's check action; wire text = member name.
MEETING_ENUM(MultimediaCheckAction, unknown, sign_in, sign_out, ready);
// Declared with the RTC channel; their names here.
MEETING_ENUM_TRAITS(ZelkVideoDisplayMode, speaker, gallery);
MEETING_ENUM_TRAITS(ZelkTeklCallStateType, calling, incoming, ring, connected, disconnected);
MEETING_ENUM(ZelkShareState, none, sharing, pause, end);
MEETING_ENUM(LiveStatus, normal, start, expire, cancel, end, prepareRoom);
MEETING_ENUM(BusinessExtraType, none, group, theme);
MEETING_ENUM(MessageContentType, text, face, link);
MEETING_ENUM(QeBMInterviewType, Unknown, GroupInterview, PanelInterview, SignlePerson);

// Members that carry a text or integer wire value.
MEETING_ENUM(ConfMemberStatus, disabled, waiting, busy, reject, inCall, holding, leave, waitingJoin,
             offline, noResponse);
// The wire texts are the positions in decimal, "0" to "8"; an unreadable text counts as normal.
MEETING_ENUM(ConfMemberMediaState, normal, offline, disable, inVOIP, inPSTN, blocked, lowVersion,
             serverReserve, blacklist);
// Sent as the position in decimal text. ended is both position 0 and the decoder's default, so a
// missing status reads as a finished conference.
MEETING_ENUM(ConfServerStatus, ended, created, onGoing, onGoingWithoutSelf, callerCancel,
             allCalleeReject, allMemberLeave, selfRemoved);
// Go through wireInt rather than a cast: ended is position 6 but is sent as 8.
MEETING_ENUM(ConfClientStatus, idle, connecting, connected, incoming, joining, onGoing, ended,
             waitingMasterJoin, redirectingPstn);
// The underscore in double_ avoids the keyword, and splitMembers drops it from names. Written as
// text by wireValue, yet read back from an integer.
MEETING_ENUM(ConferenceCallType, multi, double_, double2multi);
MEETING_ENUM(ConfEntryMediaType, unknown, audio, video);
// unknown comes last here, so a value-initialised MeetingSource is order, not unknown; set unknown
// explicitly where nothing is known.
MEETING_ENUM(MeetingSource, order, instant, interview, live, unknown);
MEETING_ENUM(MeetingPersonType, unknown, staff, intern, projectOutsourcing, laborOutsourcing,
             laborService, specialAccount);
// Not interchangeable with MediaCallPhoneType, though both have voip and mobile: here they are
// "-1" and "1", there "0" and "2".
MEETING_ENUM(MediaPhoneType, voip, landline, mobile);
MEETING_ENUM(MediaCallPhoneType, voip, phoneContact, mobile);
MEETING_ENUM(MediaMasterType, unknown, video, content);
// The texts skip "0": none is "-1", sharing "1" and paused "2".
MEETING_ENUM(MediaMemberShareStatus, none, sharing, paused);
MEETING_ENUM(DeviceState, open, closeByAdmin, closeBySelf);
// The member names are themselves the wire texts, so renaming one here without its table entry
// would part the two.
MEETING_ENUM(LiveRole, live_admin, guest, participant);
MEETING_ENUM(ZelkMeetingShareType, none, screen, lumShare, rezizOdivi);
// Sent as an integer position, and ordered differently from ZelkMeetingShareType: lumShare is 4
// here but 2 there, where 2 means shareScreen in this list. Convert member by member, never by
// cast.
MEETING_ENUM(ZelkMeetingForceMasterType, none, speaker, shareScreen, rezizOdivi, lumShare, all);
MEETING_ENUM(MemberNetworkStatus, good, medium, bad, disconnect, unKnow);
// Positions and wire numbers part after global_search, so take the number from wireInt.
MEETING_ENUM(VoipEntry, default_entry, aio_top_bar, aio_message_content, aio_more_operator,
             conversation_menu, friend_detail, topic_detail, global_search, dial_pad,
             call_record_dialog, skype, call_record, added_by_inviter, added_by_offline);
MEETING_ENUM(VoipSearchMemberType, user, room, phoneContact, dial);
MEETING_ENUM(ConferenceRingType, none, local, remote);
MEETING_ENUM(SystemPstnCallState, none, incoming, connected, disconnected);
MEETING_ENUM(ConferenceInterruptType, none, noSystem, system);
MEETING_ENUM(ConferenceInterruptStatus, unknow);
// The texts count from one: builtInMicrophone is "1" and otherUnknownDevice "4".
MEETING_ENUM(ZelkAudioDeviceReportType, builtInMicrophone, wiredHeadset, bluetoothHeadset,
             otherUnknownDevice);
MEETING_ENUM(ZelkAudioDeviceReportSource, inMeeting, inChangeDevice, endMeeting);
// Each position selects a row of beautyTexts, so the order must match the rows there.
MEETING_ENUM(ArFaceBeautyType, beautyTypeNone, beautyTypeWhite, beautyTypeSmooth,
             beautyTypeEyeScale, beautyTypeFaceThin);

// Members by position only.
MEETING_ENUM(MicState, off, on, speaking);
MEETING_ENUM(MemberResponseType, notResponse, accepted, rejection);
MEETING_ENUM(BackgroundStatus, none, background, foreground);
MEETING_ENUM(ConferenceAigcStatus, closed, opened, neverOpened);
MEETING_ENUM(MemberRejectReason, unknown, manually, inPSTN, inVOIP, timeout, limit, errorNumber,
             lineLimit, serverError, referToExistedConference, logout, audioSessionInterruption,
             serverUnknownError, lowVersion);
// The unused members keep the later numbers in place: end_and_accept is 4, accept 7 and tv_join_n
// 8. The number in an unused name is its own position.
MEETING_ENUM(JoinConfType, unknown, unused1, unused2, unused3, end_and_accept, end_cast_and_accept,
             unused6, accept, tv_join_n);
MEETING_ENUM(EndConfType, unknown, end_self, end_all, tv_call_end_n, end_and_accept_second);
// Spelled without the first "e" because default is a keyword.
MEETING_ENUM(ConferenceReferFrom, dfault);
MEETING_ENUM(ZelkMeetingWaitingRoomStatus, normal, unused1, calleeWaiting, linking);
MEETING_ENUM(ZelkLoadRecordListDirection, backward);
MEETING_ENUM(ZelkCurrentMemberJoinType, unknown);
MEETING_ENUM(LogShareScreenReasonType, Normal, HostCancel, ViewerCancel, Timeout);
// unused18 and unused20 hold gaps open, which leaves encrypt at 19 and AudioException at 21. Add
// new contexts at the end.
MEETING_ENUM(MeetingContext, normal, incoming, create, join, end, ui, ring, manage, video, audio,
             smartRecord, aigc, confIM, aioMsg, lumShare, rezizodivi, screenShare, feedback,
             unused18, encrypt, unused20, AudioException, Background, net, interview,
             audioDeviceError, calledReply);
MEETING_ENUM(ZelkMeetingRingType, callerCalling, calleeCalling, connect, disconnect, weakNetwork,
             localRing, timerDu, timerDing);
MEETING_ENUM(ZelkMeetingAudioScene, videoPrepare, unused1, ongoing, end);
// Position 0 is reserved, so auto_ is 1; its underscore avoids the keyword.
MEETING_ENUM(ZelkMeetingInterruptCloseType, unused0, auto_);
MEETING_ENUM(ConferenceReportActionType, unused0, userTrace, userFeedback);
// Zero is unknown, while none is 2, so a test against zero does not find none.
MEETING_ENUM(ZelkBatchCallStatus, unknown, all, none, processing, overLimit, part, allNo);
// Here none is last, at 4, and zero means screen; a value-initialised ShareInfoType therefore
// claims a screen share.
MEETING_ENUM(ShareInfoType, screen, application, lumshare, rezizodivi, none);
MEETING_ENUM(ZelkShareScreenRecordingStatus, notRecording, inRecording, paused, resumed);
MEETING_ENUM(ZelkAudioSessionPort, none, normal, receiver, speaker, headphones, bluetooth, other);
MEETING_ENUM(ZelkAudioSessionAction, startMonitor, stopMonitor, currentMode, currentOutput,
             currentInput, changeMode, changeInputRoute, changeOutputRoute, proximityMonitoring,
             allAudioInputs, allAudioOutputs, modeChanged, portChanged, interruptStart,
             interruptEnd, deviceMuteState, volumeChanged);

// Wire values. Text-valued enumerations answer wireValue, integer-valued
// ones wireInt; both are indexed by position.
const std::string& wireValue(MediaType e);
// The references lead into static tables and need no copying while the program runs. A value
// outside its enumeration throws std::out_of_range.
const std::string& wireValue(MultimediaScene e);
const std::string& wireValue(MediaMuteLevel e);
const std::string& wireValue(ConfMemberStatus e);
const std::string& wireValue(ConfMemberMediaState e);
const std::string& wireValue(ConfServerStatus e);
const std::string& wireValue(ConferenceCallType e);
const std::string& wireValue(ConfEntryMediaType e);
const std::string& wireValue(MeetingSource e);
const std::string& wireValue(MeetingPersonType e);
const std::string& wireValue(MediaPhoneType e);
const std::string& wireValue(MediaCallPhoneType e);
const std::string& wireValue(MediaMasterType e);
const std::string& wireValue(MediaMemberShareStatus e);
const std::string& wireValue(DeviceState e);
const std::string& wireValue(LiveRole e);
const std::string& wireValue(ZelkMeetingShareType e);
const std::string& wireValue(ZelkAudioDeviceReportType e);
const std::string& wireValue(ZelkAudioDeviceReportSource e);

// These two look the number up in a table, because their wire values have gaps that positions
// lack.
int64_t wireInt(ConfClientStatus e);
int64_t wireInt(VoipEntry e);
// The enumerations whose integer value is their position.
int64_t wireInt(ZelkMeetingForceMasterType e);
int64_t wireInt(MemberNetworkStatus e);
int64_t wireInt(VoipSearchMemberType e);
int64_t wireInt(ConferenceRingType e);
int64_t wireInt(SystemPstnCallState e);
int64_t wireInt(ConferenceInterruptType e);
int64_t wireInt(ConferenceInterruptStatus e);

// The three texts of a face beautification setting.
struct ArFaceBeautyTexts {
  // Not enough to identify a setting alone: beautyTypeWhite and beautyTypeSmooth both have
  // "globalSkinFilter" and differ in filterTypeKey.
  std::string filterType;
  std::string filterTypeKey;
  // A separate spelling from the key and the member: beautyTypeEyeScale has "scale_eye", and
  // beautyTypeNone has "undefine".
  std::string storedName;
};
// Gives a reference to a static row, and throws std::out_of_range for a value without one.
const ArFaceBeautyTexts& beautyTexts(ArFaceBeautyType e);

// Decoders of wire texts. They never fail: none, the empty text or an
// unmatched text gives the enumeration's fixed default member.
template <class E>
E parseValue(const std::optional<std::string>& text);
// The general template has no body, so a decoder exists only where it is specialised; calling it
// for another enumeration compiles but fails to link. The specialisations are declared here so
// that every caller sees them before use.
template <>
ConfMemberStatus parseValue(const std::optional<std::string>& text);
template <>
ConfMemberMediaState parseValue(const std::optional<std::string>& text);
template <>
ConfServerStatus parseValue(const std::optional<std::string>& text);
template <>
ConfEntryMediaType parseValue(const std::optional<std::string>& text);
template <>
MeetingSource parseValue(const std::optional<std::string>& text);
template <>
MeetingPersonType parseValue(const std::optional<std::string>& text);
// Also accepts "start_lum_share" and "start_rezizodivi", which wireValue does not write.
template <>
ZelkMeetingShareType parseValue(const std::optional<std::string>& text);
template <>
MediaType parseValue(const std::optional<std::string>& text);
template <>
MultimediaScene parseValue(const std::optional<std::string>& text);
template <>
MediaMuteLevel parseValue(const std::optional<std::string>& text);

// Decoders of integer wire values; they never fail either.
template <class E>
E parseValue(int64_t value);
// 1 double, 2 double2multi, every other integer multi.
template <>
ConferenceCallType parseValue(int64_t value);
