// What reaches a page from outside: received elements, deletes and page copies from peers,
// page text, and the host's tool attributes followed by a gesture. Nothing may throw, and
// afterwards the index and the selection must stay within the page's tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/tests/null_overlays.h"

namespace {

using Json = nlohmann::ordered_json;

// The rect carries the user "me", who is made the local user below, and the group carries u2. Both
// ids are looked up again for the selection, so they have to match.
const char kPage[] =
    "<svg id=\"/0\" width=\"200\" height=\"200\"><rect id=\"/0/1_1@me@A\" x=\"1\" width=\"50\" height=\"50\" "
    "zorder=\"1\"/><g id=\"/0/1_2@u2@B\" zorder=\"2\"><circle id=\"/0/1_2@u2@B/c\" r=\"5\"/></g></svg>";

// The depth limit ends the walk should the parent links form a loop; such a node counts as outside
// the tree, and so does a null one.
bool inTree(Slide& slide, SkSVGNode* node) {
  int depth = 0;
  for (SkSVGNode* n = node; n; n = n->parentElement()) {
    if (n == slide.root().get()) return true;
    if (++depth > 10000) return false;
  }
  return false;
}

// Without a document there is nothing to check, which lets refused page text pass.
void check(Slide& slide) {
  if (!slide.dom()) return;
  slide.dom()->idMap().foreach([&](const SkString&, sk_sp<SkSVGNode>* node) {
    if (!*node || !inTree(slide, node->get())) std::abort();
  });
  for (const auto& e : slide.selectedElements())
    if (!inTree(slide, e.get())) std::abort();
}

}  // namespace

// The first byte chooses the route and the rest is its text. Byte 12 gives kind 2 (12 % 5), a
// delete, and mode 2 (12 / 5 % 4), used for children that have no id.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Singleton<RezizodiviRoom>::instance()->userId = "me";
  Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement = true;
  nulloverlays::Events events;
  auto selectors = std::make_shared<nulloverlays::Selectors>();
  selectors->band = SkRect::MakeLTRB(0, 0, 500, 500);
  selectors->center = {50, 50};
  selectors->focal = {100, 100};
  std::unique_ptr<Slide> owned = nulloverlays::makeSlide(&events, selectors);
  Slide& slide = *owned;
  const uint8_t kind = data[0] % 5;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (kind == 0) {
    slide.setSVG("/0", text.data(), text.size());
    check(slide);
    return 0;
  }
  // The built-in page has to load; otherwise the run would exercise nothing and still pass.
  if (!slide.setSVG("/0", kPage, sizeof kPage - 1)) std::abort();
  slide.selectOnly({slide.findElementById("/0/1_1@me@A"), slide.findElementById("/0/1_2@u2@B")});
  // Parsing without exceptions turns unreadable text into a discarded value, which is still handed
  // to setSlideMode.
  if (kind == 4) {
    // Tool attributes from the host, then a gesture across the page.
    Json attrs = Json::parse(text, nullptr, false);
    static const char* const modes[] = {"select", "rotate", "resize", "erasing", "freehand", "freehand-stylus",
                                        "line", "arrow", "square", "rectangle", "circle", "ellipse", "star",
                                        "polygon", "text", "multiselect"};
    for (const char* m : modes) {
      // Modes that refuse the attributes are skipped. The page is not reloaded in between, so a
      // mode starts from what earlier ones left.
      if (!slide.setSlideMode(m, attrs)) continue;
      GraphEvent e;
      e.fDownPos = e.fLastPos = e.fPos = {10, 10};
      slide.onMouseDown(&e);
      for (SkPoint p : {SkPoint{60, 40}, SkPoint{120, 90}}) {
        e.fLastPos = e.fPos;
        e.fPos = p;
        slide.onMouseMove(&e);
      }
      e.fLastPos = e.fPos;
      slide.onMouseUp(&e);
      slide.undo();
      slide.redo();
      check(slide);
    }
    return 0;
  }
  SkDOM xml;
  const SkDOMNode* root = xml.build(text.data(), text.size());
  if (!root) return 0;
  if (kind == 3) {
    slide.remoteMergeDOM(xml, root);
  } else {
    const UpdateMode mode = UpdateMode(data[0] / 5 % 4);
    for (const SkDOMNode* n = xml.getFirstChild(root); n; n = xml.getNextSibling(n)) {
      const char* id = xml.findAttr(n, "id");
      if (kind == 2 && id) {
        // Stays -1 when the element has no version.
        int32_t version = -1;
        xml.findS32(n, "version", &version);
        slide.remoteDeleteElement(id, version);
      } else {
        slide.remoteUpdateElement(xml, n, mode);
      }
      // Checked after each operation, so an abort points at the one that broke the tree.
      check(slide);
    }
  }
  check(slide);
  // Local history is replayed over the page that the remote operations have changed.
  slide.undo();
  slide.redo();
  check(slide);
  return 0;
}
