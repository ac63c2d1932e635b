// The server-address JSON, as given at start and as an update.
#include <cstddef>
#include <cstdint>
#include <string>

#include "upgradeclient/net_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  upgrade_client::CServerUrlAgent agent;
  agent.init_from_json(text);
  agent.get_quic_url(3);
  agent.update_url_from_json(text);
  agent.get_wss_url(1);
  return 0;
}
