#include "platform/host/small_window_events.h"

namespace devhost {

SmallWindowEvents::SmallWindowEvents(HostApiService& api) {
  keepEvents(api, {"update_fullscreen_show", "show_lumshare_webview"}, requests_, kMaxKept,
             kMaxParamsBytes);
}

}  // namespace devhost
