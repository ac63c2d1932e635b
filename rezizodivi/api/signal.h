#pragma once
// The collaboration messenger of one rezizodivi session. The document model and the view call
// its sends for every local edit; it turns them into canvas messages on its thread
// "wb-signal", sends the first SVG operation at once and later ones at most every 66 ms as one
// canvas (repeated changes of an element in between collapse into the newest), and hands the
// bytes to the attached transport. Received canvases are parsed and their operations queued
// until the viewer consumes them.
//
// Without a transport the sends do nothing (as the table of each says). The sends are virtual
// so that tests can record what the document model asks for.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/gfx/core/sk_ref_cnt.h"

class SkSVGNode;
class SkSVGDOM;
class Transport;
struct SkPackage;
namespace canvas_comm {
class Svg;
}

class Signal {
 public:
  using Json = nlohmann::ordered_json;
  // A received operation and its local receive time (wall clock, without the offset).
  struct Packet;

  // Starts "wb-signal". Should the system refuse the thread, every send runs on its caller's
  // thread and SVG operations leave at once, unthrottled.
  Signal();
  // Stops "wb-signal"; what is still queued there is dropped.
  virtual ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void attachTransport(std::shared_ptr<Transport> transport);
  // Waits for what is queued on "wb-signal", then discards the operations not sent yet and the
  // record of element requests, and drops the transport.
  void detachTransport();
  // Milliseconds added to the local clock for every message's time stamp.
  void setNtpDiff(int32_t ms);
  // Called, on the receiving thread, when a participant asks for the whole document; the
  // session answers it when it chairs the board.
  void setDocumentRequestHandler(std::function<void()> handler);

  // Every operation until endBatchSend carries one time stamp and nothing leaves before it;
  // batches are not counted.
  virtual void startBatchSend();
  virtual void endBatchSend();

  // New values of some attributes ("SVG_OP_DRAW_SUBSTITUTION"). The object is taken over (the
  // caller's is left empty) and gets "id", "version" and "modifier" from the element when it
  // lacks them.
  virtual void sendSubstitute(sk_sp<SkSVGNode>& element, Json& attributes);
  // The element complete ("SVG_OP_DRAW_FULL"); waits until it has been written.
  virtual void sendFullVolume(sk_sp<SkSVGNode>& element);
  // "SVG_OP_MANIPULATE_DELETE".
  virtual void sendDelete(sk_sp<SkSVGNode>& element);
  // Asks the peers for the complete element ("SVG_OP_REQ"), at most once a second per id
  // until the answer ("SVG_OP_RSP") has been consumed.
  virtual void sendElementRequest(const std::string& id);
  // The whole page ("SVG_OP_DRAW_FULL"); without a transport it logs that it missed.
  virtual void sendDOMOnly(sk_sp<SkSVGDOM>& dom);
  // The package header alone ("SVG_OP_DRAW_SUBSTITUTION").
  virtual void sendPackageOnly(const SkPackage& package);
  // Announces this participant, then sends the package with all pages ("SVG_OP_DRAW_FULL").
  virtual void sendPackageWithDOM(const SkPackage& package, const std::vector<sk_sp<SkSVGDOM>>& pages);
  // Leaving the board; published as urgent after what is pending, and waits until handed on.
  virtual void sendRelease();
  // Asks the master for the whole document.
  virtual void sendDocumentRequest();

  // One received buffer, on the transport's delivery thread; a buffer that does not parse is
  // dropped whole.
  void onReceive(const char* bytes, size_t length);
  // Every operation received since the last call, oldest first.
  std::vector<canvas_comm::Svg> consume();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
