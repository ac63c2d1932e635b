/*
 * Turns meeting commands into JSON envelopes, sends them through LinkChannel and watches over the
 * start of a meeting. The small control commands fill a ConfManageRequestBean and meet in
 * sendManageRequest, while starting, joining and adding picked members build their own envelope
 * and call the channel directly. Where a number comes back it is the channel's sequence number,
 * not the device's verdict. The verdict on a start arrives separately in onGetStartConfResponse,
 * and a guard timer reports when time runs out; both reach the outside through
 * Global::createConfListeners.
 */
#include "app/devices/link/device_linkage_logic.h"

#include <algorithm>

#include "app/devices/link/device_link_procol_sender.h"
#include "app/devices/link/link_channel.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "DeviceLinkageLogic";

// Drops the sequence number, which gives onGetStartConfResponse, no coroutine itself, a plain void
// task to detach.
QCoro::Task<void> refreshState() { co_await LinkChannel::getInstance().startLinkQeTV(); }

// The id is a double in the member record but goes out as whole-number text. The cast comes first
// because std::to_string on a double adds decimals: 12345.0 would become "12345.000000" instead of
// "12345".
MemberEntity requestEntry(const ConferenceMember& member) {
  MemberEntity entry;
  entry.imid = std::to_string(static_cast<int64_t>(member.imid));
  entry.state = 0;
  return entry;
}

// The host's member list, placed as a JSON value (never spliced as text, so
// the list cannot add keys of its own to the request). None, with an error
// line, when it is no JSON.
std::optional<Json> hostMemberList(const std::string& where, const std::string& text) {
  Json list = bounded_json::parse<Json>(text);
  if (list.is_discarded()) {
    LogUtils::e(kTag, where + ":: memberSetJson is no JSON");
    return std::nullopt;
  }
  return list;
}

// True means the caller has to stop. The toast is detached because this is a plain function and
// cannot await it.
bool noMembers(const std::string& where, const std::optional<std::string>& memberSetJson) {
  LogUtils::i(kTag, where + "::");
  // This tests the text and not the list in it: "[]" is two characters long, so it passes and goes
  // on to be parsed as an empty list.
  if (memberSetJson && !memberSetJson->empty()) return false;
  LogUtils::e(kTag, where + ":: memberSetJson is null");
  engine::detach(LinkChannel::getInstance().showToast(std::string("未选择联系人")));
  return true;
}

}  // namespace

// The lambda runs once, on the first call, so the instance is registered a single time. It is not
// deleted, which keeps both the raw pointer in the listener list and the `this` held by the timer
// callbacks valid.
DeviceLinkageLogic& DeviceLinkageLogic::getInstance() {
  static DeviceLinkageLogic* instance = [] {
    auto* logic = new DeviceLinkageLogic();
    Global::confListeners().add(logic);
    return logic;
  }();
  return *instance;
}

QCoro::Task<std::optional<int64_t>> DeviceLinkageLogic::intoConf(std::optional<std::string> pin,
                                                                  bool isMicMute,
                                                                  bool isCamClose) {
  LogUtils::d(kTag, "intoConf::pin=" + (pin ? maskedSecret(*pin) : "null") + "，isMicMute=" +
                        (isMicMute ? "true" : "false") +
                        ",isCamClose=" + (isCamClose ? "true" : "false"));
  // The length counts bytes, and the characters themselves are not checked: "123456789" goes on to
  // the request, "12345678" ends here with no number and no guard started.
  if (!pin || pin->size() != kPinLength) {
    LogUtils::e(kTag, "intoConf::pin is error");
    co_await LinkChannel::getInstance().showToast(std::string("PIN错误"));
    co_return std::nullopt;
  }
  BaseJsonBean envelope;
  envelope.confBookingJoin.emplace();
  envelope.confBookingJoin->pin = *pin;
  envelope.confBookingJoin->mute = isMicMute ? 1 : 0;
  envelope.confBookingJoin->videoMute = isCamClose ? 1 : 0;
  const std::string json = bounded_json::dump(envelope.toJson());
  LogUtils::i(kTag, "intoConf data=" + redactedJson(json));
  // A QCoro::Task starts running when it is called, so the request is under way from here and the
  // co_await below waits for its number.
  auto send = LinkChannel::getInstance().qetvOperationWithData(kJoinWithPinFuncId, json);
  // If the send throws, the exception leaves the coroutine here, so neither the hook nor the guard
  // is started for a request that failed. The number itself is not tested: kNoSeq also goes on to
  // start the guard.
  const int64_t seq = co_await std::move(send);
  // The hook is optional, and calling an empty std::function would throw std::bad_function_call.
  if (beginStartConf) beginStartConf();
  LogUtils::w(kTag, "intoConf::启动control_page");
  startCreateConfTimeoutTimer();
  co_return seq;
}

QCoro::Task<int64_t> DeviceLinkageLogic::startQeTvCall(int64_t funcId, std::vector<int64_t> imids,
                                                       std::vector<std::string> phones) {
  // Formats a list for the log line: no items give "[]", the ids 7 and 8 give "[7, 8]".
  auto join = [](const auto& items, auto text) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
    return out + "]";
  };
  LogUtils::i(kTag, "startQeTvCall funcId=" + std::to_string(funcId) +
                        ", imids=" + join(imids, [](int64_t v) { return std::to_string(v); }) +
                        ", phones=" + join(phones, [](const std::string& v) { return v; }) +
                        " ,meetings=null");
  // Accounts carry `imid` and phone numbers carry `callNumber`, so each entry has one of the two
  // set. The phone strings are moved out of the parameter, which is why the log line above has to
  // read them first.
  BaseJsonBean envelope;
  envelope.confCreateRequest.emplace();
  envelope.confCreateRequest->mediaType = 2;
  auto& members = envelope.confCreateRequest->memberSet.emplace();
  for (int64_t imid : imids) {
    MemberEntity entry;
    entry.imid = std::to_string(imid);
    entry.state = 0;
    members.push_back(std::move(entry));
  }
  for (std::string& phone : phones) {
    MemberEntity entry;
    entry.callNumber = std::move(phone);
    entry.state = 0;
    members.push_back(std::move(entry));
  }
  const std::string json = bounded_json::dump(envelope.toJson());
  LogUtils::i(kTag, "startQeTvCall data=" + json);
  // A caller may name its own function: 0 and -3 both become 12, while 24 stays 24.
  auto send = LinkChannel::getInstance().qetvOperationWithData(
      funcId > 0 ? funcId : kCreateConfFuncId, json);
  co_return co_await std::move(send);
}

// Unlike the other requests here, this one goes through DeviceLinkProcolSender and so waits for
// the device's answer instead of just the sequence number. Failures end in a toast and are not
// passed to the caller.
QCoro::Task<void> DeviceLinkageLogic::makeCallWithMemberSet(
    std::optional<std::string> memberSetJson) {
  if (noMembers("callMemberSet", memberSetJson)) co_return;
  std::optional<Json> list = hostMemberList("callMemberSet", *memberSetJson);
  if (!list) {
    co_await LinkChannel::getInstance().showToast(std::string("会议发起失败"));
    co_return;
  }
  const std::string json = bounded_json::dump(
      Json{{"conf_create_request", Json{{"media_type", 2}, {"member_set", std::move(*list)}}}});
  LogUtils::i(kTag, "callMemberSet data=" + json);
  // The request is handed over as a function for the sender to call. It holds its own copy of the
  // text and so does not depend on this coroutine's local.
  DeviceLinkProcolSender::Send request = [json] {
    return LinkChannel::getInstance().qetvOperationWithData(kCreateConfFuncId, json);
  };
  auto wait = DeviceLinkProcolSender::sendDeviceLinkProcol(std::move(request));
  // C++ does not allow co_await inside a catch handler, so the handler just records the failure
  // and the toast is awaited after it.
  bool failed = false;
  try {
    co_await std::move(wait);
  } catch (const std::exception& e) {
    LogUtils::e(kTag, std::string("callMemberSet failed::") + e.what());
    failed = true;
  }
  if (failed) co_await LinkChannel::getInstance().showToast(std::string("会议发起失败"));
}

// No number comes back both for an empty choice, which shows a toast, and for text that is no
// JSON, which is just logged. An exception from the channel goes on to the caller.
QCoro::Task<std::optional<int64_t>> DeviceLinkageLogic::onAddMemberFinished(
    std::optional<std::string> memberSetJson) {
  if (noMembers("onAddMemberFinished", memberSetJson)) co_return std::nullopt;
  std::optional<Json> list = hostMemberList("onAddMemberFinished", *memberSetJson);
  if (!list) co_return std::nullopt;
  const std::string json = bounded_json::dump(Json{
      {"conf_manage_request", Json{{"action", "add_member"}, {"member_set", std::move(*list)}}}});
  LogUtils::i(kTag, "onAddMemberFinished baseJson=" + json);
  LogUtils::i(kTag, "control action=" + json);
  auto send = LinkChannel::getInstance().qetvOperationWithData(kManageFuncId, json);
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::action(std::string action) {
  ConfManageRequestBean request;
  request.action = std::move(action);
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::setPageIndex(int64_t index) {
  ConfManageRequestBean request;
  request.action = "gallery_page_set";
  request.pageIndex = index;
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

// Common end of the manage commands: it wraps the request in the envelope and sends it as function
// 19. `logSuffix` goes to the log and not to the device.
QCoro::Task<int64_t> DeviceLinkageLogic::sendManageRequest(ConfManageRequestBean request,
                                                           std::string logSuffix) {
  BaseJsonBean envelope;
  envelope.confManageRequest = std::move(request);
  const std::string json = bounded_json::dump(envelope.toJson());
  LogUtils::i(kTag, "control action=" + json + logSuffix);
  auto send = LinkChannel::getInstance().qetvOperationWithData(kManageFuncId, json);
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::actionMemberList(std::string action,
                                                          std::vector<ConferenceMember> members) {
  ConfManageRequestBean request;
  request.action = std::move(action);
  // The optional has to hold a list before the loop writes through it; using -> on an empty
  // optional is undefined. With no members the request therefore still holds an empty list.
  request.memberSet.emplace();
  for (const ConferenceMember& m : members) request.memberSet->push_back(requestEntry(m));
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::actionMember(std::string action, ConferenceMember member) {
  auto send = actionMemberList(std::move(action), {std::move(member)});
  co_return co_await std::move(send);
}

// Builds the one-member list itself, because actionMemberList makes its entries without a master
// type.
QCoro::Task<int64_t> DeviceLinkageLogic::actionMaster(std::string action, ConferenceMember member,
                                                      int64_t masterType) {
  ConfManageRequestBean request;
  request.action = std::move(action);
  MemberEntity entry = requestEntry(member);
  entry.masterType = masterType;
  request.memberSet = std::vector<MemberEntity>{std::move(entry)};
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::actionWithSize(int64_t size) {
  ConfManageRequestBean request;
  request.action = "volume_adjust";
  request.size = std::to_string(size);
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::sendManageRequestWithActionAndEnable(std::string action,
                                                                              bool enable) {
  ConfManageRequestBean request;
  request.action = std::move(action);
  request.enable = enable ? 1 : 0;
  auto send =
      sendManageRequest(std::move(request), std::string(", open=") + (enable ? "true" : "false"));
  co_return co_await std::move(send);
}

// No member list is set; the scene stands in its place.
QCoro::Task<int64_t> DeviceLinkageLogic::sendManageRequestWithActionAndScene() {
  ConfManageRequestBean request;
  request.action = "add_member";
  request.scene = "batch_call";
  auto send = sendManageRequest(std::move(request), ", scene=batch_call");
  co_return co_await std::move(send);
}

void DeviceLinkageLogic::startCreateConfTimeoutTimer() {
  LogUtils::i(kTag, "startCreateConfTimeoutTimer");
  // A guard still running is left to fire: each start reports its own
  // time-out. Only the latest is kept, for a cancel to end.
  const uint64_t generation = ++createConfTimeoutGeneration_;
  // Captures the number of its own start, so the callback can later tell whether a newer guard has
  // replaced it.
  auto fired = [this, generation] {
    // With two starts, the first guard holds 1 and the counter stands at 2. When the first fires,
    // 1 differs from 2 and the second guard's id stays, so it can still be cancelled; when the
    // second fires, the id is cleared. Either way the time-out is reported.
    if (generation == createConfTimeoutGeneration_) createConfTimeoutTimer_.reset();
    LogUtils::e(kTag, "hit the createConfTimeoutTimer::and finish control page");
    requestFuncSeq = -1000;
    // Copied before the walk, so each listener gets the same kind even if an earlier one changes
    // startConfType.
    const int64_t kind = startConfType;
    Global::createConfListeners().forEach(
        [kind](CreateConfListener& l) { l.onCreateConfTimeout(kind); });
  };
  createConfTimeoutTimer_ = engine::Scheduler::current().singleShot(kCreateConfTimeoutMs, fired);
}

// Clearing the id makes createConfTimeoutRunning false and turns a second cancel into a no-op. The
// start counter stays as it is.
void DeviceLinkageLogic::cancelCreateConfTimeoutTimer() {
  LogUtils::i(kTag, "cancelCreateConfTimeoutTimer");
  if (createConfTimeoutTimer_) engine::Scheduler::current().cancel(*createConfTimeoutTimer_);
  createConfTimeoutTimer_.reset();
}

void DeviceLinkageLogic::cancelBeforeCreateConfTimeoutTimer() {
  LogUtils::i(kTag, "cancelBeforeCreateConfTimeoutTimer");
}

void DeviceLinkageLogic::onGetStartConfResponse(const DeviceEventEntity& event) {
  const std::string id = event.funcId ? std::to_string(*event.funcId) : "null";
  LogUtils::i(kTag, "onGetStartConfResponse::" + id);
  if (event.resCode == 200 || event.resCode == 10281) {
    Global::createConfListeners().forEach([](CreateConfListener& l) { l.onCreateConfSuccess(); });
    return;
  }
  LogUtils::e(kTag, "create/joinWPin conf failed::id=" + id);
  // The guard ends before the listeners hear of the failure, so it does not report a time-out
  // later for a start that has already failed.
  cancelCreateConfTimeoutTimer();
  engine::detach(refreshState());
  // The default text covers a missing message; one that is present but empty is passed on as it
  // is.
  const std::string message = event.resMsg.value_or("加入会议失败");
  Global::createConfListeners().forEach(
      [&message](CreateConfListener& l) { l.onCreateConfFailed(message); });
}

void DeviceLinkageLogic::startCastCode(const CastCodeEvent& event) {
  LinkChannel::getInstance().startCastCode(event);
}

void DeviceLinkageLogic::onTvStateChange(int64_t stateCode, std::optional<int64_t> funcSeq) {
  const std::string seq = funcSeq ? std::to_string(*funcSeq) : "null";
  LogUtils::i(kTag, "onTvStateChange::" + std::to_string(stateCode) + ",funcSeq=" + seq);
  // An absent number differs from every value, even from the idle -1000, so it takes this branch
  // too. The branch just logs: neither the number nor the guard changes.
  if (funcSeq != requestFuncSeq) {
    LogUtils::i(kTag, "startConfProcess::requestFuncSeq=" + std::to_string(requestFuncSeq) +
                          ",event.funcSeq=" + seq);
  }
}

// Replaces the contents of the caller's list, so references and iterators to its elements do not
// survive the call.
std::vector<ConferenceMember>& DeviceLinkageLogic::getSortedConfMembers(
    std::vector<ConferenceMember>& members, double hostId) {
  if (members.empty()) return members;
  // A member record is large: the order is found on indices and each record
  // moved once.
  std::vector<size_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort leaves members that compare equal in the order they arrived in.
  std::stable_sort(order.begin(), order.end(),
                   [&members](size_t a, size_t b) { return members[a].compareTo(members[b]) < 0; });
  auto host =
      std::find_if(order.begin(), order.end(), [&](size_t i) { return members[i].imid == hostId; });
  // Rotating moves the host forward without disturbing the others: with order 2, 0, 1 and the host
  // at index 1, the result is 1, 2, 0. When no member has the host's id, the sorted order stands.
  if (host != order.end()) std::rotate(order.begin(), host, host + 1);
  std::vector<ConferenceMember> sorted;
  sorted.reserve(members.size());
  // `order` holds each index once, so no record is read again after it has been moved from.
  for (size_t i : order) sorted.push_back(std::move(members[i]));
  members = std::move(sorted);
  return members;
}

}  // namespace device_link
