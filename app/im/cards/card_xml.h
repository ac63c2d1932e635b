#pragma once
// The small document tree that card messages, templates and update texts are
// read into: elements with ordered attributes and children, and the text
// nodes between them (white space included, so that "first child node" and
// "first child element" stay distinct).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Malformed XML, or a document past the reader's bounds.
class CardXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CardXmlNode {
  enum class Kind { element, text };
  Kind kind = Kind::element;
  std::string name;  // elements only
  std::string text;  // text nodes only (character data and CDATA)
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::shared_ptr<CardXmlNode>> children;

  bool isElement() const { return kind == Kind::element; }
  bool hasAttribute(const std::string& key) const;
  std::optional<std::string> attribute(const std::string& key) const;
  // Child elements in order, optionally only those of one name.
  std::vector<std::shared_ptr<CardXmlNode>> childElements(const std::string& named = {}) const;
  std::shared_ptr<CardXmlNode> firstChildElement(const std::string& named = {}) const;
  // Every element below this one in document order (a parent before its children).
  std::vector<std::shared_ptr<CardXmlNode>> descendantElements() const;
  // The concatenated text of every text node below this one.
  std::string innerText() const;
  // The node written back as XML, for log lines.
  std::string toXmlString() const;
};

using CardXmlElement = std::shared_ptr<CardXmlNode>;

// How deep a document may nest: its tree is walked recursively.
inline constexpr int kCardXmlMaxDepth = 64;

// The document node: its children are the top-level nodes. Throws
// CardXmlError for malformed input or input nested deeper than
// kCardXmlMaxDepth.
CardXmlElement parseCardXml(const std::string& text);
