#include "app/im/cards/card_events.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cctype>
#include <stdexcept>

#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

// A message the receiver cannot read.
class CardMessageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string dumped(const json& value) { return bounded_json::dump(value); }

// White space stands for the "+" that a transport turned into blanks.
std::string decodedParams(const std::string& text) {
  std::string base64 = text;
  for (char& c : base64) {
    if (std::isspace(static_cast<unsigned char>(c))) c = '+';
  }
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw CardMessageFormatError("parameters are not Base64");
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decodedText = utf8(*decoded);
  if (utf8.hasError()) throw CardMessageFormatError("parameters are not UTF-8");
  return decodedText.toStdString();
}

json objectOf(const std::string& text) {
  json value;
  try {
    value = bounded_json::parseOrThrow<json>(text);
  } catch (const json::exception& e) {
    throw CardMessageFormatError(std::string("parameters are no JSON: ") + e.what());
  }
  if (!value.is_object()) throw CardMessageFormatError("parameters are no JSON object");
  return value;
}

std::optional<std::string> textMember(const json& map, const char* key) {
  auto found = map.find(key);
  if (found == map.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw CardMessageFormatError(std::string(key) + " is not a text");
  return found->get<std::string>();
}

double widthOf(const json& map) {
  auto found = map.find("width");
  if (found == map.end() || found->is_null()) return 0;
  if (found->is_number()) return found->get<double>();
  if (found->is_string()) {
    const std::string& text = found->get_ref<const std::string&>();
    size_t used = 0;
    try {
      const double value = std::stod(text, &used);
      if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
  }
  throw CardMessageFormatError("width is not a number");
}

}  // namespace

size_t DynamicCardContentUpdateEvent::getCardShowCount() const {
  auto found = params.find("card_info");
  return found != params.end() && found->is_array() ? found->size() : 0;
}

std::optional<json> DynamicCardContentUpdateEvent::getCardBGColor() const {
  auto found = params.find("card_info");
  if (found == params.end() || !found->is_array() || found->empty()) return std::nullopt;
  const json& first = found->front();
  if (!first.is_object() || !first.contains("card_bg_color")) return json();
  return first.at("card_bg_color");
}

json DynamicCardContentUpdateEvent::getDynamicCardParamsByCardSeq(
    const std::string& sequence) const {
  const auto cards = MultiDynamicCardUtil::changeMultiToSingleDataList(params);
  if (sequence == "card1" && !cards.empty()) return cards[0];
  if (sequence == "card2" && cards.size() >= 2) return cards[1];
  LogUtil::waring("FDC::MultiDC", "从多卡中获取数据err，正常不应该走到这,dcSeq:" + sequence +
                                      ", paramString:" + dumped(params));
  return json::object();
}

DCBrowserOpenCloseEvent DCBrowserOpenCloseEvent::fromParams(const json& map) {
  static uint64_t received = 0;
  return DCBrowserOpenCloseEvent{textMember(map, "event"), ++received};
}

DCTextFieldRequestFocusEvent DCTextFieldRequestFocusEvent::fromParams(const json& map) {
  return DCTextFieldRequestFocusEvent{textMember(map, "text_field_id")};
}

std::vector<json> MultiDynamicCardUtil::changeMultiToSingleDataList(const json& map) {
  std::vector<json> out;
  if (!map.is_object()) return out;
  const json cards = map.value("card_info", json::array());
  if (!cards.is_array()) return out;
  for (const auto& card : cards) {
    json chatInfo = map.value("chat_info", json());
    if (card.is_object() && card.contains("flag") && chatInfo.is_object()) {
      chatInfo["flag"] = card.at("flag");
    }
    json single{{"msg_unique_key", map.value("msg_unique_key", json())}, {"chat_info", chatInfo}};
    if (card.is_object()) {
      for (const auto& [key, value] : card.items()) single[key] = value;
    }
    out.push_back(std::move(single));
  }
  return out;
}

void DynamicCardReceiver::onReceiveMsg(const NA2FrontMessage& message) { handle(message); }

void DynamicCardReceiver::handle(NA2FrontMessage message) {
  const std::string name = message.event.value_or("");
  if (name == "drop_down_visible_change") {
    const json p = objectOf(message.params.value_or("{}"));
    if (p.empty()) return;
    auto visible = p.find("visible");
    if (visible != p.end() && !visible->is_boolean()) {
      throw CardMessageFormatError("visible is not a truth value");
    }
    bus_.fire(DropDownStateEvent{textMember(p, "popoverId").value_or(""),
                                 visible != p.end() && visible->get<bool>()});
    return;
  }
  if (message.params) message.params = decodedParams(*message.params);
  auto required = [&]() -> json {
    if (!message.params) throw CardMessageFormatError(name + " without parameters");
    return objectOf(*message.params);
  };
  if (name == "dc_content_changed") {
    json p = required();
    if (p.empty()) return;
    bus_.fire(DynamicCardContentUpdateEvent{std::move(p)});
    bus_.fire(GroupRobotPanelDynamicCardNotifyEvent{message});
  } else if (name == "dc_card_max_width") {
    bus_.fire(DCCardMaxWidthEvent{widthOf(required())});
  } else if (name == "dc_browser_event") {
    const json p = required();
    if (!p.empty()) bus_.fire(DCBrowserOpenCloseEvent::fromParams(p));
  } else if (name == "dc_textfield_request_focus") {
    const json p = required();
    if (!p.empty()) bus_.fire(DCTextFieldRequestFocusEvent::fromParams(p));
  } else if (name == "dc_outside_click") {
    bus_.fire(DCPopWindowCloseEvent{});
  } else if (name == "dc_card_destroy") {
    bus_.fire(DCCardDestroyEvent{});
  }
}
