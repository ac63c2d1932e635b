#pragma once
// Builds the XML bodies of signalling commands: one root element, children
// and attributes in the order written, compact text with no declaration and
// empty elements self-closed.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QXmlStreamWriter;
class QString;

class XmlBuilder {
 public:
  XmlBuilder();
  ~XmlBuilder();
  XmlBuilder(const XmlBuilder&) = delete;
  XmlBuilder& operator=(const XmlBuilder&) = delete;

  // An element; `nest` writes its attributes (first), text and children.
  void element(const std::string& name, const std::function<void()>& nest = {});
  void attribute(const std::string& name, const std::string& value);
  void text(const std::string& value);
  // The document written so far, and a fresh start; null when nothing was
  // written.
  std::optional<std::string> buildDocument();

 private:
  std::unique_ptr<QString> buffer_;
  std::unique_ptr<QXmlStreamWriter> writer_;
  bool written_ = false;
};
