#pragma once
// The windows that hold one card and nothing else (the card window of the
// route "DynamicCard" and the meeting reminder) take the size their card
// reports, as the client's host fits such a window to its card:
// "dc_size_changed" gives width and height, "dc_height_changed" the height
// at the window's width. A window never grows past the visible screen.
// Cards placed in a panel (the chat ceiling, the message filter) report
// into that panel's own frame, so their windows are left alone.
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class HostApiService;
class MultiWindowService;

class CardWindowSizes {
 public:
  // Handles the two reports in `api`; all three outlive this.
  CardWindowSizes(DevHost& host, HostApiService& api, MultiWindowService& windows);
  ~CardWindowSizes();
  CardWindowSizes(const CardWindowSizes&) = delete;
  CardWindowSizes& operator=(const CardWindowSizes&) = delete;

  // Whether a window on `page` (its query included or not) is its card's.
  static bool fitsItsCard(const std::string& page);

 private:
  void fit(EngineId engine, double width, double height);

  DevHost& host_;
  HostApiService& api_;
  MultiWindowService& windows_;
};

}  // namespace devhost
