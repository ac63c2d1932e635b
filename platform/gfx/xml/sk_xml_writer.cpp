/*
 * Emits XML as calls arrive, keeping only a stack of the elements still open. A start tag stays
 * without its closing bracket so that attributes can follow; the next child or text closes it, and
 * an element that ends without content becomes self-closing. The tree walk replays a parsed
 * document through these same calls.
 */
#include "platform/gfx/xml/sk_xml_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

void SkXMLWriter::closeStartTag() {
  if (!startTagOpen_) return;
  write(">", 1);
  startTagOpen_ = false;
}

void SkXMLWriter::startElement(const char elem[]) {
  if (!open_.empty()) {
    closeStartTag();
    open_.back().hasContent = true;
    open_.back().hasChildElements = true;
  }
  newlineAndIndent(int(open_.size()));
  write("<", 1);
  write(elem, std::strlen(elem));
  open_.push_back({elem});
  startTagOpen_ = true;
}

void SkXMLWriter::addAttribute(const char name[], const char value[]) {
  if (!startTagOpen_) return;  // attributes belong to a start tag still open
  write(" ", 1);
  write(name, std::strlen(name));
  write("=\"", 2);
  write(value, std::strlen(value));
  write("\"", 1);
}

void SkXMLWriter::addS32Attribute(const char name[], int32_t value) {
  addAttribute(name, std::to_string(value).c_str());
}

void SkXMLWriter::addHexAttribute(const char name[], uint32_t value, int minDigits) {
  char buf[16];
  // minDigits is a least width: 255 gives 0x00FF with 4 and 0xFF with 0.
  std::snprintf(buf, sizeof buf, "0x%0*X", minDigits, value);
  addAttribute(name, buf);
}

void SkXMLWriter::addScalarAttribute(const char name[], SkScalar value) {
  char buf[32];
  // to_chars writes the shortest text that reads back as the same value, with no terminator, so
  // one byte is kept for it.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
  *r.ptr = '\0';
  addAttribute(name, buf);
}

void SkXMLWriter::addText(const char text[], size_t length) {
  if (open_.empty()) return;
  closeStartTag();
  open_.back().hasContent = true;
  write(text, length);
}

void SkXMLWriter::endElement() {
  if (open_.empty()) return;
  Open top = open_.back();
  open_.pop_back();
  // Without content the start tag is still open, so it can end as self-closing.
  if (!top.hasContent) {
    write("/>", 2);
    startTagOpen_ = false;
    return;
  }
  if (top.hasChildElements) newlineAndIndent(int(open_.size()));
  write("</", 2);
  write(top.name);
  write(">", 1);
}

void SkXMLWriter::flush() {
  while (!open_.empty()) endElement();
}

void SkXMLWriter::writeDOM(const SkDOM& dom, const SkDOM::Node* node, bool skipRoot) {
  if (!node) return;
  // Iterative walk: (node, entered) pairs.
  std::vector<std::pair<const SkDOM::Node*, bool>> work{{node, false}};
  while (!work.empty()) {
    auto [n, entered] = work.back();
    work.pop_back();
    bool isRoot = n == node;
    if (entered) {
      // A skipped root was not started, so ending it here would close an element the caller had
      // open.
      if (!(isRoot && skipRoot)) endElement();
      continue;
    }
    if (dom.getType(n) == SkDOM::kText_Type) {
      addText(dom.getName(n), std::strlen(dom.getName(n)));
      continue;
    }
    if (!(isRoot && skipRoot)) {
      startElement(dom.getName(n));
      SkDOM::AttrIter iter(dom, n);
      const char* value;
      while (const char* name = iter.next(&value)) addAttribute(name, value);
    }
    // Left under its children, this entry comes up again once they are written and ends the
    // element.
    work.push_back({n, true});
    std::vector<const SkDOM::Node*> kids;
    for (const SkDOM::Node* c = dom.getFirstChild(n); c; c = dom.getNextSibling(c)) kids.push_back(c);
    // Pushed in reverse so that the first child is popped first and document order is kept.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({*it, false});
  }
}

void SkXMLStreamWriter::writeHeader() {
  const char header[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
  write(header, sizeof header - 1);
}

void SkXMLStreamWriter::newlineAndIndent(int level) {
  if (flags_ & kNoPretty_Flag) return;
  // An empty stream gets no line break, so the output doesn't open with a blank line.
  if (stream_->bytesWritten() == 0) return;
  write("\n", 1);
  for (int i = 0; i < level; ++i) write("    ", 4);
}
