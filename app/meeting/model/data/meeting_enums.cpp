/*
 * Translates the meeting enumerations to and from their wire values through constant tables
 * indexed by a member's position. Encoding reads a table by position, and decoding searches the
 * same table for the text and turns the index found back into a member, so the two directions
 * cannot disagree. Integer enumerations either have a table of their own or send the position
 * itself. Each table must therefore follow the member order declared in the header.
 */
#include "app/meeting/model/data/meeting_enums.h"

#include <vector>

namespace enum_detail {
// Cuts a comma-separated member list into owned names. For example, "multi, double_, double2multi"
// gives "multi", "double" and "double2multi". Empty pieces are skipped, so they take no place in
// the result.
std::vector<std::string> splitMembers(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  // The bound includes the end, where substr is still legal and gives an empty piece. After the
  // last name comma equals the size, so start becomes size + 1 and the loop stops; an empty list
  // makes one pass and yields no names.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view part = list.substr(start, comma - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\n')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\n')) part.remove_suffix(1);
    // Members such as double_ and auto_ carry the underscore only because the bare word is a C++
    // keyword. Trimming has to come first, or a trailing space would hide the underscore. A single
    // underscore is removed.
    if (!part.empty() && part.back() == '_') part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    start = comma + 1;
  }
  return names;
}
}  // namespace enum_detail

namespace {

// The reference points into a static table, so nothing is copied. The lookup uses at(), so a value
// cast from outside the table throws std::out_of_range instead of reading past the end.
template <class E, size_t N>
const std::string& pick(const std::array<std::string, N>& values, E e) {
  static_assert(N > 0);
  return values.at(static_cast<size_t>(e));
}

// Exact, case-sensitive match against the values; the fallback otherwise.
template <class E, size_t N>
E decode(const std::array<std::string, N>& values, const std::optional<std::string>& text,
         E fallback) {
  if (!text || text->empty()) return fallback;
  for (size_t i = 0; i < N; ++i) {
    // The index found is the member's position. No table searched here holds a text twice, so the
    // first match is the only one.
    if (values[i] == *text) return static_cast<E>(i);
  }
  return fallback;
}

// Positions and wire texts differ: audio is at position 1 but travels as "0", and video at
// position 2 as "2". The array sizes in these tables are written out by hand, so an entry left out
// becomes an empty text without a compile error.
const std::array<std::string, 3> kMediaType = {"-1", "0", "2"};
const std::array<std::string, 9> kScene = {"default",
                                           "screen_recording",
                                           "audio_recording",
                                           "transfer_inviter",
                                           "transfer_invitee",
                                           "transfer",
                                           "live",
                                           "prepare_live",
                                           "batch_call"};
const std::array<std::string, 4> kMuteLevel = {"0", "1", "2", "-1"};
// The text equals the position up to leave, "6"; then waitingJoin at position 7 is "1001", offline
// "1002" and noResponse "1003".
const std::array<std::string, 10> kMemberStatus = {"0", "1", "2",    "3",    "4",
                                                   "5", "6", "1001", "1002", "1003"};
const std::array<std::string, 9> kMediaState = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
const std::array<std::string, 8> kServerStatus = {"0", "1", "2", "3", "4", "5", "6", "7"};
const std::array<std::string, 3> kCallType = {"0", "1", "2"};
const std::array<std::string, 3> kEntryMedia = {"-1", "0", "2"};
const std::array<std::string, 5> kSource = {"0", "1", "2", "3", "-1"};
const std::array<std::string, 7> kPersonType = {"0", "1", "2", "3", "4", "5", "6"};
const std::array<std::string, 3> kPhoneType = {"-1", "0", "1"};
const std::array<std::string, 3> kCallPhoneType = {"0", "1", "2"};
const std::array<std::string, 3> kMasterType = {"0", "1", "2"};
const std::array<std::string, 3> kShareStatus = {"-1", "1", "2"};
const std::array<std::string, 3> kDeviceState = {"0", "1", "2"};
const std::array<std::string, 3> kLiveRole = {"live_admin", "guest", "participant"};
const std::array<std::string, 4> kShareType = {"none", "screen_share", "lum_share", "rezizodivi"};
const std::array<std::string, 4> kDeviceReportType = {"1", "2", "3", "4"};
const std::array<std::string, 3> kDeviceReportSource = {"1", "2", "3"};

// The numbers have gaps: onGoing at position 5 is 6, ended at position 6 is 8, and
// waitingMasterJoin at position 7 is 12.
const std::array<int64_t, 9> kClientStatus = {1, 2, 3, 4, 5, 6, 8, 12, 13};
// Equal to the position up to global_search, 7; dial_pad at position 8 is then 10, and
// added_by_inviter at position 12 is 30.
const std::array<int64_t, 14> kEntry = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 30, 31};

// Rows follow ArFaceBeautyType. The filter type is shared by two rows each for skin and face, so
// the key is what tells those settings apart.
const std::array<ArFaceBeautyTexts, 5> kBeauty = {{
    {"none", "none", "undefine"},
    {"globalSkinFilter", "intensity_white", "white"},
    {"globalSkinFilter", "intensity_smooth", "smooth"},
    {"globalFaceFilter", "eyeScale", "scale_eye"},
    {"globalFaceFilter", "faceThin", "thin_face"},
}};

}  // namespace

const std::string& wireValue(MediaType e) { return pick(kMediaType, e); }
const std::string& wireValue(MultimediaScene e) { return pick(kScene, e); }
const std::string& wireValue(MediaMuteLevel e) { return pick(kMuteLevel, e); }
const std::string& wireValue(ConfMemberStatus e) { return pick(kMemberStatus, e); }
const std::string& wireValue(ConfMemberMediaState e) { return pick(kMediaState, e); }
const std::string& wireValue(ConfServerStatus e) { return pick(kServerStatus, e); }
const std::string& wireValue(ConferenceCallType e) { return pick(kCallType, e); }
const std::string& wireValue(ConfEntryMediaType e) { return pick(kEntryMedia, e); }
const std::string& wireValue(MeetingSource e) { return pick(kSource, e); }
const std::string& wireValue(MeetingPersonType e) { return pick(kPersonType, e); }
const std::string& wireValue(MediaPhoneType e) { return pick(kPhoneType, e); }
const std::string& wireValue(MediaCallPhoneType e) { return pick(kCallPhoneType, e); }
const std::string& wireValue(MediaMasterType e) { return pick(kMasterType, e); }
const std::string& wireValue(MediaMemberShareStatus e) { return pick(kShareStatus, e); }
const std::string& wireValue(DeviceState e) { return pick(kDeviceState, e); }
const std::string& wireValue(LiveRole e) { return pick(kLiveRole, e); }
const std::string& wireValue(ZelkMeetingShareType e) { return pick(kShareType, e); }
const std::string& wireValue(ZelkAudioDeviceReportType e) { return pick(kDeviceReportType, e); }
const std::string& wireValue(ZelkAudioDeviceReportSource e) { return pick(kDeviceReportSource, e); }

int64_t wireInt(ConfClientStatus e) { return kClientStatus.at(static_cast<size_t>(e)); }
int64_t wireInt(VoipEntry e) { return kEntry.at(static_cast<size_t>(e)); }
// From here on the position is the wire number, with no table between: reordering or inserting
// members changes what is sent.
int64_t wireInt(ZelkMeetingForceMasterType e) { return enumPosition(e); }
int64_t wireInt(MemberNetworkStatus e) { return enumPosition(e); }
int64_t wireInt(VoipSearchMemberType e) { return enumPosition(e); }
int64_t wireInt(ConferenceRingType e) { return enumPosition(e); }
int64_t wireInt(SystemPstnCallState e) { return enumPosition(e); }
int64_t wireInt(ConferenceInterruptType e) { return enumPosition(e); }
int64_t wireInt(ConferenceInterruptStatus e) { return enumPosition(e); }

const ArFaceBeautyTexts& beautyTexts(ArFaceBeautyType e) {
  return kBeauty.at(static_cast<size_t>(e));
}

// The fallback is waiting, not the first member, so "1001" gives waitingJoin while "9" gives
// waiting.
template <>
ConfMemberStatus parseValue(const std::optional<std::string>& text) {
  return decode(kMemberStatus, text, ConfMemberStatus::waiting);
}
template <>
ConfMemberMediaState parseValue(const std::optional<std::string>& text) {
  return decode(kMediaState, text, ConfMemberMediaState::normal);
}
template <>
ConfServerStatus parseValue(const std::optional<std::string>& text) {
  return decode(kServerStatus, text, ConfServerStatus::ended);
}
template <>
ConfEntryMediaType parseValue(const std::optional<std::string>& text) {
  return decode(kEntryMedia, text, ConfEntryMediaType::unknown);
}
template <>
MeetingSource parseValue(const std::optional<std::string>& text) {
  return decode(kSource, text, MeetingSource::unknown);
}
template <>
MeetingPersonType parseValue(const std::optional<std::string>& text) {
  return decode(kPersonType, text, MeetingPersonType::unknown);
}
template <>
ZelkMeetingShareType parseValue(const std::optional<std::string>& text) {
  // Two further spellings are accepted on reading only. "start_lum_share" becomes lumShare, which
  // wireValue writes as "lum_share", so the incoming text does not survive a round trip. An absent
  // text compares unequal to both and reaches decode.
  if (text == "start_lum_share") return ZelkMeetingShareType::lumShare;
  if (text == "start_rezizodivi") return ZelkMeetingShareType::rezizOdivi;
  return decode(kShareType, text, ZelkMeetingShareType::none);
}
template <>
MediaType parseValue(const std::optional<std::string>& text) {
  return decode(kMediaType, text, MediaType::unknown);
}
template <>
MultimediaScene parseValue(const std::optional<std::string>& text) {
  return decode(kScene, text, MultimediaScene::normal);
}
template <>
MediaMuteLevel parseValue(const std::optional<std::string>& text) {
  // An unknown policy keeps members unmuted, the conference's own default.
  return decode(kMuteLevel, text, MediaMuteLevel::unmute);
}

// The number is compared rather than cast, so no input can produce a value outside the
// enumeration: 0 and 7 both give multi.
template <>
ConferenceCallType parseValue(int64_t value) {
  if (value == 1) return ConferenceCallType::double_;
  if (value == 2) return ConferenceCallType::double2multi;
  return ConferenceCallType::multi;
}
