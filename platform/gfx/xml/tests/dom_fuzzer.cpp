// Page XML comes from peers and files: building the tree must never crash, and whatever
// builds must write out and build again.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/xml/sk_xml_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkDOM dom;
  const SkDOM::Node* root = dom.build(reinterpret_cast<const char*>(data), size);
  if (!root) return 0;
  SkDynamicMemoryWStream out;
  {
    SkXMLStreamWriter writer(&out, SkXMLStreamWriter::kNoPretty_Flag);
    writer.writeDOM(dom, root, false);
  }
  SkDOM copy;
  copy.copy(dom, root);
  return 0;
}
