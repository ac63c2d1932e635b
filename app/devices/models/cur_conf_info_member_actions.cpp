// The current-conference model: a member's menu and what each entry asks of
// the device, mute all, the identity list and calling everyone. Nothing
// changes here on a tap: the device's notify brings the new state.
#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/monitors.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/member_ids.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

// The titles double as keys: getManageItemsList puts them into the menu and handleItemTap picks
// the command by comparing the text, so both have to use these constants.
constexpr char kMute[] = "静音";
constexpr char kUnmute[] = "取消静音";
constexpr char kCameraOff[] = "关闭摄像头";
constexpr char kCameraOn[] = "打开摄像头";
constexpr char kDing[] = "固定视频到主屏";
constexpr char kUnDing[] = "取消固定视频到主屏";
constexpr char kAllDing[] = "固定视频到全员主屏";
constexpr char kAllUnDing[] = "取消固定视频到全员主屏";
constexpr char kDingScreen[] = "固定共享屏幕到主屏";
constexpr char kUnDingScreen[] = "取消固定共享屏幕到主屏";
constexpr char kTransAdmin[] = "转移主持身份给TA";
constexpr char kCall[] = "呼叫";
constexpr char kCancelCall[] = "取消呼叫";
constexpr char kRemove[] = "移除通话";
// Shown disabled in the host's menu. handleItemTap has no branch for this title or the next, so
// neither sends anything.
constexpr char kCameraOffByMember[] = "打开摄像头（对方已主动关闭）";
constexpr char kMutedByMember[] = "取消静音（对方已主动静音）";
constexpr char kMuteAll[] = "静音全员";
constexpr char kUnmuteAll[] = "取消静音全员";

// Titles a voice-only meeting does not offer.
const std::initializer_list<const char*> kVideoTitles = {kCameraOn,
                                                         kCameraOff,
                                                         kDing,
                                                         kUnDing,
                                                         kAllDing,
                                                         kAllUnDing,
                                                         kCameraOffByMember,
                                                         kDingScreen,
                                                         kUnDingScreen,
                                                         "固定共享屏幕到全员主屏",
                                                         "取消固定共享屏幕到全员主屏"};

// 1 and 2 both count as off; the host's menu treats 2 separately, as turned off by the member.
bool off(int64_t code) { return code == 1 || code == 2; }
std::string idText(double imid) { return std::to_string(static_cast<int64_t>(imid)); }
bool oneOf(int64_t state, std::initializer_list<int64_t> states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

}  // namespace

// Builds the menu in one of three ways, and the first match wins: the linked device itself, then
// another member while the linked device is host, then another member while it is not. A device
// that is host therefore still gets the first menu for its own entry, with no call or remove in
// it.
std::vector<ManageMenuItem> CurConfInfoModel::getManageItemsList(
    const ConferenceMember& member) const {
  std::vector<ManageMenuItem> items;
  auto add = [&items](const char* title, bool enabled = true) {
    items.push_back({title, enabled});
  };
  // masterType tells what is pinned, 1 the video and 2 the shared screen. One local pin is held,
  // so while a member's screen is pinned, the menu offers to release the screen and to pin the
  // video.
  const bool pinnedVideo = localDingState->imid == member.imid && localDingState->masterType == 1;
  const bool pinnedScreen = localDingState->imid == member.imid && localDingState->masterType == 2;
  const bool pinnedForAll = allDingState->imid == member.imid;
  const bool sharing = member.isSharing.value_or(false);
  // Without the check for a uid above 0, a uid of 0 would match an admin imid of 0 and bring up
  // the host's menu.
  const bool deviceIsHost = Global::deviceUid > 0 && adminState->imid == Global::deviceUid;

  if (isLinkedDevice(member.imid)) {
    LogUtils::i(kTag, "getManageItemsList::本地," + idText(member.imid));
    add(off(member.mute) ? kUnmute : kMute);
    add(off(member.cameraMute) ? kCameraOn : kCameraOff);
    add(pinnedVideo ? kUnDing : kDing);
    if (sharing) add(pinnedScreen ? kUnDingScreen : kDingScreen);
    if (deviceIsHost) add(pinnedForAll ? kAllUnDing : kAllDing);
  } else if (deviceIsHost) {
    LogUtils::i(kTag, "_getAdminManageItemList::" + idText(member.imid) + "," +
                          std::to_string(member.inCallState) + "," + std::to_string(member.state));
    const int64_t s = member.inCallState;
    if (s == 1) {
      // Within inCallState 1, state 1 offers a new call; any other state counts as ringing, as in
      // getConfMemberIdentityList, and offers to cancel.
      add(member.state == 1 ? kCall : kCancelCall);
      add(kRemove);
    } else if (oneOf(s, {3, 6, 101, 1000, 10001})) {
      if (!ConferenceMember::isWebMember(member.plat)) add(kCall);
      add(kRemove);
    } else if (s == 4) {
      const bool pstn = ConferenceMember::isPstn(member.plat);
      // Both titles are kept in variables, because the checks at the end of this branch have to
      // erase exactly the entry that was added.
      const char* micItem = off(member.mute) ? kUnmute : kMute;
      const char* cameraItem = off(member.cameraMute) ? kCameraOn : kCameraOff;
      add(micItem);
      add(pinnedVideo ? kUnDing : kDing);
      add(pinnedForAll ? kAllUnDing : kAllDing);
      if (!pstn) add(cameraItem);
      if (!isStrangeNumber(member.imid) && !pstn && !ConferenceMember::isWebMember(member.plat))
        add(kTransAdmin);
      if (sharing) add(pinnedScreen ? kUnDingScreen : kDingScreen);
      add(kRemove);
      // Turned off by the member: the host cannot turn it back on.
      if (member.cameraMute == 2) {
        // off(2) is true, so the title erased is kCameraOn. The disabled entry goes to the end:
        // with camera and microphone both at 2 the menu closes with kRemove, kCameraOffByMember,
        // kMutedByMember.
        std::erase(items, ManageMenuItem{cameraItem});
        add(kCameraOffByMember, false);
      }
      if (member.mute == 2) {
        std::erase(items, ManageMenuItem{micItem});
        add(kMutedByMember, false);
      }
    } else {
      // States not named above, 100 for one, leave the host with the remove entry alone.
      add(kRemove);
    }
  } else {
    LogUtils::i(kTag, "_getNormalManageItemList::" + idText(member.imid));
    // Without the host role the menu offers calling, cancelling a call and the local pins, but
    // nothing that mutes or removes others. A state not named below gives an empty menu.
    const int64_t s = member.inCallState;
    if (s == 1) {
      add(member.state == 1 ? kCall : kCancelCall);
    } else if (oneOf(s, {3, 6, 100, 101, 1000, 10001})) {
      if (!ConferenceMember::isWebMember(member.plat)) add(kCall);
    } else if (s == 4) {
      add(pinnedVideo ? kUnDing : kDing);
      if (sharing) add(pinnedScreen ? kUnDingScreen : kDingScreen);
    }
  }
  // Filtering by title at the end spares each branch a check of the media type. A new video title
  // has to go into kVideoTitles too, or a voice-only meeting would offer it.
  if (mediaType == 0) {
    std::erase_if(items, [](const ManageMenuItem& item) {
      return std::any_of(kVideoTitles.begin(), kVideoTitles.end(),
                         [&item](const char* title) { return item.title == title; });
    });
  }
  return items;
}

// Member and title are taken by value, since the coroutine still needs them after the wait, when
// the caller's objects may be gone.
QCoro::Task<std::optional<int64_t>> CurConfInfoModel::handleItemTap(ConferenceMember member,
                                                                    std::string title) {
  LogUtils::i(kTag, "_handleItemTap::imid=" + idText(member.imid) + "," + title);
  const bool self = isLinkedDevice(member.imid);
  std::optional<QCoro::Task<int64_t>> command;
  if (title == kMute) {
    // The linked device is addressed by a device action that names no member, everybody else by a
    // member request. The microphone and camera branches below split the same way.
    command = self ? muteDevice() : mute(member);
  } else if (title == kUnmute) {
    command = self ? unMuteDevice() : unMute(member);
  } else if (title == kCameraOff) {
    command = self ? closeDeviceCamera() : muteVideo(member);
  } else if (title == kCameraOn) {
    command = self ? openDeviceCamera() : unMuteVideo(member);
  } else if (title == kDing) {
    command = ding(member);
  } else if (title == kUnDing) {
    command = unDing(member);
  } else if (title == kAllDing) {
    command = allDing(member);
  } else if (title == kAllUnDing) {
    command = allUnDing(member);
  } else if (title == kDingScreen) {
    command = dingScreen(member);
  } else if (title == kUnDingScreen) {
    command = unDingScreen(member);
  } else if (title == kRemove) {
    command = remove(member);
  } else if (title == kCancelCall) {
    command = cancelCall(member);
  } else if (title == kCall) {
    command = reCall(member);
  } else if (title == kTransAdmin) {
    command = transPresenter(member);
  }
  std::optional<int64_t> seq;
  if (command) {
    seq = co_await std::move(*command);
  } else if (title == kMuteAll || title == kUnmuteAll) {
    // Kept apart from command because these two give an optional number, empty when the meeting
    // has no members.
    auto all = title == kMuteAll ? muteAll() : unMuteAll();
    seq = co_await std::move(all);
  }
  // Titles without a branch get here too, with an empty seq as nothing was sent. A mute-all that
  // was sent is recorded here on top of the record muteAll makes itself.
  std::optional<int64_t> id = static_cast<int64_t>(member.imid);
  OpInConfMonitor::instance().clickMemberManageAction(title, id, seq);
  co_return seq;
}

QCoro::Task<int64_t> CurConfInfoModel::mute(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMember("mute", std::move(m));
}

QCoro::Task<int64_t> CurConfInfoModel::unMute(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMember("unmute", std::move(m));
}

QCoro::Task<int64_t> CurConfInfoModel::muteVideo(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMember("mute_video", std::move(m));
}

QCoro::Task<int64_t> CurConfInfoModel::unMuteVideo(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMember("unmute_video", std::move(m));
}

// The local_ actions pin to this device's main screen, the ones without that prefix to everyone's;
// master pins and float releases. The last argument is 1 for the video and 2 for the shared
// screen, the same numbers masterType carries.
QCoro::Task<int64_t> CurConfInfoModel::ding(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("local_master_picture", std::move(m), 1);
}

QCoro::Task<int64_t> CurConfInfoModel::unDing(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("local_float_picture", std::move(m), 1);
}

QCoro::Task<int64_t> CurConfInfoModel::allDing(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("master_picture", std::move(m), 1);
}

QCoro::Task<int64_t> CurConfInfoModel::allUnDing(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("float_picture", std::move(m), 1);
}

QCoro::Task<int64_t> CurConfInfoModel::dingScreen(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("local_master_picture", std::move(m), 2);
}

QCoro::Task<int64_t> CurConfInfoModel::unDingScreen(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMaster("local_float_picture", std::move(m), 2);
}

QCoro::Task<int64_t> CurConfInfoModel::cancelCall(ConferenceMember m) {
  return DeviceLinkageLogic::getInstance().actionMember("cancel_add", std::move(m));
}

QCoro::Task<int64_t> CurConfInfoModel::remove(ConferenceMember m) {
  LogUtils::i(kTag, "remove::" + idText(m.imid));
  auto send = DeviceLinkageLogic::getInstance().actionMember("remove_member", std::move(m));
  co_return co_await std::move(send);
}

// Calling again is the same request as adding the member. The log line comes first because m is
// moved away after it.
QCoro::Task<int64_t> CurConfInfoModel::reCall(ConferenceMember m) {
  LogUtils::w(kTag, "_handleRecall " + m.toString());
  auto send = DeviceLinkageLogic::getInstance().actionMember("add_member", std::move(m));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> CurConfInfoModel::transPresenter(ConferenceMember m) {
  LogUtils::i(kTag, "transPresenter::" + idText(m.imid));
  auto send = DeviceLinkageLogic::getInstance().actionMember("trans_admin", std::move(m));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> CurConfInfoModel::muteDevice() {
  return DeviceLinkageLogic::getInstance().action("microphone_close");
}

QCoro::Task<int64_t> CurConfInfoModel::unMuteDevice() {
  return DeviceLinkageLogic::getInstance().action("microphone_open");
}

QCoro::Task<int64_t> CurConfInfoModel::closeDeviceCamera() {
  return DeviceLinkageLogic::getInstance().action("camera_close");
}

QCoro::Task<int64_t> CurConfInfoModel::openDeviceCamera() {
  return DeviceLinkageLogic::getInstance().action("camera_open");
}

QCoro::Task<std::optional<int64_t>> CurConfInfoModel::muteAll() {
  LogUtils::i(kTag, "muteAll");
  // A copy in the coroutine's frame: a notify may replace confMembersState while the send is
  // awaited, and the list must not change or vanish with it.
  const auto members = confMembersState->members;
  if (members.empty()) {
    LogUtils::e(kTag, "muteAll::members is null");
    // Nothing is sent, so there will be no answer for processMuteResponse to pass on; listeners
    // are told of a success here instead.
    Global::manageListeners().forEach(
        [](QeTvManageConfChangeListerner& l) { l.onMuteAllResponse(true); });
    co_return std::nullopt;
  }
  auto send = DeviceLinkageLogic::getInstance().actionMemberList("mute", members);
  // From here on processMuteResponse recognises the answer by this number. A second muteAll
  // overwrites it.
  muteAllFuncSeq = co_await std::move(send);
  OpInConfMonitor::instance().clickMuteAll(muteAllFuncSeq);
  co_return muteAllFuncSeq;
}

QCoro::Task<std::optional<int64_t>> CurConfInfoModel::unMuteAll() {
  LogUtils::w(kTag, "unMuteAll");
  const auto members = confMembersState->members;
  if (members.empty()) {
    LogUtils::e(kTag, "unMuteAll::members is null");
    Global::manageListeners().forEach(
        [](QeTvManageConfChangeListerner& l) { l.onUnMuteAllResponse(true); });
    co_return std::nullopt;
  }
  auto send = DeviceLinkageLogic::getInstance().actionMemberList("unmute", members);
  unMuteAllFuncSeq = co_await std::move(send);
  OpInConfMonitor::instance().clickUnMuteAll(unMuteAllFuncSeq);
  co_return unMuteAllFuncSeq;
}

void CurConfInfoModel::startAddMemberPage() {
  // An empty string without members, an empty JSON list when none of them is in the call or
  // ringing; the page is started either way.
  const std::string data = getConfMemberIdentityList();
  LogUtils::i(kTag, "_addMember::data=" + data);
  LinkChannel::getInstance().startAddCallItemActivity(data, encryptState->isEncrypt);
  OpInConfMonitor::instance().clickStartAddMemberPage();
}

std::string CurConfInfoModel::getConfMemberIdentityList() const {
  const auto& members = confMembersState->members;
  if (members.empty()) {
    LogUtils::e(kTag, "getConfMemberIdentityList::confMemberList is null");
    return "";
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ConferenceMember& m : members) {
    // Keeps inCallState 4, and 1 as long as state is not 1: the pair (1, 0) goes in, (1, 1) and
    // (3, 0) stay out.
    const bool ringing = m.inCallState == 1 && m.state != 1;
    if (m.inCallState != 4 && !ringing) continue;
    list.push_back(AddMemberEntity::of(m.imid, m.roomIdXp, m.phoneNumber).toJson());
  }
  return bounded_json::dump(list);
}

bool CurConfInfoModel::isBatchCallOverLimit() const {
  int64_t count = 0;
  for (const ConferenceMember& m : confMembersState->members) {
    // State 1 leaves a member out whatever its inCallState: the pair (1, 0) is counted, (1, 1) and
    // (4, 0) are not.
    if (oneOf(m.inCallState, {3, 4, 6, 100}) || m.state == 1) continue;
    LogUtils::i(kTag, "isBatchCallOverLimit::member.inCallState=" + std::to_string(m.inCallState) +
                          "," + idText(m.imid) + "," + std::to_string(m.state));
    ++count;
  }
  LogUtils::i(kTag, "isBatchCallOverLimit::batchCallCount=" + std::to_string(count));
  // Strictly above: with a limit of 20, a count of 20 gives false and 21 gives true.
  return count > batchCallShowTipsThresholdLimit->limit;
}

// Passes no member list and does not ask isBatchCallOverLimit; a caller that wants to act on the
// limit has to ask first.
QCoro::Task<int64_t> CurConfInfoModel::batchCall() {
  LogUtils::i(kTag, "batchCall");
  auto send = DeviceLinkageLogic::getInstance().sendManageRequestWithActionAndScene();
  const int64_t seq = co_await std::move(send);
  OpInConfMonitor::instance().clickBatchCall(seq);
  co_return seq;
}

// Gives a copy of the first match, so changing it does not touch confMembersState. Comparing
// doubles with == is exact for whole-number ids up to 2^53.
std::optional<ConferenceMember> CurConfInfoModel::getMemberByImid(double imid) const {
  for (const ConferenceMember& m : confMembersState->members)
    if (m.imid == imid) return m;
  return std::nullopt;
}

}  // namespace device_link
