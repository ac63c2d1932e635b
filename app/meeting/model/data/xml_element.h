#pragma once
// A parsed XML element of the meeting signalling: name, attributes in
// document order, child elements and text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XmlElement {
 public:
  // Deeper documents would overflow the stack when their element tree is
  // destroyed; the signalling nests a few levels.
  static constexpr size_t kMaxDepth = 64;

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  std::string text;

  XmlElement() = default;
  explicit XmlElement(std::string elementName) : name(std::move(elementName)) {}

  // None when the attribute is missing.
  std::optional<std::string> attribute(std::string_view attributeName) const;
  const XmlElement* firstChild(std::string_view childName) const;

  // The document's root element; a format error for malformed input or one
  // deeper than kMaxDepth.
  static XmlElement parse(std::string_view xml);
};
