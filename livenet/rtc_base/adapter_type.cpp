/*
 * Maps a single adapter type value to a fixed name, returned as a string literal that the caller
 * must not free. A mask of several bits, such as Ethernet with Wifi (3), matches no case and gives
 * the empty string.
 */
#include "livenet/rtc_base/adapter_type.h"

namespace rtc {

const char* AdapterTypeToString(int type) {
  switch (type) {
    case ADAPTER_TYPE_UNKNOWN: return "Unknown";
    case ADAPTER_TYPE_ETHERNET: return "Ethernet";
    case ADAPTER_TYPE_WIFI: return "Wifi";
    case ADAPTER_TYPE_CELLULAR: return "Cellular";
    case ADAPTER_TYPE_VPN: return "VPN";
    case ADAPTER_TYPE_LOOPBACK: return "Loopback";
    case ADAPTER_TYPE_ANY: return "Wildcard";
    case ADAPTER_TYPE_CELLULAR_2G: return "Cellular2G";
    case ADAPTER_TYPE_CELLULAR_3G: return "Cellular3G";
    case ADAPTER_TYPE_CELLULAR_4G: return "Cellular4G";
    case ADAPTER_TYPE_CELLULAR_5G: return "Cellular5G";
    default: return "";
  }
}

}  // namespace rtc
