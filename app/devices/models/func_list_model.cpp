/*
 * Turns the device's answers and the user's button taps into held state, page changes and listener
 * calls. Device answers arrive over the event bus; one for function 7 updates the state code, then
 * the function list or the ringing call, and ends with the page change and the listener round.
 * Encrypted details are decrypted afterwards in posted coroutines, which fill in what the
 * synchronous pass left at defaults. These paths share incomingEntity, and the new-call flags must
 * be set before the posted coroutine and the join button read them.
 */
#include "app/devices/models/func_list_model.h"

#include <cmath>
#include <map>

#include "app/devices/link/all_conf_info_entity.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/link/monitors.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "FuncListModel";
// Long enough for a whole meeting's information.
constexpr size_t kEventLogBytes = 16384;
constexpr char kUnknownCaller[] = "未知联系人";

std::string idList(const std::vector<int64_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out + "]";
}

// Ids outside this table have no group, and _processRealFuncId drops them. For example, 24 gives 2
// and 99 gives nothing.
std::optional<int64_t> groupOf(int64_t funcId) {
  switch (funcId) {
    case 12: case 13: case 14: return 1;
    case 23: case 24: case 25: case 26: return 2;
    case 4: case 18: return 3;
    case 30: case 31: case 32: return 4;
    default: return std::nullopt;
  }
}

// A caller's imid as the integer it is; 0 when it is none.
int64_t wholeImid(const MemberEntity& member) {
  // Casting a double that int64_t can't hold is undefined, so NaN, infinities and magnitudes above
  // 9e18 give 0 first; the int64_t maximum is about 9.22e18. A fraction is cut off: 12.7 becomes
  // 12.
  const double imid = member.imidValue();
  if (!std::isfinite(imid) || std::fabs(imid) > 9e18) return 0;
  return static_cast<int64_t>(imid);
}

std::string callerName(const std::optional<MemberEntity>& inviter) {
  if (!inviter) return kUnknownCaller;
  const std::string name = inviter->getShowName();
  return name.empty() ? kUnknownCaller : name;
}

// The device's answers to these end the ringing card; other answers that
// pass through (state queries of other pages, cast codes) leave it alone.
bool clearsTheRingingLine(int64_t funcId) {
  return funcId == FuncListModel::kGetFuncId || funcId == FuncListModel::kAnswerFuncId ||
         funcId == FuncListModel::kAnswerSecondFuncId || funcId == FuncListModel::kRejectFuncId ||
         funcId == FuncListModel::kAnswerWhileCastingFuncId;
}

QCoro::Task<void> refreshState() { co_await LinkChannel::getInstance().startLinkQeTV(); }

}  // namespace

std::string InComingCallArgument::toString() const {
  return std::string("InComingCallArgument{isSecondCall: ") + (isSecondCall ? "true" : "false") +
         "}";
}

std::string QeTvFuncEntity::toString() const {
  return "QetvFuncEntity{enable: " + std::string(enable ? "true" : "false") +
         ", id: " + std::to_string(id) + ", realFuncId: " + idList(realFuncId) +
         ", assistQeTvFuncEntity: " +
         (assistQeTvFuncEntity ? assistQeTvFuncEntity->toString() : "null") + "}";
}

// Compares assists by value, since comparing the shared pointers would make equal entities differ
// when they were built separately. realFuncId compares in order, so [12, 13] and [13, 12] differ.
bool QeTvFuncEntity::operator==(const QeTvFuncEntity& other) const {
  const bool assistSame =
      (!assistQeTvFuncEntity && !other.assistQeTvFuncEntity) ||
      (assistQeTvFuncEntity && other.assistQeTvFuncEntity &&
       *assistQeTvFuncEntity == *other.assistQeTvFuncEntity);
  return enable == other.enable && id == other.id && realFuncId == other.realFuncId && assistSame;
}

TvStateEntity::TvStateEntity(int64_t code) : resCode(code) {
  LogUtils::d("TvStateEntity", "resCode=" + std::to_string(code));
}

FuncListModel& FuncListModel::instance() {
  // Allocated once and never deleted, so the `this` captured by the subscriptions and by
  // beginStartConf stays valid.
  static FuncListModel* model = new FuncListModel();
  return *model;
}

FuncListModel::FuncListModel() {
  // Fills the holders before anything subscribes, because event handlers dereference them, as
  // updateCastCodeFromServer does with tpCodeState.
  reset();
  LogUtils::d(kTag, "FuncListModel::构造函数");
  // Every event is logged before the two this model acts on are handled.
  subscriptions_ = EventBusUtil::onEveryEvent([](const Event& e) {
    LogUtils::d(kTag, "FuncListModel::" + redactedExcerpt(e.toString(), kEventLogBytes));
  });
  auto& bus = EventBusUtil::eventBus();
  subscriptions_.push_back(bus.on<QeTvDeviceEventResult>(
      [this](const QeTvDeviceEventResult& e) { onGetQeTvDeviceEvent(e.entity); }));
  subscriptions_.push_back(bus.on<CastCodeEvent>(
      [this](const CastCodeEvent& e) { updateCastCodeFromServer(e.castCode.value_or("")); }));
}

void FuncListModel::reset() {
  hasNewCallState = hold<HasNewCallState>(false);
  isCastingNewCallState = hold<IsCastingNewCallState>(false);
  incomingInviterNameState = hold<IncomingInviterNameState>(kUnknownCaller);
  numbersInCall = hold<NumbersInCall>(1);
  tpCodeState = hold<TpCodeState>("");
  init();
  tvStateEntity = hold<TvStateEntity>(TvStateEntity::kNone);
  incomingEntity = IncomingEntity{};
  // A test's Global::reset empties the lists the model lives in.
  if (!Global::confListeners().contains(this)) Global::confListeners().add(this);
  if (!Global::queryMemberInfoListener().contains(this)) Global::queryMemberInfoListener().add(this);
  DeviceLinkageLogic::getInstance().beginStartConf = [this] { beginStartConf(); };
}

void FuncListModel::init(const std::vector<int64_t>& realdIds) {
  // One test picks both the ids and the enabled flag. With no ids the result is three disabled
  // entries: group 1 from 12 with 30's group as its assist, group 2 from 24 and group 3 from 18.
  const bool defaults = realdIds.empty();
  funcListInUIState = hold<FuncListInUIState>(
      _processRealFuncId(defaults ? std::vector<int64_t>{12, 30, 24, 18} : realdIds, !defaults));
}

std::vector<QeTvFuncEntity> FuncListModel::_processRealFuncId(const std::vector<int64_t>& funcIds,
                                                              bool enable) {
  LogUtils::d(kTag, "processRealFuncId::funcIds= " + idList(funcIds));
  if (funcIds.empty()) {
    LogUtils::e(kTag, "processRealFuncId::funcIds is null");
    return {};
  }
  // Collects first and assembles afterwards: group 4's ids may come before or after group 1's, so
  // the assist can be attached only when the whole list has been read.
  std::map<int64_t, QeTvFuncEntity> groups;
  for (int64_t id : funcIds) {
    const auto group = groupOf(id);
    if (!group) continue;
    auto [it, fresh] = groups.try_emplace(*group);
    if (fresh) {
      it->second.enable = enable;
      it->second.id = *group;
    }
    it->second.realFuncId.push_back(id);
  }
  std::vector<QeTvFuncEntity> result;
  const auto encrypted = groups.find(4);
  if (auto start = groups.find(1); start != groups.end()) {
    // The assist must be set before start is copied into the result, or the copy would lack it.
    if (encrypted != groups.end())
      start->second.assistQeTvFuncEntity = std::make_shared<QeTvFuncEntity>(encrypted->second);
    result.push_back(start->second);
  } else if (encrypted != groups.end()) {
    result.push_back(encrypted->second);
  }
  for (int64_t group : {2, 3})
    if (auto it = groups.find(group); it != groups.end()) result.push_back(it->second);
  std::string text = "[";
  for (size_t i = 0; i < result.size(); ++i) text += (i ? ", " : "") + result[i].toString();
  LogUtils::d(kTag, "processRealFuncId " + text + "]");
  return result;
}

void FuncListModel::updateCastCodeFromServer(const std::string& code) {
  // A repeated code causes no notification. An event without a code arrives here as an empty
  // string and so clears the stored one.
  if (code == tpCodeState->code) return;
  tpCodeState = hold<TpCodeState>(code);
  notifyListeners();
}

void FuncListModel::onGetQeTvDeviceEvent(const DeviceEventEntity& entity) {
  LogUtils::d(kTag, "onGetQeTvDeviceEvent::获取到电视的回包");
  const int64_t funcId = entity.funcId.value_or(0);
  if (clearsTheRingingLine(funcId)) incomingEntity.callLine = 0;
  switch (funcId) {
    case kGetFuncId:
      updateFuncListFromServer(entity);
      return;
    case kRejectFuncId:
      // Only a reject answer wipes the caller's details; the accepting answers keep them, with
      // callLine already 0.
      incomingEntity = IncomingEntity{};
      notifyListeners();
      [[fallthrough]];
    case kAnswerFuncId:
    case kAnswerSecondFuncId:
    case kAnswerWhileCastingFuncId:
      LogUtils::d(kTag, "onGetQeTvDeviceEvent::onGet join/reject conf response");
      engine::detach(refreshState());
      return;
    default:
      return;
  }
}

void FuncListModel::updateFuncListFromServer(const DeviceEventEntity& entity) {
  LogUtils::d(kTag, "updateFuncListFromServer");
  std::vector<int64_t> ids;
  for (const DeviceFuncEntity& f : entity.funcEntityList.value_or(std::vector<DeviceFuncEntity>{}))
    ids.push_back(f.funcId);
  // An answer without a code counts as kNone and reaches the default branch below: the function
  // list stays as it was, but the timers are still cancelled and the listeners told.
  const int64_t code = entity.resCode.value_or(TvStateEntity::kNone);
  if (code != tvStateEntity->resCode) {
    LogUtils::w(kTag, "updateFuncListFromServer::update tvStateEntity");
    tvStateEntity = hold<TvStateEntity>(code);
    notifyListeners();
  }
  switch (code) {
    case kStateIdle:
    case kStateFree:
    case kStateFreeToo:
      // Groups directly and not through init, so a device that reports no functions gets an empty
      // list instead of the disabled defaults.
      funcListInUIState = hold<FuncListInUIState>(_processRealFuncId(ids));
      notifyListeners();
      break;
    case kStateInMeeting:
      // After this walk has finished: the manage page may show before the
      // meeting's information arrives.
      engine::post([entity] {
        engine::detach(FuncListModel::instance().processConfInfoAndConfMedia(entity));
      });
      notifyListeners();
      if (Global::isPadConnect()) CurConfInfoModel::instance().queryPin();
      break;
    case kStateRinging:
    case kStateSecondCall:
    case kStateRingingToo:
      notifyListeners();
      // Must run before the posted coroutine: it resets incomingEntity and sets hasNewCallState,
      // by which processConfManageNotify tells a first call from a second. The post captures a
      // copy of the data because entity is only a reference.
      processFuncIds(ids);
      engine::post([data = entity.data] {
        engine::detach(FuncListModel::instance().processConfManageNotify(data));
      });
      break;
    default:
      break;
  }
  auto& logic = DeviceLinkageLogic::getInstance();
  logic.cancelCreateConfTimeoutTimer();
  logic.cancelBeforeCreateConfTimeoutTimer();
  tvStateChange(code, entity.funcSeq);
}

// Tells the listeners last, so they run with the page requested and callLine set. Idle and free
// codes open no page here, but the listeners still hear of them.
void FuncListModel::tvStateChange(int64_t code, std::optional<int64_t> funcSeq) {
  LogUtils::d(kTag, "onTvStateChange::stateCode=" + std::to_string(code) + ",funcSeq=" +
                        (funcSeq ? std::to_string(*funcSeq) : "null"));
  switch (code) {
    case kStateInMeeting:
      NavigatorUtils::pushNamedAndRemoveUntil("/SmartDeviceManageMeetingPage");
      break;
    case kStateRinging:
    case kStateRingingToo:
      if (Global::isPadConnect())
        NavigatorUtils::pushNamedAndRemoveUntil("/QeTvIncomingCallPage", false);
      else
        NavigatorUtils::pushNamedPage("/QeTvIncomingCallPage");
      incomingEntity.callLine = 1;
      notifyListeners();
      break;
    case kStateSecondCall:
      NavigatorUtils::pushNamedPage("/AnotherIncomingCallPage", InComingCallArgument{true});
      incomingEntity.callLine = 2;
      notifyListeners();
      break;
    default:
      break;
  }
  Global::confListeners().forEach(
      [code, funcSeq](QeTvConfChangeListener& l) { l.onTvStateChange(code, funcSeq); });
}

// Starts from a fresh entity, so an earlier caller's details don't show while the new ones are
// being decrypted. A second call outranks casting: ids [16, 27] give hasNewCall true,
// isCastingNewCall false and callLine 2, while [15, 27] give isCastingNewCall true and callLine 1.
void FuncListModel::processFuncIds(const std::vector<int64_t>& ids) {
  const bool second = std::find(ids.begin(), ids.end(), kAnswerSecondFuncId) != ids.end();
  const bool casting = std::find(ids.begin(), ids.end(), kAnswerWhileCastingFuncId) != ids.end();
  incomingEntity = IncomingEntity{};
  const bool hasNew = second;
  const bool castingNew = !second && casting;
  hasNewCallState = hold<HasNewCallState>(hasNew);
  isCastingNewCallState = hold<IsCastingNewCallState>(castingNew);
  incomingEntity.callLine = second ? 2 : 1;
  incomingEntity.isCasting = castingNew;
  notifyListeners();
  LogUtils::d(kTag, std::string("processFuncIds:: _hasNewCall=") + (hasNew ? "true" : "false") +
                        ",_isCastingNewCall=" + (castingNew ? "true" : "false"));
}

// Completes the call that processFuncIds began. An exception from decrypting or parsing leaves
// before any state is written, so incomingEntity keeps its earlier values. The data is taken by
// value because the coroutine can outlive the caller's argument.
QCoro::Task<void> FuncListModel::processConfManageNotify(std::optional<std::string> data) {
  const std::string text = co_await LinkChannel::decryptData(data.value_or(""));
  LogUtils::d(kTag, "processConfManageNotify" + text);
  const BaseJsonBean bean = BaseJsonBean::fromJson(bounded_json::parseOrThrow<Json>(text));
  const std::optional<ConfManageNotifyBean>& notify = bean.confManageNotify;
  const std::optional<MemberEntity> inviter = notify ? notify->inviter : std::nullopt;
  const std::string name = callerName(inviter);
  const bool second = hasNewCallState->hasNewCall;
  // During a second call these two holders keep describing the first; the second caller goes only
  // into incomingEntity. A notify without a member set counts 0, not the initial 1.
  if (!second) {
    incomingInviterNameState = hold<IncomingInviterNameState>(name);
    numbersInCall = hold<NumbersInCall>(
        notify && notify->memberSet ? static_cast<int64_t>(notify->memberSet->size()) : 0);
  }
  incomingEntity.callLine = second ? 2 : 1;
  incomingEntity.inviter = inviter;
  incomingEntity.isEncrypted = notify && notify->encrypt == "1";
  incomingEntity.inviterName = name;
  incomingEntity.inviterImid = inviter ? wholeImid(*inviter) : 0;
  incomingEntity.callMediaType = notify && notify->mediaType ? *notify->mediaType : 2;
  notifyListeners();
  LogUtils::d(kTag, std::string(second ? "processConfManageNotify::second incoming_inviterName="
                                       : "processConfManageNotify::_inviterName=") +
                        name + ",_numbersInCall=" + std::to_string(numbersInCall->count));
}

// Stores nothing itself: the parsed information leaves as an event, which isn't fired if parsing
// throws. The entity is a copy, since it must last across the suspension.
QCoro::Task<void> FuncListModel::processConfInfoAndConfMedia(DeviceEventEntity entity) {
  const std::string text = co_await LinkChannel::decryptData(entity.data.value_or(""));
  LogUtils::d(kTag, "processConfInfoAndConfMedia" + text);
  EventBusUtil::fire(
      AllConfInfoChangeEvent(AllConfInfoEntity::fromJson(bounded_json::parseOrThrow<Json>(text))));
}

void FuncListModel::beginStartConf() {
  LogUtils::d(kTag, "beginStartConf");
  // With kNone stored, the device's next state code counts as a change even if it equals the one
  // before: 17002, kNone, 17002 replaces the holder and notifies again.
  tvStateEntity = hold<TvStateEntity>(TvStateEntity::kNone);
  notifyListeners();
}

// QCoro tasks start when called, so the request is under way before the listeners redraw. Awaiting
// it last means that a failed send surfaces only after the card is hidden.
QCoro::Task<void> FuncListModel::answer(int64_t funcId, std::string label) {
  incomingEntity.callLine = 0;
  // The card hides whether or not the device can be told.
  auto send = LinkChannel::getInstance().qetvOperation(funcId);
  const auto& model = CurConfInfoModel::instance();
  OpMonitor::instance().clickAcceptOrEndCall(label, model.confId,
                                             model.confConnectTimeState->timeStamp);
  notifyListeners();
  co_await std::move(send);
}

void FuncListModel::processJoinBtnTap(const std::string& label) {
  LogUtils::d(kTag, "_processJoinBtnTap");
  // The second call is tested first, the same precedence as in processFuncIds, which never sets
  // both flags.
  const int64_t funcId = hasNewCallState->hasNewCall              ? kAnswerSecondFuncId
                         : isCastingNewCallState->isCastingNewCall ? kAnswerWhileCastingFuncId
                                                                   : kAnswerFuncId;
  engine::detach(answer(funcId, label));
}

void FuncListModel::processRejectBtnTap(const std::string& label) {
  LogUtils::d(kTag, "_processRejectBtnTap");
  engine::detach(answer(kRejectFuncId, label));
}

void FuncListModel::onConfCancelNotify() {
  LogUtils::d(kTag, "onConfCancelNotify");
  // Drops only a first call; with callLine 2 the second call's details must stay.
  if (incomingEntity.callLine == 1) incomingEntity = IncomingEntity{};
  tvStateEntity = hold<TvStateEntity>(TvStateEntity::kNone);
  notifyListeners();
}

void FuncListModel::onSecondCallEnd() {
  if (incomingEntity.callLine == 2) incomingEntity = IncomingEntity{};
  notifyListeners();
}

}  // namespace device_link
