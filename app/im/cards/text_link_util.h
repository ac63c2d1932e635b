#pragma once
// Links in card texts: finding them, asking the host once per engine to
// recognise one (its title and icon), and the small text helpers of cards.
#include <QRectF>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QWidget;

// A piece of text: an address or not, and what the host recognised of it.
struct Sentence {
  std::string rawSentence;
  bool isUrl = false;
  bool hasTransformed = false;
  std::optional<std::string> localIcon, icon, name;
  nlohmann::ordered_json toMap() const;
  static Sentence fromMap(const nlohmann::ordered_json& map);
  // "Sentence(rawSentence: ..., isUrl: ..., ...)", a missing text as "null".
  std::string toString() const;
};

struct IdentifyWordsByUrlEvent;

class TextLinkUtil {
 public:
  static TextLinkUtil& instance();
  // The text cut at its addresses: before each a non-address piece (also
  // when empty), the address, and after the last the rest (also when empty).
  std::vector<Sentence> getLinkUrl(const std::string& text) const;
  // "identify_words_by_url" for one address, not awaited.
  void getUrlTextLinkNa(const std::string& address) const;
  // The same for every sentence that has a text; nothing when none has.
  void getUrlTextLinksNa(const std::vector<Sentence>& sentences) const;
  // Asks for `address` unless the engine already asked or knows it; true when it asked.
  bool askOnce(const std::string& address) const;
  // Keeps the host's answer in the engine's cache, a sentence per address;
  // true when one of them came with a title.
  static bool storeRecognised(const IdentifyWordsByUrlEvent& event);
};

class StringCodecUtil {
 public:
  static std::string decodeString(const std::string& text);
};

class TextUtils {
 public:
  static bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
  static bool isNotEmpty(const std::optional<std::string>& text) { return !isEmpty(text); }
  // True when `text` in `style`, on one line left to right within
  // `maxWidth`, needs more than that line.
  static bool isEllipsisAccordingConstraints(double maxWidth, const std::string& text,
                                             const QFont& style);
};

class DCUtils {
 public:
  static std::string buildCookieValue(const std::string& auth);
  // The screen rectangle of the shown view with that key, taken where the
  // view is when asked; none while no card view shows it.
  static std::optional<QRectF> getRect(const std::string& viewKey);
  // The card view that shows the keyed view, and its rectangle there.
  static void setRect(const std::string& viewKey, QWidget* cardView, const QRectF& local);
  static void removeRect(const std::string& viewKey);
};

// An action for one intent type that hands the intent and itself to a callback.
template <typename Intent>
class CallbackIntentAction {
 public:
  using Callback = std::function<void(const Intent&, const CallbackIntentAction&)>;
  explicit CallbackIntentAction(Callback callback) : callback_(std::move(callback)) {}
  void invoke(const Intent& intent) const {
    if (callback_) callback_(intent, *this);
  }

 private:
  Callback callback_;
};
