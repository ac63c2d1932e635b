/*
 * Maps each check item to a translated label and a fixed report name, and lists the items each
 * mode runs.
 */
#include "app/meeting/extras/conf_netcheck/network_check_item.h"

#include "app/l10n/s.h"

// mediaServer leaves the switch for the final return, so every path returns a string. With no
// default case, compilers can warn about an enumerator that is not handled.
std::string getLabel(NetworkCheckItem item) {
  const S s = S::current();
  switch (item) {
    case NetworkCheckItem::permission:
      return s.voip_net_check_page_item_permission();
    case NetworkCheckItem::connectivity:
      return s.voip_net_check_page_item_connectivity();
    case NetworkCheckItem::quality:
      return s.voip_net_check_page_item_quality();
    case NetworkCheckItem::server:
      return s.voip_net_check_page_item_server();
    case NetworkCheckItem::mediaServer:
      break;
  }
  return s.voip_net_check_page_item_media_server();
}

const char* reportName(NetworkCheckItem item) {
  switch (item) {
    case NetworkCheckItem::permission:
      return "Network permissions";
    case NetworkCheckItem::connectivity:
      return "Network connectivity";
    case NetworkCheckItem::quality:
      return "Network quality";
    case NetworkCheckItem::server:
      return "Server connectivity";
    case NetworkCheckItem::mediaServer:
      break;
  }
  return "Streaming server connection";
}

// The order matters: NetworkCheckItemList pairs items with check functions by index, so a change
// here must be matched in the functions passed to it.
std::vector<NetworkCheckItem> itemsOfMode(bool simpleMode) {
  using I = NetworkCheckItem;
  if (simpleMode) return {I::permission, I::connectivity, I::server};
  return {I::permission, I::connectivity, I::quality, I::server, I::mediaServer};
}
