#pragma once
// A web address in a meeting text field: from "http" up to four blanks. It
// shows as an underlined link that opens the address in the browser, but
// only when the text is an http or https address with a host; any other
// text between the markers stays plain text, so that a peer's message
// cannot make a click open another kind of address.
#include <optional>
#include <string>

#include "app/meeting/extras/im/special_text.h"

class NameText : public SpecialText {
 public:
  static constexpr char kStartFlag[] = "http";
  static constexpr char kEndFlag[] = "    ";
  static constexpr uint32_t kLinkColor = 0xFF99BEFF;
  static constexpr double kLinkFontSize = 13;

  NameText(DCTextStyle style, int start)
      : SpecialText(QString::fromLatin1(kStartFlag), QString::fromLatin1(kEndFlag),
                    std::move(style), start) {}
  // One link piece: the full text and three more blanks; or the full text
  // plain when it is under no web scheme.
  std::vector<DCInlinePiece> finishText() const override;
};

// The address that a click on `text` opens: `text` without its leading and
// trailing blanks when it is under the http or https scheme, else none.
std::optional<std::string> linkAddressOf(const QString& text);
