/*
 * Reads XML into a tree of shared nodes, and searches that tree or writes it back. The parser
 * keeps a stack of the open elements and hangs each new node under the top one, so children stand
 * in document order. The document itself is an element node without a name, which is why the
 * searches work on it as on any other element. Searching and writing recurse, and the depth limit
 * in the parser bounds them for parsed trees.
 */
#include "app/im/cards/card_xml.h"

#include <QXmlStreamReader>
#include <functional>

bool CardXmlNode::hasAttribute(const std::string& key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return true;
  }
  return false;
}

// nullopt means the attribute is absent; an attribute written as an empty text gives an empty
// string.
std::optional<std::string> CardXmlNode::attribute(const std::string& key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// An empty name matches every child element; text nodes are passed over either way.
std::vector<CardXmlElement> CardXmlNode::childElements(const std::string& named) const {
  std::vector<CardXmlElement> out;
  for (const auto& child : children) {
    if (child->isElement() && (named.empty() || child->name == named)) out.push_back(child);
  }
  return out;
}

CardXmlElement CardXmlNode::firstChildElement(const std::string& named) const {
  for (const auto& child : children) {
    if (child->isElement() && (named.empty() || child->name == named)) return child;
  }
  return nullptr;
}

// Pre-order walk that leaves out the starting node: for a holding b and c, with d inside b, a
// gives b, d, c.
std::vector<CardXmlElement> CardXmlNode::descendantElements() const {
  std::vector<CardXmlElement> out;
  std::function<void(const CardXmlNode&)> walk = [&](const CardXmlNode& node) {
    for (const auto& child : node.children) {
      if (!child->isElement()) continue;
      out.push_back(child);
      walk(*child);
    }
  };
  walk(*this);
  return out;
}

std::string CardXmlNode::innerText() const {
  if (!isElement()) return text;
  std::string out;
  for (const auto& child : children) out += child->innerText();
  return out;
}

namespace {

std::string escaped(const std::string& text, bool attribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        // A quote ends an attribute value but is harmless in text, so in text it falls through and
        // is copied as it stands.
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string CardXmlNode::toXmlString() const {
  if (!isElement()) return escaped(text, false);
  // The document node has no tag of its own, so just its children are written.
  if (name.empty()) {
    std::string out;
    for (const auto& child : children) out += child->toXmlString();
    return out;
  }
  std::string out = "<" + name;
  for (const auto& [k, v] : attributes) out += " " + k + "=\"" + escaped(v, true) + "\"";
  if (children.empty()) return out + "/>";
  out += ">";
  for (const auto& child : children) out += child->toXmlString();
  return out + "</" + name + ">";
}

CardXmlElement parseCardXml(const std::string& text) {
  // fromRawData does not copy: the reader works on the caller's text, which must stay unchanged
  // until this function returns.
  QXmlStreamReader reader(
      QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
  auto document = std::make_shared<CardXmlNode>();
  // The raw pointers stay valid because each element is owned by its parent's children list before
  // it is pushed. The document at the bottom is never popped, as the reader reports an end only
  // for an element it has started.
  std::vector<CardXmlNode*> stack{document.get()};
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    switch (token) {
      case QXmlStreamReader::StartElement: {
        // The stack also holds the document, so its size is the depth the new element would get.
        // The 64th level passes with size 64, the 65th throws.
        if (static_cast<int>(stack.size()) > kCardXmlMaxDepth)
          throw CardXmlError("xml nested too deep");
        auto element = std::make_shared<CardXmlNode>();
        element->name = reader.qualifiedName().toString().toStdString();
        for (const auto& a : reader.attributes()) {
          element->attributes.emplace_back(a.qualifiedName().toString().toStdString(),
                                           a.value().toString().toStdString());
        }
        stack.back()->children.push_back(element);
        stack.push_back(element.get());
        break;
      }
      case QXmlStreamReader::EndElement:
        stack.pop_back();
        break;
      case QXmlStreamReader::Characters: {
        // Top-level white space is no node of the document.
        if (stack.size() == 1) break;
        auto node = std::make_shared<CardXmlNode>();
        node->kind = CardXmlNode::Kind::text;
        node->text = reader.text().toString().toStdString();
        stack.back()->children.push_back(node);
        break;
      }
      // Comments, processing instructions and the other tokens leave no node.
      default:
        break;
    }
  }
  // An error also ends the loop, so it has to be asked for here; the tree built up to then is
  // dropped.
  if (reader.hasError()) {
    throw CardXmlError("xml error at line " + std::to_string(reader.lineNumber()) + ": " +
                       reader.errorString().toStdString());
  }
  return document;
}
