#pragma once
// Writes XML elements to a stream. Names, attribute values and text are written exactly as
// given, without escaping: callers that carry user text escape it themselves, and the peers
// read what the document model writes byte for byte.
#include <string>
#include <vector>

#include "platform/gfx/core/sk_stream.h"
#include "platform/gfx/xml/sk_dom.h"

class SkXMLWriter {
 public:
  virtual ~SkXMLWriter() = default;
  void startElement(const char elem[]);
  void addAttribute(const char name[], const char value[]);
  void addS32Attribute(const char name[], int32_t value);
  void addHexAttribute(const char name[], uint32_t value, int minDigits = 0);
  void addScalarAttribute(const char name[], SkScalar value);
  void addText(const char text[], size_t length);
  void endElement();
  // Writes node's subtree (its children only with skipRoot).
  void writeDOM(const SkDOM& dom, const SkDOM::Node* node, bool skipRoot);
  virtual void writeHeader() {}
  // Closes every open element.
  void flush();

 protected:
  virtual void write(const char* text, size_t len) = 0;
  virtual void newlineAndIndent(int level) {}
  void write(const std::string& s) { write(s.data(), s.size()); }

 private:
  struct Open {
    std::string name;
    bool hasContent = false;
    bool hasChildElements = false;
  };
  void closeStartTag();
  std::vector<Open> open_;
  bool startTagOpen_ = false;
};

class SkXMLStreamWriter : public SkXMLWriter {
 public:
  enum : uint32_t { kNoPretty_Flag = 0x01 };
  explicit SkXMLStreamWriter(SkWStream* stream, uint32_t flags = 0) : stream_(stream), flags_(flags) {}
  ~SkXMLStreamWriter() override { flush(); }
  void writeHeader() override;

 protected:
  void write(const char* text, size_t len) override { stream_->write(text, len); }
  void newlineAndIndent(int level) override;

 private:
  SkWStream* stream_;
  uint32_t flags_;
};
