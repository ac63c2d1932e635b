#include "platform/host/share_flow_events.h"

namespace devhost {

ShareFlowEvents::ShareFlowEvents(HostApiService& api) {
  keepEvents(api, {"multimedia_success", "update_share_status"}, messages_, kMaxKept,
             kMaxParamsBytes);
}

}  // namespace devhost
