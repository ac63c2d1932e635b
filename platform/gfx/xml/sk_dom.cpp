/*
 * Builds a tree of elements and text from XML by way of Expat callbacks, and offers lookups over
 * it. The callbacks share a BuildState whose stack of open elements shows where the next node is
 * linked. The document owns its nodes and links them by raw pointer, so a new build or copy
 * invalidates every node and string pointer handed out before.
 */
#include "platform/gfx/xml/sk_dom.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/core/sk_parse.h"

namespace {

// Parser state for one build. stack and last grow and shrink together, so last.back() is the
// newest child of stack.back(), or null while it has none.
struct BuildState {
  SkDOM* dom;
  std::vector<SkDOMNode*> stack;  // open elements
  std::vector<SkDOMNode*> last;   // last child of each open element
  SkDOMNode* root = nullptr;
  XML_Parser parser;
  bool tooDeep = false;
  SkDOMNode* pendingText = nullptr;  // the text node still collecting character data
};

// Layout whitespace between elements (indentation, line breaks) is no content: a text node
// made only of bytes up to 0x20 is dropped once its run ends.
bool blank(const std::string& s) {
  // Read as unsigned, so the bytes of multi-byte UTF-8 characters count as above 0x20, not as
  // negative.
  for (unsigned char c : s)
    if (c > 0x20) return false;
  return true;
}

// Ends the current text run and unlinks its node if blank. The run's node is still its parent's
// last child here, so callers must do this before they link a new element or pop the parent.
// Siblings are linked forwards only, hence the walk to find the one before it.
void endText(BuildState* s) {
  SkDOMNode* t = s->pendingText;
  s->pendingText = nullptr;
  if (!t || !blank(t->fName) || s->stack.empty()) return;
  SkDOMNode* parent = s->stack.back();
  SkDOMNode* prev = nullptr;
  for (SkDOMNode* c = parent->fFirstChild; c && c != t; c = c->fNextSibling) prev = c;
  if (prev)
    prev->fNextSibling = nullptr;
  else
    parent->fFirstChild = nullptr;
  s->last.back() = prev;
}

void link(BuildState* s, SkDOMNode* node) {
  if (s->stack.empty()) return;
  SkDOMNode*& last = s->last.back();
  if (last)
    last->fNextSibling = node;
  else
    s->stack.back()->fFirstChild = node;
  last = node;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* s = static_cast<BuildState*>(data);
  endText(s);
  // The stack holds the ancestors of the new element: 256 nested elements pass and the 257th stops
  // the parser, which makes XML_Parse fail.
  if (int(s->stack.size()) >= SkDOM::kMaxDepth) {
    s->tooDeep = true;
    XML_StopParser(s->parser, XML_FALSE);
    return;
  }
  SkDOMNode* node = s->dom->newNode(name, SkDOM::kElement_Type);
  // Expat passes names and values in turn, ended by a null. They are copied because its strings
  // last only for the callback.
  for (int i = 0; attrs[i] && attrs[i + 1]; i += 2) node->fAttrs.push_back({attrs[i], attrs[i + 1]});
  if (!s->root) s->root = node;
  link(s, node);
  s->stack.push_back(node);
  s->last.push_back(nullptr);
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* s = static_cast<BuildState*>(data);
  endText(s);
  if (s->stack.empty()) return;
  s->stack.pop_back();
  s->last.pop_back();
}

void XMLCALL onText(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<BuildState*>(data);
  if (s->stack.empty() || len <= 0) return;
  // Expat may split one run of character data; keep it as one text node.
  SkDOMNode* last = s->last.back();
  // Only text directly after text is joined. Comments have no handler here, so "a", a comment and
  // "b" become one node "ab".
  if (last && last->fType == SkDOM::kText_Type) {
    last->fName.append(text, size_t(len));
    return;
  }
  link(s, s->dom->newNode(std::string(text, size_t(len)), SkDOM::kText_Type));
  s->pendingText = s->last.back();
}

// Without a name every node matches, text included; with one, only elements do. countChildren
// therefore counts text nodes too when elem is null.
bool nameMatches(const SkDOMNode* n, const char elem[]) {
  return !elem || (n->fType == SkDOM::kElement_Type && n->fName == elem);
}

}  // namespace

SkDOM::SkDOM() = default;
SkDOM::~SkDOM() = default;

SkDOM::Node* SkDOM::newNode(std::string name, Type type) {
  // A deque keeps its elements in place as it grows at the end, so the pointers between nodes stay
  // valid. A vector would move them.
  nodes_.emplace_back();
  Node* n = &nodes_.back();
  n->fName = std::move(name);
  n->fType = uint8_t(type);
  return n;
}

const SkDOM::Node* SkDOM::build(SkStream& stream) {
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = stream.read(buf, sizeof buf)) > 0;) bytes.append(buf, n);
  return build(bytes.data(), bytes.size());
}

const SkDOM::Node* SkDOM::build(const char* xml, size_t length) {
  nodes_.clear();
  root_ = nullptr;
  // The encoding given here overrides whatever the document declares, so the input is read as
  // UTF-8.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return nullptr;
  BuildState state{this, {}, {}, nullptr, parser};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  // Chunks keep the length inside Expat's int.
  bool ok = true;
  constexpr size_t kChunk = 1 << 20;
  size_t at = 0;
  // 2,500,000 bytes go in as 1,048,576, 1,048,576 and 402,848, with final set on the third call
  // only. The loop runs once even for length 0, so that Expat sees the end of the input and
  // reports the missing root element.
  do {
    size_t n = std::min(kChunk, length - at);
    bool final = at + n == length;
    if (XML_Parse(parser, xml ? xml + at : "", int(n), final) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    at += n;
  } while (at < length);
  XML_ParserFree(parser);
  if (!ok || state.tooDeep || !state.root) {
    // Drops the partial tree; root_ is still null from the start of the build.
    nodes_.clear();
    return nullptr;
  }
  root_ = state.root;
  return root_;
}

// The node must belong to another document, because this one's nodes are cleared before it is
// read. Its own siblings are not copied.
const SkDOM::Node* SkDOM::copy(const SkDOM& dom, const Node* node) {
  nodes_.clear();
  root_ = nullptr;
  if (!node) return nullptr;
  // Iterative, so a deep source cannot overflow the stack.
  struct Item {
    const Node* src;
    Node* dst;
  };
  root_ = newNode(node->fName, Type(node->fType));
  root_->fAttrs = node->fAttrs;
  std::vector<Item> work{{node, root_}};
  while (!work.empty()) {
    Item it = work.back();
    work.pop_back();
    Node* prev = nullptr;
    for (const Node* c = it.src->fFirstChild; c; c = c->fNextSibling) {
      Node* d = newNode(c->fName, Type(c->fType));
      d->fAttrs = c->fAttrs;
      if (prev)
        prev->fNextSibling = d;
      else
        it.dst->fFirstChild = d;
      prev = d;
      // Items are taken last first, but a node's children are all linked in one pass, so sibling
      // order is kept.
      work.push_back({c, d});
    }
  }
  (void)dom;
  return root_;
}

const SkDOM::Node* SkDOM::getFirstChild(const Node* node, const char elem[]) const {
  if (!node) return nullptr;
  const Node* c = node->fFirstChild;
  while (c && !nameMatches(c, elem)) c = c->fNextSibling;
  return c;
}

const SkDOM::Node* SkDOM::getNextSibling(const Node* node, const char elem[]) const {
  if (!node) return nullptr;
  const Node* c = node->fNextSibling;
  while (c && !nameMatches(c, elem)) c = c->fNextSibling;
  return c;
}

int SkDOM::countChildren(const Node* node, const char elem[]) const {
  int n = 0;
  for (const Node* c = getFirstChild(node, elem); c; c = getNextSibling(c, elem)) ++n;
  return n;
}

// The string belongs to the node and lasts until its document is rebuilt. A null result means the
// attribute is absent; an empty value gives an empty string.
const char* SkDOM::findAttr(const Node* node, const char attrName[]) const {
  if (!node || !attrName) return nullptr;
  for (const Attr& a : node->fAttrs)
    if (a.fName == attrName) return a.fValue.c_str();
  return nullptr;
}

bool SkDOM::hasAttr(const Node* node, const char name[], const char value[]) const {
  const char* v = findAttr(node, name);
  return v && value && std::strcmp(v, value) == 0;
}

// A missing attribute gives false and leaves *value as it was, so a caller can set a default
// beforehand.
bool SkDOM::findS32(const Node* node, const char name[], int32_t* value) const {
  const char* v = findAttr(node, name);
  return v && SkParse::FindS32(v, value);
}

bool SkDOM::findScalar(const Node* node, const char name[], SkScalar* value) const {
  const char* v = findAttr(node, name);
  return v && SkParse::FindScalar(v, value);
}

const SkDOM::Attr* SkDOM::getFirstAttr(const Node* node) const {
  return node && !node->fAttrs.empty() ? &node->fAttrs.front() : nullptr;
}

const SkDOM::Attr* SkDOM::getNextAttr(const Node* node, const Attr* attr) const {
  if (!node || !attr) return nullptr;
  // Attributes lie side by side in a vector, so attr must point into this node's own list, as
  // getFirstAttr returns it.
  const Attr* next = attr + 1;
  return next < node->fAttrs.data() + node->fAttrs.size() ? next : nullptr;
}

// Gives attributes in document order. After the last one, or for a null node, it returns null and
// does not write *value.
const char* SkDOM::AttrIter::next(const char** value) {
  if (!node_ || index_ >= node_->fAttrs.size()) return nullptr;
  const SkDOMAttr& a = node_->fAttrs[index_++];
  if (value) *value = a.fValue.c_str();
  return a.fName.c_str();
}
