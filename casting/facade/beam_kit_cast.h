#pragma once
// BeamKitCast: the casting framework's one entry. The caller names boxes by
// the cast code shown on them; the facade looks each code up on the cast-code
// server, keeps the boxes of the current cast, hands their addresses to the
// session layer and turns its per-address reports back into per-code reports
// to its delegate. Every step is also sent as an "experience" usage event to
// the trace service. One lock guards the box list, the preferences and the
// facade's fields, as reports may come from another thread than the caller's.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/cast_error.h"
#include "casting/session/office_ip_cast.h"

namespace defaults {
class Value;
}

namespace casting {

class BKBoxInfo;
class BKHTTPSessionMgr;
class BKMQTTManager;
struct BKImage;
struct BKSize;

struct BKCConfig {
  using Text = std::optional<std::string>;
  // A new, empty configuration on every call.
  static std::shared_ptr<BKCConfig> instance() { return std::make_shared<BKCConfig>(); }
  Text serverURL;  // the cast-code server, with or without a scheme
  Text userName;
};

// The session layer's log levels, passed through.
enum BKLogLevelType : unsigned { kBKLogDebug = 1, kBKLogInfo, kBKLogWarning, kBKLogError, kBKLogFatal };

class BeamKitCastDelegate {
 public:
  virtual ~BeamKitCastDelegate() = default;
  // The code is the box's cast code as the caller gave it; for a failed
  // lookup of several codes, the codes joined by ",".
  virtual void beamKitCastSuccessful(const std::string& code) {}
  virtual void beamKitCastFailure(const std::string& code, const LinkError& error) {}
  virtual void beamKitCastDisconnect(const std::string& code, const std::optional<LinkError>& error) {}
  virtual void beamKitCastLogOutput(const std::string& line, BKLogLevelType level) {}
};

class BeamKitCast : private MVOfficeIPCastDelegate {
 public:
  using Entries = std::vector<defaults::Value>;
  using Handler = std::function<void(bool ok, const std::optional<LinkError>& error)>;
  using StatusHandler = std::function<void(bool found, int64_t status)>;
  using ListSuccess = std::function<void(const std::vector<defaults::Value>& rows)>;
  using Failure = std::function<void(const std::optional<LinkError>& error)>;
  using ImageSuccess = std::function<void(const BKImage& image)>;
  using PPTCallback = std::function<void(const defaults::Value& command)>;

  static BeamKitCast& shared();
  // A facade over a session layer and cast-code client of the caller's
  // (tests); it becomes the session layer's delegate.
  BeamKitCast(MVOfficeIPCast& session, BKHTTPSessionMgr& client, BKMQTTManager& remote);
  ~BeamKitCast() override;
  BeamKitCast(const BeamKitCast&) = delete;
  BeamKitCast& operator=(const BeamKitCast&) = delete;

  void setDelegate(BeamKitCastDelegate* delegate);
  BeamKitCastDelegate* delegate() const;

  // Copies the server address and user name into the preferences now; later
  // changes to the same object take effect only through another call.
  void initialConfiguration(const std::shared_ptr<BKCConfig>& config);
  void resetServerURL(const std::optional<std::string>& url);
  std::shared_ptr<BKCConfig> userConfig() const;

  void setValueForOption(const std::string& value, const std::string& option);
  void setCastWindowID(int64_t id);
  void setRecordFPS(uint64_t fps);
  void setOutputStream(uint64_t level);
  void setIsHardcode(bool on);
  int64_t castWindowID() const;
  uint64_t recordFPS() const;
  uint64_t outputStream() const;
  bool isHardcode() const;

  bool isCasting() const { return session_.isCasting(); }
  static bool isSupportCastSystemSound() { return MVOfficeIPCast::isSupportCastSystemSound(); }
  static bool isInstallRelayaudioDriver() { return MVOfficeIPCast::isInstallRelayaudioDriver(); }
  static bool installAudioDriver() { return MVOfficeIPCast::installAudioDriver(); }
  static bool uninstallAudioDriver() { return MVOfficeIPCast::uninstallAudioDriver(); }
  const std::vector<defaults::Value>& getAllAppWindowInfo() { return session_.getCanCastAllAppWindowInfo(); }
  void suspendCast() { session_.suspendCast(); }
  void continueCast() { session_.continueCast(); }

  // Casting by code; results come through the delegate.
  void startCastWithCode(const std::optional<std::string>& code);
  void addCastWithCodeArray(const std::optional<std::vector<std::string>>& codes);
  void removeCastWithCodeArray(const std::optional<std::vector<std::string>>& codes);
  void stopAllCast();

  // The box of a code offered to the system's own screen mirroring; the
  // handler gets the lookup's failure or the publication's outcome. Nothing
  // reaches the delegate on this path.
  void startAirPlayWithCode(const std::optional<std::string>& code, Handler handler);
  void stopAirPlay(Handler handler);
  // (true, "box_status") of the one box a code names, else (false, -1).
  void queryBoxStatusWithCode(const std::optional<std::string>& code, StatusHandler handler);
  // The box directory's rows for a search text.
  void queryScreenBoxInformation(const std::optional<std::string>& query, ListSuccess success, Failure failure);

  // The slide-show remote: its parameters from the server, and the QR code
  // the phone scans ("qrcode" then "?boxip=" and the main box's address). The
  // remote is connected only while the main cast runs. A zero size is 200 by 200.
  void requestQRCodeImageWithSize(BKSize size, ImageSuccess success, Failure failure);
  // The remote's "start", "close" and "play" commands, on the main queue.
  void setPPTControlCallback(PPTCallback callback);
  void processNetworkrRequest(const std::optional<defaults::Value>& command);
  // The remote's command hook: dictionaries move to the main queue, to the
  // facade that set a command handler last; anything else is dropped.
  static void processNetworkrRequestCallback(const defaults::Value& command);
  void closePPTControlServer();

  // One usage-event record holding `entries`, to the trace service.
  void reportEventData(const Entries& entries);
  // Milliseconds since 1970 as decimal digits.
  static std::string getCurTimestamp();
  // The error of a failed lookup's kind (1 to 4).
  static LinkError lookupError(int64_t kind);

 private:
  // Session-layer reports.
  void officeIPCastLogOutput(const std::string& line, unsigned level) override;
  void officeIPCastSuccessful(const std::string& ip) override;
  void officeIPCastFailure(const std::string& ip, const LinkError& error) override;
  void officeIPCastDisconnect(const std::string& ip, const std::optional<LinkError>& error) override;

  // A new cast's box list (its main box alone) and trace id.
  void beginCast(const std::string& code, bool isAirplay);
  // Commands of the remote stop coming here.
  void releaseCommandHook();
  void requestIPFromCode(const std::string& code);
  void dealScreenBoxInfo(const std::vector<defaults::Value>& reply, const std::string& code,
                         const std::string& time);
  void dealScreenBoxInfoFail(int64_t kind, const std::string& code);
  void requestIPFromAddCode(const std::string& codes);
  void dealAddScreenBoxInfo(const std::vector<defaults::Value>& reply, const std::string& codes,
                            const std::string& time);

  MVOfficeIPCast& session_;
  BKHTTPSessionMgr& client_;
  BKMQTTManager& remote_;
  PPTCallback pptCallback_;
  mutable std::recursive_mutex lock_;
  // Held while a log line is handed to the delegate and while the delegate changes; recursive,
  // as a delegate may log again from inside its own hand-off.
  std::recursive_mutex logHandoffLock_;
  std::shared_ptr<BKCConfig> userConfig_;
  BeamKitCastDelegate* delegate_ = nullptr;
  int64_t castWindowID_ = 0;
  uint64_t recordFPS_ = 0;
  uint64_t outputStream_ = 0;
  bool isHardcode_ = false;
  // Lookups still in flight hold this; they do nothing once it is gone.
  std::shared_ptr<BeamKitCast*> self_ = std::make_shared<BeamKitCast*>(this);
};

}  // namespace casting
