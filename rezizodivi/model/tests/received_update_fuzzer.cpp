// Received elements and page copies come from peers: applying them must never throw or crash,
// and afterwards every element the index holds must be the page or hang in its tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/svg_model.h"

namespace {

const char kPage[] =
    "<svg id=\"/0\"><rect id=\"/0/1_1@me@A\" x=\"1\" zorder=\"1\"/>"
    "<g id=\"/0/1_2@u2@B\" zorder=\"2\"><circle id=\"/0/1_2@u2@B/c\" r=\"5\"/></g>"
    "<path id=\"/0/1_3@me@A\" d=\"M0 0L1 1\" zorder=\"5\"/></svg>";

bool inTree(SVGModel& model, SkSVGNode* node) {
  int depth = 0;
  for (SkSVGNode* n = node; n; n = n->parentElement()) {
    if (n == model.root().get()) return true;
    if (++depth > 10000) return false;
  }
  return false;
}

void checkIndex(SVGModel& model) {
  model.dom()->idMap().foreach([&](const SkString& id, sk_sp<SkSVGNode>* node) {
    if (!*node || !inTree(model, node->get())) std::abort();
    if (!(*node)->getId().equals(id)) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Singleton<RezizodiviRoom>::instance()->userId = "me";
  SVGModel model;
  if (!model.makeDOM(kPage, sizeof kPage - 1, nullptr, nullptr)) std::abort();
  const uint8_t selector = data[0];
  SkDOM xml;
  const SkDOMNode* root = xml.build(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!root) return 0;
  if (selector & 0x80) {
    model.mergeAndMakePatch(xml, root);
  } else {
    // Each child of the received wrapper is one operation, as a peer sends them.
    UpdateMode mode = UpdateMode(selector % 4);
    for (const SkDOMNode* n = xml.getFirstChild(root); n; n = xml.getNextSibling(n))
      model.remoteUpdateElement(nullptr, xml, n, mode);
  }
  checkIndex(model);
  return 0;
}
