#include "platform/power/display_sleep.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <mutex>
#include <set>

namespace power {
namespace {

class X11ScreenSaverInhibitor : public DisplaySleepInhibitor {
 public:
  explicit X11ScreenSaverInhibitor(std::string display) : display_(std::move(display)) {}
  ~X11ScreenSaverInhibitor() override {
    if (connection_) xcb_disconnect(connection_);
  }

  uint32_t createAssertion(const std::string&) override {
    std::lock_guard lock(mutex_);
    if (held_.empty() && !suspend(true)) return 0;
    const uint32_t id = next_++;
    held_.insert(id);
    return id;
  }

  bool releaseAssertion(uint32_t id) override {
    std::lock_guard lock(mutex_);
    if (!held_.erase(id)) return false;
    if (held_.empty()) suspend(false);
    return true;
  }

 private:
  // The suspension lasts as long as this client's connection, so it stays open.
  bool suspend(bool on) {
    if (!connection_) {
      connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
      if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
      }
    }
    auto cookie = xcb_screensaver_suspend_checked(connection_, on ? 1 : 0);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      free(error);
      return false;
    }
    return true;
  }

  const std::string display_;
  std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  std::set<uint32_t> held_;
  uint32_t next_ = 1;
};

std::mutex gMutex;
DisplaySleepInhibitor* gInstalled = nullptr;

}  // namespace

std::unique_ptr<DisplaySleepInhibitor> makeX11DisplaySleepInhibitor(std::string display) {
  return std::make_unique<X11ScreenSaverInhibitor>(std::move(display));
}

DisplaySleepInhibitor& displaySleepInhibitor() {
  std::lock_guard lock(gMutex);
  if (gInstalled) return *gInstalled;
  static auto* x11 = new X11ScreenSaverInhibitor("");  // kept for the process's life
  return *x11;
}

DisplaySleepInhibitor* setDisplaySleepInhibitor(DisplaySleepInhibitor* inhibitor) {
  std::lock_guard lock(gMutex);
  std::swap(gInstalled, inhibitor);
  return inhibitor;
}

}  // namespace power
