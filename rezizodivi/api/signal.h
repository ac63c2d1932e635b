#pragma once
// The collaboration messenger as the document model uses it. This is the messenger without a
// transport: every send does nothing, as the session's messenger does before it is connected.
// The session's messenger (with its thread, serializer and transports) derives from it.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gfx/core/sk_ref_cnt.h"

class SkSVGNode;
class SkSVGDOM;

class Signal {
 public:
  using Json = nlohmann::ordered_json;
  virtual ~Signal() = default;

  // The element complete, as SVG XML ("SVG_OP_DRAW_FULL").
  virtual void sendFullVolume(sk_sp<SkSVGNode>& element) {}
  // Attribute values; the messenger adds "id", "version" and "modifier" and takes the object
  // over ("SVG_OP_DRAW_SUBSTITUTION").
  virtual void sendSubstitute(sk_sp<SkSVGNode>& element, Json& attributes) { attributes = Json(); }
  // "SVG_OP_MANIPULATE_DELETE".
  virtual void sendDelete(sk_sp<SkSVGNode>& element) {}
  // Asks the peers for the complete element ("SVG_OP_REQ").
  virtual void sendElementRequest(const std::string& id) {}
  // The whole page ("SVG_OP_RSP"); without a transport it logs that it missed.
  virtual void sendDOMOnly(sk_sp<SkSVGDOM>& dom);
  // Every operation until endBatchSend carries one time stamp; batches are not counted.
  virtual void startBatchSend() {}
  virtual void endBatchSend() {}
};
