#pragma once
// The node model of parsed markdown: element nodes (a tag, attributes in the
// order they were set, and an optional list of children) and text nodes.
// The markdown parser makes these trees, the rich-text converter builds them
// from message XML, and the markdown builder turns them into views. Lengths
// and positions in their texts count UTF-16 code units.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct MdNode;
using MdNodePtr = std::shared_ptr<MdNode>;
using MdNodeList = std::vector<MdNodePtr>;

struct MdNode {
  // `unparsed` holds raw text the parser kept as it stands (HTML blocks).
  enum class Kind { element, text, unparsed };
  Kind kind = Kind::text;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  // None: an element without a child list (an empty one is not the same).
  std::optional<MdNodeList> children;
  std::string text;

  static MdNodePtr element(std::string tag, std::optional<MdNodeList> children = MdNodeList{});
  static MdNodePtr textNode(std::string text);
  static MdNodePtr unparsedNode(std::string text);

  bool isElement() const { return kind == Kind::element; }
  // The value of an attribute, or none.
  const std::string* attribute(const std::string& name) const;
  // Sets or replaces an attribute, keeping its first place.
  void setAttribute(const std::string& name, std::string value);
  // Its text, or the texts of its descendants joined.
  std::string textContent() const;
  // A copy of the whole subtree.
  MdNodePtr deepCopy() const;
};

// A block list that is not of the JSON form below.
class MdNodeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON form kept by the card logic: an element is {"tag", "attributes"
// (an object, in order), "children" (left out when it has no list)}, a text
// node {"text"}, raw text {"unparsed"}.
nlohmann::ordered_json mdNodesToJson(const MdNodeList& nodes);
// Throws MdNodeFormatError for any other form.
MdNodeList mdNodesFromJson(const nlohmann::ordered_json& json);

// UTF-16 length of a UTF-8 text, and its first `n` code units (never
// splitting a surrogate pair).
int64_t mdTextLength(const std::string& text);
std::string mdTextPrefix(const std::string& text, int64_t n);
