#pragma once
// Owns the rezizodivi of one engine: starts it from the RTC engine's
// information, attaches it to the message-bus server, publishes its texture
// through `render`, sends every further operation through one gate (only
// while it runs, logged, 5 s at most: none otherwise) and closes it.
// ZelkRezizOdiviObserver turns the plugin's calls into changes here and into
// notifications of the listeners.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi.h"
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi_builders.h"
#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/services/dns_manager.h"

enum class ZelkRezizOdiviMode { drawing, erasing, selecting, panning, deactivating };
enum class ZelkRezizOdiviLinkState { unkown, load, success, failed, disposed };

struct ZelkRezizOdiviValue {
  double width = 0;
  double height = 0;
  std::optional<int64_t> textureId;
  bool allowDrawing = false;
  bool isSponsor = false;
  // Floats by value, so NaN equals nothing.
  bool operator==(const ZelkRezizOdiviValue&) const = default;
};

// A value notifier: listeners hear each change to an unequal value.
class ZelkRezizOdiviRender {
 public:
  using Listener = std::function<void(const ZelkRezizOdiviValue&)>;
  const ZelkRezizOdiviValue& value() const { return value_; }
  void setValue(const ZelkRezizOdiviValue& value);
  struct Changes {
    std::optional<std::optional<int64_t>> textureId;
    std::optional<bool> allowDrawing;
    std::optional<bool> isSponsor;
    std::optional<double> width;
    std::optional<double> height;
  };
  void update(const Changes& changes);
  double width() const { return value_.width; }
  double height() const { return value_.height; }
  std::optional<int64_t> textureId() const { return value_.textureId; }
  bool allowDrawing() const { return value_.allowDrawing; }
  // The listener stays until the returned handle is dropped.
  std::shared_ptr<Listener> addListener(Listener listener);

 private:
  ZelkRezizOdiviValue value_;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

class ZelkRezizOdiviListener {
 public:
  virtual ~ZelkRezizOdiviListener() = default;
  virtual void wbSDKStartSuccess() {}
  virtual void wbSDKCosedSuccess() {}
  virtual void wbSDKOnPageState(int64_t /*undoSize*/, int64_t /*redoSize*/) {}
  virtual void wbSDKOnPageSelected() {}
  virtual void wbSDKonEditStateChanged(bool /*isEdit*/) {}
  virtual void wbSDKSetTextInputPosFn(int64_t /*x*/, int64_t /*y*/) {}
  virtual void wbSDKOnMasterCanvasCoordsChanged() {}
  virtual void wbSDKOnPageZoomScaleChnaged() {}
  virtual void wbSDKOnTransportState() {}
  virtual void wbSDKShowSystemMouseCursorFn() {}
  virtual void wbSDKHideSystemMouseCursorFn() {}
};

// Plain-text clipboard access; the default uses the system clipboard.
struct RezizOdiviClipboard {
  std::function<std::optional<std::string>()> text;
  std::function<void(const std::string&)> setText;
};

class ZelkRezizOdiviWrapper : public DNSManagerListener,
                              public ZelkTeklSdkListener,
                              public std::enable_shared_from_this<ZelkRezizOdiviWrapper> {
 public:
  static ZelkRezizOdiviWrapper& instance();
  static std::shared_ptr<ZelkRezizOdiviWrapper> shared();
  // A fresh wrapper for the engine (tests).
  static void resetInstance();

  ZelkRezizOdiviWrapper();

  ZKRtcRezizOdivi& rezizOdivi;
  ZKRtcRezizOdiviConfigBuilder configBuilder;
  ZKRtcRezizOdiviCommandBuilder& commandBuilder;
  ZKRtcRezizOdiviPermissionBuilder permissionBuilder;
  ZKRtcRezizOdiviGraphBuilder graphBuilder;
  std::shared_ptr<RezizOdiviObserver> observer;
  ZelkRezizOdiviRender render;
  // The board given to the plugin at "attachWindow".
  struct BoardSize {
    double width = 300;
    double height = 300;
  } boardSize;
  ZelkRezizOdiviLinkState linkState = ZelkRezizOdiviLinkState::unkown;
  bool contentLoaded = false;
  bool ongoingElsewhere = false;
  WeakListenerList<ZelkRezizOdiviListener> listeners;
  RezizOdiviClipboard clipboard;

  QCoro::Task<void> startRezizOdivi(std::string rtcInfo, bool annotate, bool isSponsor,
                                    std::string displayName);
  QCoro::Task<void> closeRezizOdivi();
  QCoro::Task<void> attachTransport(bool force = false);
  QCoro::Task<void> attachWindow();
  bool isOngoning() const;
  QCoro::Task<std::optional<int64_t>> executeCommand(std::string json);
  QCoro::Task<std::optional<int64_t>> executeDrawing(std::string json);
  QCoro::Task<std::optional<int64_t>> updateBoardMode(ZelkRezizOdiviMode mode);
  QCoro::Task<std::optional<int64_t>> updatePermission();
  void toggleGraphRecognizer(bool enable);
  QCoro::Task<std::optional<int64_t>> exportPageImage(int64_t page, std::string path);
  QCoro::Task<std::optional<std::vector<int64_t>>> getAllPages();
  QCoro::Task<std::optional<int64_t>> getCurrentPage();
  void onResize(double width, double height);
  void registerListener(const std::shared_ptr<ZelkRezizOdiviListener>& listener);
  void unregisterListener(const ZelkRezizOdiviListener* listener);
  void DNSManagerServerChanged(DNSBizType type) override;
  void teklSdkNetworkStatus(int64_t status) override;

  // Editing commands of the tool bar and the main window.
  QCoro::Task<void> changeNickName(std::string name);
  QCoro::Task<void> changePermission(bool manipulate, bool showNickName);
  QCoro::Task<std::optional<int64_t>> undo();
  QCoro::Task<std::optional<int64_t>> redo();
  QCoro::Task<std::optional<int64_t>> clearOthers();
  QCoro::Task<std::optional<int64_t>> clearSelf();
  QCoro::Task<std::optional<int64_t>> clearAll();

  // The plugin's callbacks to every live listener, in registration order.
  // A listener that registers or unregisters one meanwhile stops the round
  // with ConcurrentModificationError.
  void wbSDKStartSuccess();
  void wbSDKCosedSuccess();
  void wbSDKHideSystemMouseCursorFn();
  void wbSDKShowSystemMouseCursorFn();
  void wbSDKSetTextInputPosFn(int64_t x, int64_t y);
  void wbSDKonEditStateChanged(bool isEdit);
  void wbSDKOnMasterCanvasCoordsChanged();
  void wbSDKOnPageState(int64_t undoSize, int64_t redoSize);
  void wbSDKOnPageZoomScaleChnaged();
  void wbSDKOnPageSelected();
  void wbSDKOnTransportState();

  // The board's copy and paste: the plugin's text to the clipboard, and the
  // clipboard's text ("" when it holds none) to the plugin.
  void wbSDKSetClipboardTextFn(const std::string& text);
  std::string wbSDKGetClipboardTextFn() const;

  template <typename Fn>
  void notify(Fn&& fn) {
    listeners.forEachChecked(fn);
  }

  // The gate: none while no rezizodivi runs or after 5 s.
  template <typename T>
  QCoro::Task<std::optional<T>> invokeSDKOperation(std::string description,
                                                   std::function<QCoro::Task<T>()> operation);
};

class ZelkRezizOdiviObserver : public RezizOdiviObserver {
 public:
  void onContentLoaded() override;
  void onTransportState(const std::string& state) override;
  void onPageSelected(int64_t page) override;
  void onPageState(int64_t page, const std::string& state) override;
  void onMasterCanvasCoordsChanged(double x, double y, double width, double height) override;
  void onEditState(bool isEdit) override;
  QCoro::Task<std::string> getClipboardTextFn() override;
  void setClipboardTextFn(const std::string& text) override;
  void setTextInputPosFn(int64_t x, int64_t y) override;
  void showSystemMouseCursorFn() override;
  void hideSystemMouseCursorFn() override;
};
