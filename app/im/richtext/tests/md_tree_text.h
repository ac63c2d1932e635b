/*
 * Two overloads call each other to print a tree depth first, siblings parted by one space, into
 * one string.
 */
#pragma once
// A node tree written compactly for expectations: tag[attr=value,...](children),
// texts in quotes, an element without a child list without parentheses.
#include <string>

#include "app/im/richtext/md_node.h"

// Declared ahead because the node overload below calls it for its children.
inline std::string mdTreeText(const MdNodeList& nodes);

inline std::string mdTreeText(const MdNode& n) {
  if (!n.isElement()) {
    std::string t = n.text;
    // Unparsed text differs from parsed text only by its raw prefix.
    std::string out = n.kind == MdNode::Kind::unparsed ? "raw\"" : "\"";
    for (char c : t) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
  }
  std::string out = n.tag;
  if (!n.attributes.empty()) {
    out += "[";
    for (size_t i = 0; i < n.attributes.size(); ++i) {
      if (i) out += ",";
      out += n.attributes[i].first + "=" + n.attributes[i].second;
    }
    out += "]";
  }
  // A list that is present but empty still prints as ().
  if (n.children) out += "(" + mdTreeText(*n.children) + ")";
  return out;
}

inline std::string mdTreeText(const MdNodeList& nodes) {
  std::string out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i) out += " ";
    out += mdTreeText(*nodes[i]);
  }
  return out;
}
