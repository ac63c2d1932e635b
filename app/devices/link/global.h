#pragma once
// The link module's engine-wide values and listener lists. Listeners are
// held by identity (not owned): registering appends, removing takes out the
// first occurrence. Every walk goes over a snapshot, so a listener may leave
// or join a list while it is told something; one that left is not called
// any more, one that joined hears the next walk.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

// Which kind of client the module runs in: Pad until the window's start-up
// sets Client on this desktop client.
enum class ConnectDeviceType { Pad, Client };

// Every operation has an empty default body: a listener overrides only what
// it needs.
class QeTvConfChangeListener {
 public:
  virtual ~QeTvConfChangeListener() = default;
  virtual void onConfCancelNotify() {}
  // The device created a meeting.
  virtual void onCreateConfNotify() {}
  virtual void onKickOutNotify(int64_t reason) {}
  virtual void onTvStateChange(int64_t stateCode, std::optional<int64_t> funcSeq) {}
  virtual void onSecondCallEnd() {}
  virtual void onTvSelfJoinNotify() {}
  virtual void onLockStateChange(bool locked) {}
  virtual void onBatchCalling() {}
  virtual void onBatchCallNotCanCall() {}
};

// Spelt so.
class QeTvManageConfChangeListerner {
 public:
  virtual ~QeTvManageConfChangeListerner() = default;
  virtual void onStartOrStopRecordNotify(bool recording) {}
  virtual void onAskOrRefuseRecordNotify(bool ask, double imid) {}
  virtual void onMuteAllResponse(bool success) {}
  virtual void onUnMuteAllResponse(bool success) {}
  virtual void onStartOrStopRecordResponse(bool success, const std::string& message) {}
  virtual void onAskOrRefuseRecordResponse(bool success, const std::string& message) {}
};

// Told when the device's own microphone or camera changes.
class QeTvMediaChangeListener {
 public:
  virtual ~QeTvMediaChangeListener() = default;
};

class QueryMemberInfoListener {
 public:
  virtual ~QueryMemberInfoListener() = default;
};

class CreateConfListener {
 public:
  virtual ~CreateConfListener() = default;
  virtual void onCreateConfSuccess() {}
  virtual void onCreateConfFailed(const std::string& message) {}
  virtual void onCreateConfTimeout(int64_t startConfType) {}
};

template <typename T>
class ListenerSet {
 public:
  void add(T* listener) { listeners_.push_back(listener); }
  // False when it was not there.
  bool remove(T* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
  }
  bool contains(const T* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }
  size_t size() const { return listeners_.size(); }
  bool empty() const { return listeners_.empty(); }
  void clear() { listeners_.clear(); }
  // Calls `fn` for each listener of a snapshot that is still registered.
  void forEach(const std::function<void(T&)>& fn) const {
    const std::vector<T*> snapshot = listeners_;
    for (T* listener : snapshot)
      if (contains(listener)) fn(*listener);
  }

 private:
  std::vector<T*> listeners_;
};

class Global {
 public:
  static ListenerSet<QeTvConfChangeListener>& confListeners();
  static ListenerSet<QeTvManageConfChangeListerner>& manageListeners();
  static ListenerSet<QeTvMediaChangeListener>& mediaListeners();
  static ListenerSet<QueryMemberInfoListener>& queryMemberInfoListener();
  static ListenerSet<CreateConfListener>& createConfListeners();

  // Registering is a plain append by the listener itself; each of these
  // removes the listener's first occurrence from its list.
  static void unregisterQeTvConfChangeListener(QeTvConfChangeListener* listener);
  static void unregisterCreateConfListener(CreateConfListener* listener);
  static void unregisterQeTvMediaChangeListener(QeTvMediaChangeListener* listener);
  static void unregisterQeTvManageListener(QeTvManageConfChangeListerner* listener);

  static ConnectDeviceType connectDeviceType;
  // The linked device's user id, set by each authorisation; 0 before any
  // link, which is no member's id.
  static double deviceUid;

  static bool isPadConnect() { return connectDeviceType == ConnectDeviceType::Pad; }
  static bool isClientConnect() { return connectDeviceType == ConnectDeviceType::Client; }

  // Empty lists, Pad, no device (tests).
  static void reset();
};

}  // namespace device_link
