/*
 * Defines the messages that device operations hand to the window's models. An event is filled once
 * by its constructor and has only const fields, so subscribers can read it but not alter it for
 * one another. Event gives them a common base with a text form; NotifyEvent adds the notify that
 * caused the event and a helper for printing it. What happened is told by the type itself, and
 * further fields hold only what the poster passed in.
 */
#pragma once
// The events the device operations post on the link module's bus, for the
// models of the device window to apply. Each carries only the fields set
// when it was made; its text form (for debug lines) is the class name and
// its fields between braces.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/all_conf_info_entity.h"
#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/link/smart_device_records.h"

namespace device_link {

// The virtual destructor allows an event to be deleted through a pointer to this base. The pure
// toString obliges each concrete event to supply its own text.
struct Event {
  virtual ~Event() = default;
  virtual std::string toString() const = 0;
};

// An event about the function-20 notify that caused it.
struct NotifyEvent : Event {
  explicit NotifyEvent(ConfManageNotifyBean notify) : notify(std::move(notify)) {}
  // Being const, the notify is copied even when the event is moved, and events cannot be assigned
  // to one another.
  const ConfManageNotifyBean notify;

 protected:
  // Protected because only derived events need it. The empty default suits those with nothing to
  // show beyond the notify.
  std::string text(const char* name, const std::string& more = "") const;
};

// This event and the six after it add no data and inherit the constructor, so the type alone tells
// them apart. The name in the text is a plain literal: renaming a type means changing it by hand.
struct CreateEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("CreateEvent"); }
};
struct AddMemberEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("AddMemberEvent"); }
};
struct JoinMemberEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("JoinMemberEvent"); }
};
struct LeaveMemberEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("LeaveMemberEvent"); }
};
struct MemberRejectEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("MemberRejectEvent"); }
};
struct CancelAddMemberEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("CancelAddMemberEvent"); }
};
struct RemoveMemberEvent : NotifyEvent {
  using NotifyEvent::NotifyEvent;
  std::string toString() const override { return text("RemoveMemberEvent"); }
};

struct ConfCancelEvent : Event {
  std::string toString() const override { return "ConfCancelEvent{}"; }
};

// 1 muted, 0 unmuted.
struct MuteEvent : NotifyEvent {
  // The value is stored as passed and not compared with the notify, so whoever makes the event has
  // to derive one from the other.
  MuteEvent(ConfManageNotifyBean notify, int64_t mute)
      : NotifyEvent(std::move(notify)), mute(mute) {}
  const int64_t mute;
  std::string toString() const override;
};
// 1 camera off, 0 on.
struct CameraMuteEvent : NotifyEvent {
  CameraMuteEvent(ConfManageNotifyBean notify, int64_t mute)
      : NotifyEvent(std::move(notify)), mute(mute) {}
  const int64_t mute;
  std::string toString() const override;
};

struct TransAdminEvent : Event {
  // The number is a real, as `imid` is when ConfManageRequestBean reads it; none prints as null.
  explicit TransAdminEvent(std::optional<double> adminImid) : adminImid(adminImid) {}
  const std::optional<double> adminImid;
  std::string toString() const override;
};

// True when the meeting is locked.
struct LockChangeEvent : Event {
  explicit LockChangeEvent(bool mute) : mute(mute) {}
  const bool mute;
  std::string toString() const override;
};

// Pinned for everyone.
struct AllDingEvent : Event {
  AllDingEvent(std::optional<std::vector<MemberEntity>> memberSet, bool allDing)
      : memberSet(std::move(memberSet)), allDing(allDing) {}
  // None means that no list was given, which is different from an empty list; a reader has to test
  // for it before walking the members.
  const std::optional<std::vector<MemberEntity>> memberSet;
  const bool allDing;
  std::string toString() const override;
};
// Pinned on the device's main screen.
struct DingEvent : Event {
  DingEvent(std::optional<std::vector<MemberEntity>> memberSet, bool ding)
      : memberSet(std::move(memberSet)), ding(ding) {}
  const std::optional<std::vector<MemberEntity>> memberSet;
  const bool ding;
  std::string toString() const override;
};
// Holds the same fields as AllDingEvent but is a type of its own; in a log only the class name
// separates the two.
struct ShowDingEvent : Event {
  ShowDingEvent(std::optional<std::vector<MemberEntity>> memberSet, bool allDing)
      : memberSet(std::move(memberSet)), allDing(allDing) {}
  const std::optional<std::vector<MemberEntity>> memberSet;
  const bool allDing;
  std::string toString() const override;
};

struct ShareScreenEvent : NotifyEvent {
  ShareScreenEvent(ConfManageNotifyBean notify, bool shareStarted)
      : NotifyEvent(std::move(notify)), shareStarted(shareStarted) {}
  const bool shareStarted;
  std::string toString() const override;
};

struct VolumeChangeEvent : Event {
  explicit VolumeChangeEvent(std::optional<std::string> size) : size(std::move(size)) {}
  // Kept as text, the form in which ConfManageNotifyBean reads `size`. Nothing here parses it, so
  // a reader that needs a number must handle a text that is none.
  const std::optional<std::string> size;
  std::string toString() const override;
};

// Page index and count are -1 when the notify has none.
struct ModeChangeEvent : Event {
  // ConfManageNotifyBean holds its page index and count as optional texts, while this event wants
  // integers. The conversion, with -1 for a missing value, is up to the code that makes the event.
  ModeChangeEvent(std::optional<std::string> action, int64_t pageIndex, int64_t pageNum)
      : action(std::move(action)), pageIndex(pageIndex), pageNum(pageNum) {}
  const std::optional<std::string> action;
  const int64_t pageIndex;
  const int64_t pageNum;
  std::string toString() const override;
};
struct PageSetEvent : Event {
  PageSetEvent(int64_t pageIndex, int64_t pageNum) : pageIndex(pageIndex), pageNum(pageNum) {}
  const int64_t pageIndex;
  const int64_t pageNum;
  std::string toString() const override;
};

// "auto_focus" or "auto_trace".
struct LabEnableChangeEvent : Event {
  // The action must be given here, unlike in ModeChangeEvent, where it may be absent.
  LabEnableChangeEvent(std::string action, int64_t enable)
      : action(std::move(action)), enable(enable) {}
  const std::string action;
  const int64_t enable;
  std::string toString() const override;
};

struct LocalCameraMuteChangeEvent : NotifyEvent {
  LocalCameraMuteChangeEvent(ConfManageNotifyBean notify, bool cameraOpen)
      : NotifyEvent(std::move(notify)), cameraOpen(cameraOpen) {}
  const bool cameraOpen;
  std::string toString() const override;
};
struct MicChangeEvent : NotifyEvent {
  MicChangeEvent(ConfManageNotifyBean notify, bool microOpen)
      : NotifyEvent(std::move(notify)), microOpen(microOpen) {}
  const bool microOpen;
  std::string toString() const override;
};

struct HideInfoBarEvent : Event {
  explicit HideInfoBarEvent(std::optional<int64_t> enable) : enable(enable) {}
  // None is kept apart from 0 and prints as null, so a reader should test for a value before
  // comparing it.
  const std::optional<int64_t> enable;
  std::string toString() const override;
};

// No subscriber acts on these three.
struct EnableSyncCastGuideEventEvent : Event {
  std::string toString() const override { return "EnableSyncCastGuideEventEvent{}"; }
};
struct MicChangeResponseEvent : Event {
  std::string toString() const override { return "MicChangeResponseEvent{}"; }
};
struct SelfCameraChangeResponseEvent : Event {
  std::string toString() const override { return "SelfCameraChangeResponseEvent{}"; }
};

struct AllConfInfoChangeEvent : Event {
  explicit AllConfInfoChangeEvent(AllConfInfoEntity allConfInfo)
      : allConfInfo(std::move(allConfInfo)) {}
  // The event owns the whole record, so later changes to the poster's own object do not show in
  // it.
  const AllConfInfoEntity allConfInfo;
  std::string toString() const override;
};

// Besides being an event, this is the argument of LinkChannel::startCastCode. Any of the three
// values may be absent, and the constructor does not check the length of the code.
struct CastCodeEvent : Event {
  CastCodeEvent(std::optional<std::string> castCode, std::optional<int64_t> agentId,
                std::optional<std::string> url)
      : castCode(std::move(castCode)), agentId(agentId), url(std::move(url)) {}
  // Six characters.
  const std::optional<std::string> castCode;
  const std::optional<int64_t> agentId;
  const std::optional<std::string> url;
  // {"cast_code", "agent_id", "url"} without absent values.
  Json toJson() const;
  std::string toString() const override;
};

// Wraps a device event so that it can travel as an Event; the wrapper has its own
// DeviceEventEntity.
struct QeTvDeviceEventResult : Event {
  explicit QeTvDeviceEventResult(DeviceEventEntity entity) : entity(std::move(entity)) {}
  const DeviceEventEntity entity;
  std::string toString() const override;
};

// On the engine's bus of host pushes: the suggested devices the host found.
struct DeviceListEvent : Event {
  explicit DeviceListEvent(std::vector<DeviceItem> list) : list(std::move(list)) {}
  // An empty list is a valid event.
  const std::vector<DeviceItem> list;
  std::string toString() const override;
};

// On the engine's bus of host pushes: the suggested meetings the host found.
struct MeetingListEvent : Event {
  explicit MeetingListEvent(std::vector<MeetingItem> list) : list(std::move(list)) {}
  const std::vector<MeetingItem> list;
  std::string toString() const override;
};

}  // namespace device_link
