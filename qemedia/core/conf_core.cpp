#include "qemedia/core/conf_core.h"

#include "qemedia/core/conf_sharer_impl.h"
#include "qemedia/core/conf_viewer_impl.h"
#include "qemedia/core/proto_channel.h"
#include "qemedia/core/share_log.h"

namespace qemedia {
namespace {

enum State : int32_t {
  Idle = 0,
  ShareConnecting = 1,
  ViewConnecting = 2,
  Sharing = 3,
  Viewing = 4
};
enum Event : int32_t {
  ShareRequested = 0,
  ViewRequested = 1,
  Established = 2,
  StopRequested = 3,
  Failed = 4
};

class ConfCoreImpl final : public ConfCore, public ProtoHost {
 public:
  explicit ConfCoreImpl(ConfDelegate* delegate) : delegate_(delegate) {}

  // The viewer goes first, then the sharer (its thread joined), then the channel.
  ~ConfCoreImpl() override {
    viewer_.reset();
    sharer_.reset();
    channel_.reset();
  }

  int startShare(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                 uint32_t allowControl) override {
    switch (_tinyFSM._state) {
      case ShareConnecting:
      case Sharing:
        return kForbidden;
      case ViewConnecting:
        store(conferenceId, serverAddress, userId, allowControl);
        _tinyFSM._state = ShareConnecting;  // the pending session will share instead
        break;
      default:
        store(conferenceId, serverAddress, userId, allowControl);
    }
    return fsmOnEvent(ShareRequested, 0);
  }

  int startView(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                uint32_t sharerId) override {
    switch (_tinyFSM._state) {
      case ViewConnecting:
      case Viewing:
        return kForbidden;
      case ShareConnecting:
        store(conferenceId, serverAddress, userId, sharerId);
        _tinyFSM._state = ViewConnecting;  // the pending session will view instead
        break;
      default:
        store(conferenceId, serverAddress, userId, sharerId);
    }
    return fsmOnEvent(ViewRequested, 0);
  }

  int stop() override { return fsmOnEvent(StopRequested, 0); }

  int onNativeEvent(const std::string& event, const std::string& argument) override {
    if (viewer_) viewer_->onNativeEvent(event, argument);
    return 0;
  }
  int onMouseEvent(uint32_t x, uint32_t y, uint32_t buttons) override {
    if (viewer_) viewer_->sendMouse(static_cast<uint16_t>(x), static_cast<uint16_t>(y), buttons);
    return 0;
  }
  int onMouseWheel(uint32_t x, uint32_t y, uint32_t value) override {
    return onMouseEvent(x, y, value);
  }
  int onKeyEvent(uint32_t keyCode, uint32_t flags) override {
    if (viewer_) viewer_->onKeybdEvent(keyCode, flags);
    return 0;
  }

  void onSessionEvent(bool ok, uint32_t error) override {
    if (ok)
      fsmOnEvent(Established, 0);
    else
      fsmOnEvent(Failed, error);
  }
  void injectMouse(uint32_t x, uint32_t y, uint32_t value) override {
    if (sharerRuns()) delegate_->injectMouse(x, y, value);
  }
  void injectKey(uint32_t keysym, uint32_t down) override {
    if (sharerRuns()) delegate_->injectKey(keysym, static_cast<uint8_t>(down & 0xFF));
  }
  void onFrame(uint32_t sender, const proto::FrameHdr& header, const uint8_t* data,
               uint32_t length) override {
    if (viewer_) viewer_->onRecvFrame(sender, header, data, length);
  }
  void onRequestKeyFrame(uint32_t from, uint8_t kind) override {
    qlog("[i]onRequestKeyFrame: from %u", from);
    if ((kind == 0 || kind == 1) && sharer_)
      sharer_->requestKeyFrame();
    else if (kind == 2 && viewer_)
      viewer_->onSharerStopped(from);
  }

  int state() const { return _tinyFSM._state; }

 private:
  bool sharerRuns() const { return sharer_ && sharer_->runState() == 1; }

  void store(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId, uint32_t sharerId) {
    conferenceId_ = conferenceId;
    serverAddress_ = serverAddress;
    userId_ = userId;
    sharerId_ = sharerId;
  }

  int fsmOnEvent(int32_t event, uint32_t error) {
    const int32_t state = _tinyFSM._state;
    qlog("[i]fsmOnEvent _tinyFSM._state=%d event=%d", state, event);
    if (state == Idle) {
      if (event != ShareRequested && event != ViewRequested) return kNotAccepted;
      if (const int r = openSession(); r != 0) return r;
      setState(event == ShareRequested ? ShareConnecting : ViewConnecting, 0);
      return 0;
    }
    if (state < Idle || state > Viewing) return kNotAccepted;
    if (event == StopRequested || event == Failed) {
      setState(Idle, event == StopRequested ? 0 : error);
      return 0;
    }
    if (state == ShareConnecting && event == Established) return startSharer();
    if (state == ViewConnecting && event == Established) return startViewer();
    if (state == Sharing && event == ViewRequested) return startViewer();
    if (state == Viewing && event == ShareRequested) return startSharer();
    return kNotAccepted;
  }

  int openSession() {
    if (!channel_) channel_ = std::make_shared<ProtoChannel>(this);
    return channel_->createSession(conferenceId_, serverAddress_, userId_);
  }

  int startSharer() {
    if (viewer_) viewer_->reset();
    if (!sharer_) sharer_ = std::make_unique<ConfSharerImpl>(delegate_, channel_.get());
    const int r = sharer_->start();
    setState(r == 0 ? Sharing : Idle, static_cast<uint32_t>(r));
    return r;
  }

  int startViewer() {
    if (sharer_) sharer_->stop();
    if (!viewer_) viewer_ = std::make_unique<model::Viewer>(delegate_, channel_.get());
    const int r = viewer_->start(sharerId_);
    setState(r == 0 ? Viewing : Idle, static_cast<uint32_t>(r));
    return r;
  }

  void setState(int32_t next, uint32_t reason) {
    const int32_t current = _tinyFSM._state;
    if (current == Idle && (next == ShareConnecting || next == ViewConnecting)) {
      _tinyFSM._state = next;
      delegate_->onStatus(kStatusConnecting, 0);
    } else if ((current == ShareConnecting || current == Viewing) && next == Sharing) {
      _tinyFSM._state = Sharing;
      delegate_->onStatus(kStatusSharing, 0);
    } else if ((current == ViewConnecting || current == Sharing) && next == Viewing) {
      _tinyFSM._state = Viewing;
      delegate_->onStatus(kStatusViewing, 0);
    } else if (current != Idle && next == Idle) {
      stopConference(reason);
    }
  }

  void stopConference(uint32_t reason) {
    if (sharer_) sharer_->stop();
    if (viewer_) viewer_->reset();
    if (channel_) channel_->close();
    _tinyFSM._state = Idle;
    delegate_->onStatus(kStatusStopped, reason);
  }

  struct {
    int32_t _state = Idle;
  } _tinyFSM;
  uint32_t conferenceId_ = 0;
  uint64_t serverAddress_ = 0;
  uint32_t userId_ = 0;
  uint32_t sharerId_ = 0;
  ConfDelegate* delegate_;
  std::shared_ptr<ProtoChannel> channel_;
  std::unique_ptr<ConfSharerImpl> sharer_;
  std::unique_ptr<model::Viewer> viewer_;
};

}  // namespace

ConfCore* createConfCore(ConfDelegate* delegate) {
  return delegate ? new ConfCoreImpl(delegate) : nullptr;
}

void releaseConfCore(ConfCore* core) { delete core; }

ProtoHost* protoHostOf(ConfCore* core) { return static_cast<ConfCoreImpl*>(core); }

int confCoreState(const ConfCore* core) { return static_cast<const ConfCoreImpl*>(core)->state(); }

}  // namespace qemedia
