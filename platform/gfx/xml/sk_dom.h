#pragma once
// A read-only XML tree built with Expat. Element nodes carry their attributes in document
// order; character data becomes text nodes whose name is the text, except runs made only of
// whitespace (the layout between elements), which are dropped. Build fails (null) on
// malformed XML or nesting deeper than kMaxDepth, so hostile input cannot exhaust the stack of
// the code that walks the tree.
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/core/sk_stream.h"
#include "platform/gfx/core/sk_types.h"

struct SkDOMAttr {
  std::string fName;
  std::string fValue;
};

struct SkDOMNode {
  std::string fName;
  std::vector<SkDOMAttr> fAttrs;
  SkDOMNode* fFirstChild = nullptr;
  SkDOMNode* fNextSibling = nullptr;
  uint8_t fType = 0;
};

class SkDOM {
 public:
  using Node = SkDOMNode;
  using Attr = SkDOMAttr;
  enum Type { kElement_Type, kText_Type };
  static constexpr int kMaxDepth = 256;

  SkDOM();
  ~SkDOM();
  SkDOM(const SkDOM&) = delete;
  SkDOM& operator=(const SkDOM&) = delete;

  // Parses the whole stream; the root element, or null on failure (the old tree is gone).
  const Node* build(SkStream& stream);
  const Node* build(const char* xml, size_t length);
  // Copies node's subtree from another document as this document's tree.
  const Node* copy(const SkDOM& dom, const Node* node);
  const Node* getRootNode() const { return root_; }

  Type getType(const Node* node) const { return Type(node->fType); }
  const char* getName(const Node* node) const { return node->fName.c_str(); }
  // With elem, the first (next) element child (sibling) of that name.
  const Node* getFirstChild(const Node* node, const char elem[] = nullptr) const;
  const Node* getNextSibling(const Node* node, const char elem[] = nullptr) const;
  int countChildren(const Node* node, const char elem[] = nullptr) const;
  const char* findAttr(const Node* node, const char attrName[]) const;
  bool hasAttr(const Node* node, const char name[], const char value[]) const;
  bool findS32(const Node* node, const char name[], int32_t* value) const;
  bool findScalar(const Node* node, const char name[], SkScalar* value) const;
  const Attr* getFirstAttr(const Node* node) const;
  const Attr* getNextAttr(const Node* node, const Attr* attr) const;
  const char* getAttrName(const Node*, const Attr* attr) const { return attr->fName.c_str(); }
  const char* getAttrValue(const Node*, const Attr* attr) const { return attr->fValue.c_str(); }

  class AttrIter {
   public:
    AttrIter(const SkDOM&, const Node* node) : node_(node) {}
    // The next attribute's name (and value), or null after the last.
    const char* next(const char** value);

   private:
    const Node* node_;
    size_t index_ = 0;
  };

  Node* newNode(std::string name, Type type);

 private:
  std::deque<Node> nodes_;
  Node* root_ = nullptr;
};
