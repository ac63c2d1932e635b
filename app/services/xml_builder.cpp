/*
 * Writes XML through a Qt stream writer into a string buffer, nesting children by running
 * callbacks between start and end tags, and starts afresh after each built document.
 */
#include "app/services/xml_builder.h"

#include <QString>
#include <QXmlStreamWriter>

XmlBuilder::XmlBuilder()
    : buffer_(std::make_unique<QString>()),
      writer_(std::make_unique<QXmlStreamWriter>(buffer_.get())) {}

// Defined here because the header merely forward-declares the two owned Qt types.
XmlBuilder::~XmlBuilder() = default;

void XmlBuilder::element(const std::string& name, const std::function<void()>& nest) {
  written_ = true;
  writer_->writeStartElement(QString::fromStdString(name));
  if (nest) nest();
  writer_->writeEndElement();
}

void XmlBuilder::attribute(const std::string& name, const std::string& value) {
  writer_->writeAttribute(QString::fromStdString(name), QString::fromStdString(value));
}

void XmlBuilder::text(const std::string& value) {
  writer_->writeCharacters(QString::fromStdString(value));
}

std::optional<std::string> XmlBuilder::buildDocument() {
  std::optional<std::string> out;
  // Only element() sets written_, so text or attributes alone yield null.
  if (written_) out = buffer_->toStdString();
  buffer_ = std::make_unique<QString>();
  writer_ = std::make_unique<QXmlStreamWriter>(buffer_.get());
  written_ = false;
  return out;
}
