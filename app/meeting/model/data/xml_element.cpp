#include "app/meeting/model/data/xml_element.h"

#include <QXmlStreamReader>

#include "app/meeting/model/data/model_errors.h"

namespace {
std::string utf8(QStringView s) { return s.toString().toStdString(); }
}  // namespace

std::optional<std::string> XmlElement::attribute(std::string_view attributeName) const {
  for (const auto& [k, v] : attributes) {
    if (k == attributeName) return v;
  }
  return std::nullopt;
}

const XmlElement* XmlElement::firstChild(std::string_view childName) const {
  for (const auto& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

XmlElement XmlElement::parse(std::string_view xml) {
  QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  std::vector<XmlElement> stack;
  std::optional<XmlElement> root;
  while (!reader.atEnd()) {
    auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (root) throw MeetingFormatError("XML has content after its root element");
      if (stack.size() >= kMaxDepth) throw MeetingFormatError("XML nested too deeply");
      XmlElement e(utf8(reader.name()));
      for (const auto& a : reader.attributes()) {
        e.attributes.emplace_back(utf8(a.qualifiedName()), utf8(a.value()));
      }
      stack.push_back(std::move(e));
    } else if (token == QXmlStreamReader::Characters && !stack.empty()) {
      stack.back().text += utf8(reader.text());
    } else if (token == QXmlStreamReader::EndElement) {
      XmlElement done = std::move(stack.back());
      stack.pop_back();
      if (stack.empty()) {
        root = std::move(done);
      } else {
        stack.back().children.push_back(std::move(done));
      }
    }
  }
  if (reader.hasError()) {
    throw MeetingFormatError("malformed XML: " + reader.errorString().toStdString());
  }
  if (!root) throw MeetingFormatError("XML without a root element");
  return std::move(*root);
}
