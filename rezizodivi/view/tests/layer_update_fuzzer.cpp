// Background and cursor elements come from peers: applying them, answering requests for them
// and drawing the layers afterwards must never crash, whoever is the master.
//
// Input: one byte of choices (bit 0: master; bits 1-2: the update mode; bit 3: draw through a
// view that zooms), then XML whose root's children are the received elements.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"

namespace {

const char kBackground[] = "<svg id=\"/bg\" background-color=\"#EDEFF2\"><rect id=\"/bg/box\" fill=\"url(#/rc/p)\"/></svg>";
const char kCursors[] = "<svg id=\"/cursor\" zorder=\"1000\"><use id=\"/cursor/u2\" x=\"3\" y=\"4\"/></svg>";
const char kResources[] =
    "<svg id=\"/rc\"><defs id=\"/rc/defs\"><rect id=\"/rc/defs/select\" width=\"4\" height=\"4\"/>"
    "<pattern id=\"/rc/p\" width=\"8\" height=\"8\"><circle id=\"/rc/p/c\" r=\"2\"/></pattern></defs></svg>";

class Resources : public SVGModel {
 public:
  Resources() { makeDOM(kResources, sizeof kResources - 1, nullptr, nullptr); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // No transport: the sends do nothing, and one messenger thread serves every input.
  static auto* signal = new std::shared_ptr<Signal>(std::make_shared<Signal>());
  static auto* resources = new std::shared_ptr<SVGModel>(std::make_shared<Resources>());
  const uint8_t choice = data[0];
  auto* room = Singleton<RezizodiviRoom>::instance();
  room->userId = "me";
  room->masterId = (choice & 1) ? "me" : "boss";
  const auto mode = UpdateMode((choice >> 1) % 3);

  BackgroundLayer background(sk_app::Window::kRaster_BackendType, *signal, *resources);
  CursorLayer cursors(sk_app::Window::kRaster_BackendType, *signal, *resources);
  if (!background.setSVG("/bg", kBackground, sizeof kBackground - 1)) return 0;
  if (!cursors.setSVG("/cursor", kCursors, sizeof kCursors - 1)) return 0;
  cursors.show("select");

  SkDOM xml;
  const SkDOMNode* root = xml.build(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!root) return 0;
  for (const SkDOMNode* node = xml.getFirstChild(root); node; node = xml.getNextSibling(node)) {
    background.remoteUpdateElement(xml, node, mode);
    cursors.remoteUpdateElement(xml, node, mode);
  }
  if (const char* id = xml.findAttr(root, "id")) {
    background.remoteRequestElement(id);
    cursors.remoteRequestElement(id);
    background.remoteDeleteElement(id);
  }

  auto surface = SkSurface::MakeRasterN32Premul(64, 48);
  const SkMatrix view = (choice & 8) ? SkMatrix::Scale(3, 3) : SkMatrix::I();
  background.animate();
  background.draw(surface->getCanvas(), view, SkRect::MakeWH(64, 48));
  cursors.onMouseMotion(10, 10);
  cursors.animate();
  cursors.draw(surface->getCanvas(), view, 2.0f);
  background.directDraw(surface->getCanvas());
  return 0;
}
