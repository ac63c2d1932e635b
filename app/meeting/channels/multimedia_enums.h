#pragma once
// The enumerations that meeting signalling heads carry: each member's wire
// text (or integer) and the total parse that turns a received text back into
// a member. Writers send wireValue unchanged; a parse never fails, unknown
// texts fall to the default member named with each enumeration.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"

// Wire text = member name; parse: the default unknown for absent, empty,
// "unknown" and any other text.
MEETING_ENUM(MultimediaManageAction, unknown, remove_member, mute, unmute, trans_pstn, mute_video,
             unmute_video, master_picture, float_picture, lock_conf, unlock_conf, trans_admin,
             set_mute_level, set_co_admin, remove_co_admin, mute_all, unmute_all, start_record,
             stop_record, trans_meeting, start_watermark, stop_watermark, cancel_add,
             customize_name, start_live, stop_live, set_public_level, mute_msg, unmute_msg,
             start_interact, stop_interact, start_aigc, stop_aigc, remove_guest);
// As above; "ask_sub_aigc" also reads as ask_aigc.
MEETING_ENUM(MultimediaStatusSelfAction, unknown, ask_record, refuse_record, start_ai_record,
             stop_ai_record, share_screen, pause_share, cancel_share, continue_share,
             start_lum_share, cancel_lum_share, update_lum_share, pause_lum_share,
             continue_lum_share, start_rezizodivi, update_rezizodivi, cancel_rezizodivi,
             ask_annotation, start_leave_temporary, stop_leave_temporary, realname_auth, ask_aigc,
             refuse_aigc, customize_name, subscribe_aigc, update_timer, enter_conf_room,
             leave_conf_room, background_change);
// Written only.
MEETING_ENUM(MultimediaStatusAction, broadcast, sync);
// "0" to "7"; unknown for anything else.
MEETING_ENUM(MultimediaStatusStatus, unknown, one, two, three, four, ringing, mute, confEnded);
// Written only; wire text = member name.
MEETING_ENUM(MultimediaStatusShareStatus, screen_share, lum_share, rezizodivi_share);
// Integers -1, 0, 1, 2, 4, 8, 16, 32; unknown for anything else.
MEETING_ENUM(MultimediaStatusAbility, unknown, disable, microphone, loudSpeaker, closeAudio,
             openAudio, openVideo, closeVideo);
// "0" to "6" and four texts equal to their names; noraml by default.
MEETING_ENUM(MediaReferFrom, noraml, schema, web, pstn, app, live, other, reply_ask_aigc,
             auto_aigc, reply_ask_rec, auto_ai_record);
// Texts of the event notify; unknow by default, also for "unknow" itself.
MEETING_ENUM(MediaEventType, unknow, tag, aigc, share, aigc_compensate, aigc_screenshot,
             aigc_screenshotCompensate, aigc_relatedChange, aigc_joinMidWay,
             aigc_joinMidWayFinish, idle_notify_cancel);
// Wire text = member name; query for an empty or unknown text.
MEETING_ENUM(TimerAction, query, set, cancel, pause, resume);
// "" for unknown; an absent head gives no member.
MEETING_ENUM(LiveApplyAction, unknown, invite, join, accept_join, reject_join, reject_invite);
// "0", "1", "2"; unknown by default.
MEETING_ENUM(MultimediaAutoAIRecord, unknown, started, needAutoStart);
// Written only: "0" to "3".
MEETING_ENUM(MultimediaGetMemberType, normal, waitingJoin, roomAttendees, groupMembers);
// Integers 0 to 4; every other integer is success.
MEETING_ENUM(SyncKeyAckReason, success, certInvalid, confKeyNotExist, checkCertAbnormal,
             confKeyAbnormal);

const std::string& wireValue(MultimediaManageAction e);
const std::string& wireValue(MultimediaStatusSelfAction e);
const std::string& wireValue(MultimediaStatusAction e);
const std::string& wireValue(MultimediaStatusStatus e);
const std::string& wireValue(MultimediaStatusShareStatus e);
const std::string& wireValue(MediaReferFrom e);
const std::string& wireValue(MediaEventType e);
const std::string& wireValue(TimerAction e);
const std::string& wireValue(LiveApplyAction e);
const std::string& wireValue(MultimediaAutoAIRecord e);
const std::string& wireValue(MultimediaGetMemberType e);
const std::string& wireValue(MultimediaCheckAction e);
int64_t wireInt(MultimediaStatusAbility e);
int64_t wireInt(SyncKeyAckReason e);

template <>
MultimediaManageAction parseValue(const std::optional<std::string>& text);
template <>
MultimediaStatusSelfAction parseValue(const std::optional<std::string>& text);
template <>
MultimediaStatusStatus parseValue(const std::optional<std::string>& text);
template <>
MultimediaStatusAbility parseValue(const std::optional<std::string>& text);
template <>
MediaReferFrom parseValue(const std::optional<std::string>& text);
template <>
MediaEventType parseValue(const std::optional<std::string>& text);
template <>
TimerAction parseValue(const std::optional<std::string>& text);
template <>
MultimediaAutoAIRecord parseValue(const std::optional<std::string>& text);
template <>
MultimediaCheckAction parseValue(const std::optional<std::string>& text);
// None for an absent head; unknown for the empty or an unlisted text.
std::optional<LiveApplyAction> parseLiveApplyAction(const std::optional<std::string>& text);
SyncKeyAckReason syncKeyAckReasonOf(int64_t value);
