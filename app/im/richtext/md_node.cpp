/*
 * Builds, reads, copies and serialises the node trees of parsed markdown. Writing and reading JSON
 * are two recursive pairs: one function handles a list, the other a single node, and they call
 * each other for children. Reading checks the type of each field it uses and throws
 * MdNodeFormatError at the first mismatch, so a caller gets a whole tree or none. The text helpers
 * at the end go through QString, because positions count UTF-16 units while the strings are UTF-8.
 */
#include "app/im/richtext/md_node.h"

#include <QString>

namespace {

using json = nlohmann::ordered_json;

// Deeper block lists are refused: a peer's list must not exhaust the stack.
constexpr int kMaxJsonDepth = 200;

json nodeToJson(const MdNode& node) {
  switch (node.kind) {
    case MdNode::Kind::text:
      return json{{"text", node.text}};
    case MdNode::Kind::unparsed:
      return json{{"unparsed", node.text}};
    case MdNode::Kind::element:
      break;
  }
  json attributes = json::object();
  for (const auto& [name, value] : node.attributes) attributes[name] = value;
  json out{{"tag", node.tag}, {"attributes", std::move(attributes)}};
  // Without a child list the key is left out, and nodeFromJson then leaves the list unset, so "no
  // list" and "empty list" survive a round trip.
  if (node.children) out["children"] = mdNodesToJson(*node.children);
  return out;
}

MdNodeList listFromJson(const json& list, int depth);

// The keys are tried in the order text, unparsed, tag: an object with both "text" and "tag"
// becomes a text node and its other keys are ignored.
MdNodePtr nodeFromJson(const json& value, int depth) {
  if (!value.is_object()) throw MdNodeFormatError("a block node is no object");
  if (auto text = value.find("text"); text != value.end()) {
    if (!text->is_string()) throw MdNodeFormatError("a text node's text is no text");
    return MdNode::textNode(text->get<std::string>());
  }
  if (auto raw = value.find("unparsed"); raw != value.end()) {
    if (!raw->is_string()) throw MdNodeFormatError("an unparsed node's text is no text");
    return MdNode::unparsedNode(raw->get<std::string>());
  }
  auto tag = value.find("tag");
  if (tag == value.end() || !tag->is_string()) throw MdNodeFormatError("an element has no tag");
  auto node = MdNode::element(tag->get<std::string>(), std::nullopt);
  if (auto attributes = value.find("attributes"); attributes != value.end()) {
    if (!attributes->is_object()) throw MdNodeFormatError("attributes are no object");
    for (const auto& [name, v] : attributes->items()) {
      if (!v.is_string()) throw MdNodeFormatError("attribute " + name + " is no text");
      node->attributes.emplace_back(name, v.get<std::string>());
    }
  }
  if (auto children = value.find("children"); children != value.end()) {
    node->children = listFromJson(*children, depth + 1);
  }
  return node;
}

MdNodeList listFromJson(const json& list, int depth) {
  // The outermost list has depth 0 and each child list adds 1, so depth 200 is still read and 201
  // throws before its items are visited.
  if (depth > kMaxJsonDepth) throw MdNodeFormatError("block list nested too deep");
  if (!list.is_array()) throw MdNodeFormatError("a node list is no array");
  MdNodeList out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(nodeFromJson(item, depth));
  return out;
}

void appendText(const MdNode& node, std::string& out) {
  if (!node.isElement()) {
    out += node.text;
    return;
  }
  if (!node.children) return;
  for (const auto& child : *node.children) {
    if (child) appendText(*child, out);
  }
}

}  // namespace

MdNodePtr MdNode::element(std::string tag, std::optional<MdNodeList> children) {
  auto node = std::make_shared<MdNode>();
  node->kind = Kind::element;
  node->tag = std::move(tag);
  node->children = std::move(children);
  return node;
}

MdNodePtr MdNode::textNode(std::string text) {
  auto node = std::make_shared<MdNode>();
  node->kind = Kind::text;
  node->text = std::move(text);
  return node;
}

MdNodePtr MdNode::unparsedNode(std::string text) {
  auto node = textNode(std::move(text));
  node->kind = Kind::unparsed;
  return node;
}

// The pointer leads into `attributes`; appending another attribute may move the storage and leave
// it dangling.
const std::string* MdNode::attribute(const std::string& name) const {
  for (const auto& [n, v] : attributes) {
    if (n == name) return &v;
  }
  return nullptr;
}

void MdNode::setAttribute(const std::string& name, std::string value) {
  for (auto& [n, v] : attributes) {
    if (n == name) {
      v = std::move(value);
      return;
    }
  }
  attributes.emplace_back(name, std::move(value));
}

std::string MdNode::textContent() const {
  std::string out;
  appendText(*this, out);
  return out;
}

MdNodePtr MdNode::deepCopy() const {
  // This copies only the shared pointers, so at first both nodes own the same children; the loop
  // then swaps each for a copy of its own.
  auto copy = std::make_shared<MdNode>(*this);
  if (copy->children) {
    for (auto& child : *copy->children) {
      if (child) child = child->deepCopy();
    }
  }
  return copy;
}

json mdNodesToJson(const MdNodeList& nodes) {
  json out = json::array();
  for (const auto& node : nodes) {
    // Null entries are dropped, so the array can be shorter than the list.
    if (node) out.push_back(nodeToJson(*node));
  }
  return out;
}

MdNodeList mdNodesFromJson(const json& value) { return listFromJson(value, 0); }

int64_t mdTextLength(const std::string& text) {
  return static_cast<int64_t>(QString::fromStdString(text).size());
}

std::string mdTextPrefix(const std::string& text, int64_t n) {
  const QString s = QString::fromStdString(text);
  if (n >= s.size()) return text;
  if (n <= 0) return {};
  qsizetype cut = static_cast<qsizetype>(n);
  // A cut after a high surrogate would leave half a character: for "a" and an emoji (3 units), n =
  // 2 steps back to 1 and gives "a".
  if (s.at(cut - 1).isHighSurrogate()) --cut;
  return s.left(cut).toStdString();
}
