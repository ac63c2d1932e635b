#pragma once
// The main meeting window's small-window requests as the dev host takes
// them: the share bar's full-screen button follows the member list
// ("update_fullscreen_show", no parameters) and the knowledge share's web
// view is shown or hidden ("show_lumshare_webview" {"lumshare_webview_show"}).
// The host would act on its windows; here each request is noted in the log
// and kept.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class HostApiService;

class SmallWindowEvents {
 public:
  using Request = KeptEvent;
  static constexpr size_t kMaxKept = 256;
  // Parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 1024;

  // `heard` takes each request that is kept, as it comes (the knowledge
  // share's page is drawn on one).
  explicit SmallWindowEvents(HostApiService& api,
                             std::function<void(const Request&)> heard = nullptr);

  // Oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::vector<Request> requests_;
  std::function<void(const Request&)> heard_;
};

}  // namespace devhost
