/*
 * Keeps a record for each window, keyed by engine id, and carries out what engines ask of their
 * windows over a method channel and, if given, the host API's events. A request is resolved to a
 * record, the record's frame, options or flags change, and the window's engine is told when its
 * width or height differ. Engines also call each other's methods through here; calls to an engine
 * still connecting wait until it connects or goes. Closed windows keep their record with a flag
 * set, so code that looks one up has to test that flag.
 */
#include "platform/host/multi_window_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/window_frame.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_method_handler.h"
#include "platform/host/log_excerpt.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// The Api2Host events this service answers.
constexpr const char* kWindowEvents[] = {
    "get_window_id",        "get_window_frame_on_screen", "get_view_frame_on_screen",
    "get_window_screen_id", "get_frame_of_screen",        "get_visible_frame_of_screen",
    "close_window",         "set_window_frame_on_screen"};

// Longer routes could not be passed to a process as one argument.
constexpr size_t kMaxRouteBytes = 64 * 1024;

HostMethodError badArgs(const std::string& what) { return HostMethodError("bad_args", what); }

// Null reads as an empty map, so a caller may leave its arguments out; any other value that is no
// map is refused. The static map gives the returned reference something that outlives the call.
const EncodableMap& mapOf(const EncodableValue& value, const std::string& what) {
  static const EncodableMap empty;
  if (value.isNull()) return empty;
  const auto* map = value.getIf<EncodableMap>();
  if (!map) throw badArgs(what + " must be a map");
  return *map;
}

// A null entry counts as absent: {"title": null} passes the checks and leaves the default in
// force.
const EncodableValue* entry(const EncodableMap& map, const char* key) {
  const EncodableValue* value = map.find(EncodableValue(key));
  return value && !value->isNull() ? value : nullptr;
}

// Takes doubles and both integer widths. NaN and the infinities give no number, which keeps them
// out of the frame arithmetic.
std::optional<double> numberOf(const EncodableValue& value) {
  double n;
  if (const auto* d = value.getIf<double>())
    n = *d;
  else if (value.is<int32_t>() || value.is<int64_t>())
    n = static_cast<double>(value.longValue());
  else
    return std::nullopt;
  return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

// Absent and wrong are kept apart: an absent key gives no value, while a present one of the wrong
// type throws.
std::optional<double> optNumber(const EncodableMap& map, const char* key) {
  const EncodableValue* value = entry(map, key);
  if (!value) return std::nullopt;
  auto n = numberOf(*value);
  if (!n) throw badArgs(std::string(key) + " must be a finite number");
  return n;
}

// A window's place may be left open with an empty text, as the toast window's is.
std::optional<double> optPlace(const EncodableMap& map, const char* key) {
  const EncodableValue* value = entry(map, key);
  if (value && value->is<std::string>() && value->as<std::string>().empty()) return std::nullopt;
  return optNumber(map, key);
}

double number(const EncodableMap& map, const char* key) {
  auto n = optNumber(map, key);
  if (!n) throw badArgs(std::string(key) + " is required");
  return *n;
}

// A double is refused even when it is whole: 3.0 is no integer here, though 3 would do as a
// number.
int64_t integer(const EncodableMap& map, const char* key) {
  const EncodableValue* value = entry(map, key);
  if (!value || !(value->is<int32_t>() || value->is<int64_t>()))
    throw badArgs(std::string(key) + " must be an integer");
  return value->longValue();
}

// The reference points into the map, so the map must outlive its use.
const std::string& text(const EncodableMap& map, const char* key) {
  const EncodableValue* value = entry(map, key);
  if (!value || !value->is<std::string>()) throw badArgs(std::string(key) + " must be a text");
  return value->as<std::string>();
}

// A flag is true or false, or the integer the meeting windows send (0, 1).
enum class Kind { text, boolean, flag, number, integer, size, position, mac, win };
struct Rule {
  const char* key;
  Kind kind;
};

// A row here is what gets an option checked. A key without a row is still stored with the window's
// options, so code that reads such a key has to test its type itself.
constexpr Rule kOptionRules[] = {
    {"routeName", Kind::text},
    {"title", Kind::text},
    {"borderless", Kind::boolean},
    {"releaseWhenClose", Kind::boolean},
    {"hideWhenDeactive", Kind::boolean},
    {"hide", Kind::boolean},
    {"cornerRadius", Kind::number},
    {"movable", Kind::boolean},
    {"resizable", Kind::boolean},
    {"showCloseBtn", Kind::boolean},
    {"showMinBtn", Kind::boolean},
    {"showZoomBtn", Kind::boolean},
    {"minSize", Kind::size},
    {"size", Kind::size},
    {"position", Kind::position},
    {"mac", Kind::mac},
    {"win", Kind::win},
};
constexpr Rule kMacRules[] = {
    {"isPanel", Kind::boolean},     {"level", Kind::integer},
    {"utility", Kind::boolean},     {"hasTitle", Kind::boolean},
    {"sharingType", Kind::flag},    {"mouseTrackingMode", Kind::integer},
    {"hasShadow", Kind::boolean},   {"screenId", Kind::integer},
};
constexpr Rule kWinRules[] = {{"windowOrder", Kind::integer},
                              {"transparent", Kind::flag},
                              {"windowFilter", Kind::integer}};

// Declared ahead because check and checkValue call each other: "mac" and "win" are maps checked
// against rules of their own.
template <size_t N>
void check(const EncodableMap& map, const Rule (&rules)[N]);

// Known keys must have their types; others are kept and mean nothing here.
void checkValue(const Rule& rule, const EncodableValue& value) {
  const std::string key = rule.key;
  switch (rule.kind) {
    case Kind::text:
      if (!value.is<std::string>()) throw badArgs(key + " must be a text");
      return;
    case Kind::boolean:
      if (!value.is<bool>()) throw badArgs(key + " must be true or false");
      return;
    case Kind::flag:
      if (!value.is<bool>() && !value.is<int32_t>() && !value.is<int64_t>())
        throw badArgs(key + " must be true, false or an integer");
      return;
    case Kind::number:
      if (!numberOf(value)) throw badArgs(key + " must be a finite number");
      return;
    case Kind::integer:
      if (!value.is<int32_t>() && !value.is<int64_t>()) throw badArgs(key + " must be an integer");
      return;
    // Either side may be left out, and zero is allowed.
    case Kind::size: {
      const EncodableMap& size = mapOf(value, key);
      for (const char* side : {"width", "height"})
        if (auto n = optNumber(size, side); n && *n < 0)
          throw badArgs(key + "." + side + " must not be negative");
      return;
    }
    case Kind::position: {
      const EncodableMap& position = mapOf(value, key);
      // Called for the throw alone; the numbers are read again when the options are applied to a
      // frame.
      optPlace(position, "left");
      optPlace(position, "top");
      return;
    }
    case Kind::mac:
      check(mapOf(value, key), kMacRules);
      return;
    case Kind::win:
      check(mapOf(value, key), kWinRules);
      return;
  }
}

template <size_t N>
void check(const EncodableMap& map, const Rule (&rules)[N]) {
  // Walks the rules, not the map, so keys without a rule are not looked at.
  for (const Rule& rule : rules)
    if (const EncodableValue* value = entry(map, rule.key)) checkValue(rule, *value);
}

// Gives null both when the key is absent and when its value is no map, so callers need a single
// test.
const EncodableMap* subMap(const EncodableMap& options, const char* key) {
  const EncodableValue* value = entry(options, key);
  return value ? value->getIf<EncodableMap>() : nullptr;
}

// The top edge alone decides: a window that starts on the first screen and reaches down into the
// second still belongs to the first, and its left edge plays no part.
bool onSecondScreen(const WindowFrame& frame) {
  return frame.top >= MultiWindowService::kSecondScreenFrame.top;
}

const WindowFrame& screenOf(const WindowFrame& frame) {
  return onSecondScreen(frame) ? MultiWindowService::kSecondScreenFrame
                               : MultiWindowService::kScreenFrame;
}

const WindowFrame& visibleScreenOf(const WindowFrame& frame) {
  return onSecondScreen(frame) ? MultiWindowService::kSecondVisibleScreenFrame
                               : MultiWindowService::kVisibleScreenFrame;
}

// The screen is chosen by the frame as it comes in, so centring keeps a window on its screen. In
// an area 1000 wide that starts at 0, a window 400 wide gets left 300; one 1200 wide gets -100 and
// sticks out on both sides.
WindowFrame centred(WindowFrame frame) {
  const WindowFrame& area = visibleScreenOf(frame);
  frame.left = area.left + (area.width - frame.width) / 2;
  frame.top = area.top + (area.height - frame.height) / 2;
  return frame;
}

// Applies "size" and "position" of checked options to a frame.
void place(WindowFrame& frame, const EncodableMap& options) {
  if (const EncodableMap* size = subMap(options, "size")) {
    // A side that is left out keeps the frame's present value. Negative sizes are not looked for
    // here; that is done by check, which must have run on the options first.
    frame.width = optNumber(*size, "width").value_or(frame.width);
    frame.height = optNumber(*size, "height").value_or(frame.height);
  }
  if (const EncodableMap* position = subMap(options, "position")) {
    frame.left = optPlace(*position, "left").value_or(frame.left);
    frame.top = optPlace(*position, "top").value_or(frame.top);
  }
}

EncodableValue rectangle(const WindowFrame& f) {
  return EncodableMap{{"left", f.left}, {"top", f.top}, {"width", f.width}, {"height", f.height}};
}

// Only a real boolean counts: an integer 1 gives the fallback, unlike the flag options, which take
// integers too.
bool truth(const EncodableMap& options, const char* key, bool fallback) {
  const EncodableValue* value = entry(options, key);
  return value && value->is<bool>() ? value->as<bool>() : fallback;
}

void replyEnvelope(const std::function<void(const uint8_t*, size_t)>& reply,
                   const channels::ByteBuffer& bytes) {
  reply(bytes.data(), bytes.size());
}

channels::ByteBuffer errorEnvelope(const std::string& code, const std::string& message) {
  return channels::StandardMethodCodec().encodeErrorEnvelope({code, message, {}});
}

}  // namespace

MultiWindowService::MultiWindowService(DevHost& host, HostApiService* api, size_t maxChildren)
    : host_(host), api_(api), maxChildren_(maxChildren) {
  // This object is the context of both connections, so Qt drops them when it is destroyed.
  connect(&host_, &DevHost::engineConnected, this, [this](qint64 id) { onConnected(id); });
  connect(&host_, &DevHost::engineGone, this, [this](qint64 id, const QString&) { onGone(id); });

  host_.channels().setHandler(kMultiWindowChannel, [this](EngineId caller, const uint8_t* message,
                                                          size_t size,
                                                          channels::BinaryReply reply) {
    const channels::StandardMethodCodec codec;
    channels::MethodCall call;
    // Decoding has a try block of its own because its failures get the code "bad_call"; errors
    // from the methods below carry their own codes.
    try {
      call = codec.decodeMethodCall(message, size);
    } catch (const std::exception& e) {
      replyEnvelope(reply, errorEnvelope("bad_call", e.what()));
      return;
    }
    try {
      if (call.method == "create_window") {
        replyEnvelope(reply, codec.encodeSuccessEnvelope(createWindow(caller, call.arguments)));
      } else if (call.method == "do_window_action") {
        replyEnvelope(reply, codec.encodeSuccessEnvelope(doWindowAction(caller, call.arguments)));
      } else if (call.method == "invoke_sub_window_method" ||
                 call.method == "invoke_parent_window_method") {
        const EncodableMap& args = mapOf(call.arguments, "the arguments");
        // Calling the parent is the same as calling window -1, so both methods share the path
        // below and parent calls need no "windowId".
        const int64_t target =
            call.method == "invoke_parent_window_method" ? -1 : integer(args, "windowId");
        const std::string& method = text(args, "method");
        const EncodableValue* inner = entry(args, "args");
        const HostWindow* self = find(caller);
        if (target == -1 && parentStandIn_ && self && !self->parent) {
          parentStandIn_(caller, method, inner ? *inner : EncodableValue());
          replyEnvelope(reply, codec.encodeSuccessEnvelope(EncodableValue()));
        } else {
          const int64_t to = live(caller, target).id;
          relay(caller, to, method, inner ? *inner : EncodableValue(), std::move(reply));
        }
      } else {
        // An empty reply, as against an error envelope, is how a method channel says that the
        // method is not implemented.
        reply(nullptr, 0);
      }
    } catch (const HostMethodError& e) {
      replyEnvelope(reply, errorEnvelope(e.code(), e.what()));
    }
  });

  // Without a host API only the method channel is served; the destructor makes the same
  // distinction.
  if (!api_) return;
  // Wraps an answer with the lookup of the caller's own window, so the lambdas below get a record
  // that exists and is not closed.
  auto frameOf = [this](std::function<EncodableValue(HostWindow&)> answer) {
    return
        [this, answer](EngineId caller, const Front2NAMessage&, HostApiService::Completion done) {
          HostWindow* w = find(caller);
          if (!w || w->closed) {
            done({}, HostApiError{"no_window", "the engine has no window", {}});
            return;
          }
          done(answer(*w), std::nullopt);
        };
  };
  api_->setEventHandler("get_window_id",
                        frameOf([](HostWindow& w) { return EncodableValue(w.id); }));
  api_->setEventHandler("get_window_frame_on_screen",
                        frameOf([](HostWindow& w) { return rectangle(w.frame); }));
  api_->setEventHandler("get_view_frame_on_screen", frameOf([](HostWindow& w) {
                          WindowFrame view = w.frame;
                          // A window with a border loses the title bar from the top of its view.
                          // Taking the smaller of bar and height keeps the result from going
                          // negative: a window lower than the bar gets a view of height 0.
                          if (!truth(w.options, "borderless", false)) {
                            const double bar = std::min(kTitleBarHeight, view.height);
                            view.top += bar;
                            view.height -= bar;
                          }
                          return rectangle(view);
                        }));
  api_->setEventHandler("get_window_screen_id", frameOf([](HostWindow& w) {
                          return EncodableValue(onSecondScreen(w.frame) ? kSecondScreenId
                                                                        : kScreenId);
                        }));
  api_->setEventHandler("get_frame_of_screen",
                        frameOf([](HostWindow& w) { return rectangle(screenOf(w.frame)); }));
  api_->setEventHandler("get_visible_frame_of_screen", frameOf([](HostWindow& w) {
                          return rectangle(visibleScreenOf(w.frame));
                        }));
  api_->setEventHandler("close_window", frameOf([this](HostWindow& w) {
                          // Recorded before the close, so that the record of the request comes
                          // ahead of anything the closing sets off.
                          actions_.push_back({w.id, w.id, "close_window", {}});
                          closeWindow(w);
                          return EncodableValue();
                        }));
  api_->setEventHandler(
      "set_window_frame_on_screen",
      [this](EngineId caller, const Front2NAMessage& message, HostApiService::Completion done) {
        HostWindow* w = find(caller);
        if (!w || w->closed) {
          done({}, HostApiError{"no_window", "the engine has no window", {}});
          return;
        }
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(message.params.value_or("")), &error);
        // Absent parameters become an empty text, which is no object, so a caller with nothing to
        // change still has to send {}.
        if (!doc.isObject()) {
          done({}, HostApiError{"bad_args", "the parameters are not a JSON object", {}});
          return;
        }
        const QJsonObject p = doc.object();
        // Changes are gathered in a copy and stored only after each value has passed, so a bad
        // height does not leave a window with a new left edge.
        WindowFrame frame = w->frame;
        EncodableMap recorded;
        for (auto [key, field] : {std::pair{"left", &WindowFrame::left},
                                  {"top", &WindowFrame::top},
                                  {"width", &WindowFrame::width},
                                  {"height", &WindowFrame::height}}) {
          const QJsonValue v = p.value(QLatin1String(key));
          if (v.isUndefined() || v.isNull()) continue;
          if (!v.isDouble() || !std::isfinite(v.toDouble()) ||
              (field == &WindowFrame::width || field == &WindowFrame::height ? v.toDouble() < 0
                                                                             : false)) {
            done({}, HostApiError{"bad_args", std::string(key) + " must be a finite number", {}});
            return;
          }
          // Recorded before the test for -1, so the record shows what the caller sent even where
          // the frame ignores it.
          recorded.append(EncodableValue(key), EncodableValue(v.toDouble()));
          // A left edge of −1 keeps the window where it is (the share bar
          // only tells its new size).
          if (field == &WindowFrame::left && v.toDouble() == -1) continue;
          frame.*field = v.toDouble();
        }
        // Centring comes after the edges and sizes, so it uses a width or height given in the same
        // call. Of a position given along with it only the top has an effect, as it picks the
        // screen.
        if (p.value(QStringLiteral("center")).toBool()) {
          frame = centred(frame);
          recorded.append(EncodableValue("center"), EncodableValue(true));
        }
        if (p.value(QStringLiteral("minSize")).isObject()) {
          const QJsonObject m = p.value(QStringLiteral("minSize")).toObject();
          // A side that is absent or no number becomes 0.
          EncodableMap minSize{{"width", m.value(QStringLiteral("width")).toDouble()},
                               {"height", m.value(QStringLiteral("height")).toDouble()}};
          w->options.set(EncodableValue("minSize"), minSize);
          recorded.append(EncodableValue("minSize"), EncodableValue(std::move(minSize)));
        }
        // The old frame is kept because applyFrame compares it with the one stored on the next
        // line.
        const WindowFrame before = w->frame;
        w->frame = frame;
        actions_.push_back({caller, w->id, "set_window_frame_on_screen", std::move(recorded)});
        applyFrame(*w, before);
        done({}, std::nullopt);
      });
}

MultiWindowService::~MultiWindowService() {
  // The handlers capture this object, so they are taken out here; the host and the API must
  // therefore outlive the service.
  host_.channels().setHandler(kMultiWindowChannel, nullptr);
  if (api_) {
    for (const char* event : kWindowEvents) api_->setEventHandler(event, nullptr);
  }
  // Whoever still waits learns that nothing will come.
  auto waiting = std::move(waiting_);
  for (auto& [id, calls] : waiting)
    for (auto& call : calls) call(false);
}

// A lookup can add a record: an engine the host knows but this map does not gets one here, without
// a parent. A closed window is still found, so callers have to test closed themselves. Null means
// that neither the map nor the host knows the id.
HostWindow* MultiWindowService::find(int64_t id) {
  auto it = windows_.find(id);
  if (it != windows_.end()) return &it->second;
  EngineLink* link = host_.engine(id);
  if (!link) return nullptr;
  // An engine the host opened by itself: a shown main window.
  HostWindow w;
  w.id = id;
  w.page = link->info().page;
  w.frame = kMainWindowFrame;
  w.visible = true;
  return &windows_.emplace(id, std::move(w)).first->second;
}

// Reads through find, so asking for a window may create its record too.
const HostWindow* MultiWindowService::window(int64_t id) { return find(id); }

// Gives the frame for a page that the host opens, by its path; the query matters only for the
// network check and the language only for the toast. The result always lies by the first screen's
// measures.
std::optional<WindowFrame> MultiWindowService::openingFrame(const std::string& page,
                                                            const std::string& lang) {
  const size_t query = page.find('?');
  // Without a query, npos makes this the whole page.
  const std::string path = page.substr(0, query);
  const std::string params = query == std::string::npos ? std::string() : page.substr(query);
  // Tests the beginning only, so "en", "en_US" and "en-GB" all count as English.
  const bool en = lang.rfind("en", 0) == 0;
  const WindowFrame& screen = kVisibleScreenFrame;
  const auto atMainWindow = [](double width, double height) {
    return WindowFrame{kMainWindowFrame.left, kMainWindowFrame.top, width, height};
  };
  // Hides the function of the same name above: this one takes a size, builds the frame on the
  // first screen and then adds the offsets, so a negative dy moves it up.
  const auto centred = [&screen](double width, double height, double dx = 0, double dy = 0) {
    return WindowFrame{screen.left + (screen.width - width) / 2 + dx,
                       screen.top + (screen.height - height) / 2 + dy, width, height};
  };
  // The network check is smaller in its simple mode; the meeting engine puts
  // it 80 above the centre, and the full one 150 to the left.
  if (path == "ConfNetworkEnvCheckMainPage") {
    const bool simple = params.find("isSimpleMode=true") != std::string::npos;
    return simple ? centred(294, 241, 0, -80) : centred(306, 309, -150, -80);
  }
  // The muted toast is wider for the longer English text.
  if (path == "ConfToastPage") return atMainWindow(en ? 510 : 420, 40);
  // Where the main meeting engine, the IM window and the window managers
  // open them, at the size they give them.
  static const std::map<std::string, WindowFrame> kFrames = {
      {"CalledMainWindow", atMainWindow(360, 240)},
      {"ConfCalledReplyWindow", atMainWindow(350, 230)},
      {"ConfSubtitleMainPage", atMainWindow(220, 30)},
      {"ConfMemberList", atMainWindow(352, 194)},
      {"ConfPreparePage", atMainWindow(480, 360)},
      {"/ConfSettingPage", centred(653, 570)},
      {"ConfChatWindow", WindowFrame{788, 332, 344, 416}},
      {"/MeetingReminderPage", WindowFrame{1500, 80, 380, 200}},
      // The pinned strip over the IM window's conversation column, at the
      // column's width and the strip's first height.
      {"/ConversationTopAvatar", atMainWindow(272, 140)},
      // The meeting-room AI window opens on its ask page, at the screen's
      // bottom right.
      {"/MeetingRoomAigcPage", WindowFrame{1540, 880, 360, 158}},
      // The board's tool bar, the host's to size and place: wide enough for the bar of every
      // view type, its 46 high with 10 above and below, over the lower part of the screen.
      {"/RezizOdiviToolBar",
       WindowFrame{screen.left + (screen.width - 900) / 2, screen.top + screen.height - 66 - 120,
                   900, 66}},
      // The device window holds its fixed 768 x 600 page.
      {"/SmartDeviceEntrancePage", centred(768, 600)},
      // The casting window holds its fixed 530 x 640 page.
      {"/WirelessMainPage", centred(530, 640)},
      // The web context panel, at its own size, beside the chat it suggests
      // sending to: 320 wide, its header, divider and link row 79 high.
      {"QeOpenWebContextView",
       WindowFrame{kMainWindowFrame.left + kMainWindowFrame.width - 336,
                   kMainWindowFrame.top + kMainWindowFrame.height - 160, 320, 79}},
      // The mention popup over the chat's input, at its left: the title bar,
      // eight rows of 32 (its keys scroll the list from the ninth on) and the
      // receipt row.
      {"/AtSelectorPage",
       WindowFrame{kMainWindowFrame.left + 288,
                   kMainWindowFrame.top + kMainWindowFrame.height - 160 - 320, 260, 320}},
      // At the engine's own size: the IM window, so that what the host lays
      // over it lands where the window shows it, and a card window, which
      // then takes the size of its card (CardWindowSizes).
      {"/IMMainWindow", atMainWindow(1024, 680)},
      {"DynamicCard", atMainWindow(1024, 680)},
  };
  // The match is exact and includes a leading slash: "/ConfSettingPage" is found,
  // "ConfSettingPage" is not.
  const auto it = kFrames.find(path);
  if (it == kFrames.end()) return std::nullopt;
  return it->second;
}

// Resolves a window id from a request, where -1 means the caller's parent. It throws where find
// returns null or a closed record, so its callers can use the reference without a test.
HostWindow& MultiWindowService::live(EngineId caller, int64_t id) {
  if (id == -1) {
    HostWindow* self = find(caller);
    if (!self || !self->parent) throw HostMethodError("no_parent", "this window has no parent");
    id = *self->parent;
  }
  HostWindow* w = find(id);
  if (!w || w->closed)
    throw HostMethodError("no_window", "there is no window " + std::to_string(id));
  return *w;
}

EncodableValue MultiWindowService::createWindow(EngineId caller, const EncodableValue& args) {
  const EncodableMap& options = mapOf(args, "the window options");
  // All checks come before the window is opened, so a refused request leaves no engine and no
  // record behind.
  check(options, kOptionRules);
  std::string route;
  // The check above has proved that a present route is a text. An absent one leaves the route
  // empty.
  if (const EncodableValue* r = entry(options, "routeName")) route = r->as<std::string>();
  if (route.size() > kMaxRouteBytes) throw badArgs("routeName is too long");
  HostWindow* parent = find(caller);
  if (!parent) throw HostMethodError("no_window", "the calling engine has no window");
  size_t open = 0;
  // Adds one for each child still open; closed ones keep their record but do not count. With a
  // limit of 3, two open children and one closed leave room for one more.
  for (const auto& [id, w] : windows_) open += w.parent == parent->id && !w.closed;
  if (open >= maxChildren_)
    throw HostMethodError("too_many_windows",
                          "a window may have " + std::to_string(maxChildren_) + " children");

  HostWindow child;
  child.parent = parent->id;
  child.page = route;
  child.options = options;
  // Shown as it is made, unless made hidden to show itself later.
  child.visible = !truth(options, "hide", false);
  // Centred at the default size first, so that a place left out has a value: if only "left" is
  // given, the top stays the one computed for the default height, even when the options set
  // another height.
  child.frame = centred(WindowFrame{0, 0, kChildWidth, kChildHeight});
  const EncodableMap* position = subMap(options, "position");
  // A position whose places are both absent or empty texts counts as none, and the window is
  // centred.
  const bool hasPosition =
      position && (optPlace(*position, "left") || optPlace(*position, "top"));
  place(child.frame, options);
  // Centred again because the options may have changed the size since the first time.
  if (!hasPosition) child.frame = centred(child.frame);
  const std::string lang = host_.engine(caller) ? host_.engine(caller)->info().lang : "zh";
  // The host hands out the id, so the engine has to be opened before the record can be stored
  // under it.
  child.id = host_.openWindow(route, lang);
  // Copied out because child is moved from on the next line.
  const int64_t id = child.id;
  windows_[id] = std::move(child);
  actions_.push_back({caller, id, "create_window", options});
  qCInfo(lcHost).noquote() << "window" << id << "for page" << loggedRoute(route)
                           << "opened by window" << parent->id;
  return EncodableMap{{"windowId", id}};
}

EncodableValue MultiWindowService::doWindowAction(EngineId caller, const EncodableValue& args) {
  const EncodableMap& call = mapOf(args, "the arguments");
  // A window without a parent may use -1 for itself here; live would throw "no_parent" for it. For
  // a child, -1 still means the parent.
  int64_t target = integer(call, "windowId");
  if (target == -1) {
    const HostWindow* self = find(caller);
    if (self && !self->parent) target = caller;
  }
  HostWindow& w = live(caller, target);
  const WindowFrame before = w.frame;
  const std::string action = text(call, "action");
  const EncodableValue* given = entry(call, "args");
  // Actions without arguments see an empty map, so "show" or "center" may leave "args" out.
  const EncodableMap actionArgs = given ? mapOf(*given, "args") : EncodableMap();

  if (action == "show") {
    // Told on a change only, so the old flag has to be read before it is set: a second "show"
    // sends nothing, but it still brings back a miniaturized window.
    if (!w.visible) tellShown(w, true);
    w.visible = true;
    w.miniaturized = false;
  } else if (action == "hide") {
    if (w.visible) tellShown(w, false);
    w.visible = false;
  } else if (action == "close") {
    // Recorded before the engines go, so the record comes first.
    actions_.push_back({caller, w.id, action, actionArgs});
    // Closing has two meanings. By default the window and its engine go for good; with
    // "releaseWhenClose" false it is merely hidden, its engine runs on and a later "show" brings
    // it back.
    if (truth(w.options, "releaseWhenClose", true)) {
      closeWindow(w);
    } else {
      if (w.visible) tellShown(w, false);
      w.visible = false;
    }
    // Returns early because the action is already recorded and the frame has not changed.
    return EncodableValue();
  } else if (action == "center") {
    w.frame = centred(w.frame);
  } else if (action == "miniaturize") {
    // Leaves visible as it was, so a miniaturized window can still count as visible; "show" clears
    // the flag.
    w.miniaturized = true;
  } else if (action == "toggleFullScreen") {
    if (w.fullScreen) {
      w.frame = w.frameBeforeFullScreen;
    } else {
      // The frame is saved on the way in and put back on the way out, so a move or resize made in
      // full screen is lost when it ends. The whole screen is used, not its visible part.
      w.frameBeforeFullScreen = w.frame;
      w.frame = screenOf(w.frame);
    }
    w.fullScreen = !w.fullScreen;
  } else if (action == "update") {
    check(actionArgs, kOptionRules);
    // Options are replaced key by key. A "size" with only a width replaces the stored "size" map
    // as a whole, yet the frame keeps its height, because place falls back to the frame's own
    // value.
    for (const auto& [key, value] : actionArgs) w.options.set(key, value);
    place(w.frame, actionArgs);
  } else if (action == "setFrame") {
    // All four values are required here, while "update" lets each of them be left out.
    WindowFrame frame{number(actionArgs, "left"), number(actionArgs, "top"),
                      number(actionArgs, "width"), number(actionArgs, "height")};
    if (frame.width < 0 || frame.height < 0) throw badArgs("width and height must not be negative");
    const EncodableValue* absolute = entry(actionArgs, "absolute");
    // The frame is in screen points either way: the callers give screen
    // frames with and without it.
    if (absolute && !absolute->is<bool>()) throw badArgs("absolute must be true or false");
    w.frame = frame;
  } else {
    throw HostMethodError("unknown_action", "no window action '" + action + "'");
  }
  // Reached only by an action that succeeded: bad arguments and unknown actions throw before it
  // and leave no record.
  actions_.push_back({caller, w.id, action, actionArgs});
  applyFrame(w, before);
  return EncodableValue();
}

// For the host's own use: nothing is added to the actions, which hold what engines asked for.
// Making the window borderless makes its view equal to its frame, as no title bar is taken off.
void MultiWindowService::placeHostWindow(EngineId id, const WindowFrame& frame, bool visible) {
  HostWindow* w = find(id);
  if (!w || w->closed) return;
  const WindowFrame before = w->frame;
  w->options.set(EncodableValue("borderless"), EncodableValue(true));
  w->frame = frame;
  w->visible = visible;
  applyFrame(*w, before);
}

// Changes the flag alone; no engine is told, unlike with the "show" and "hide" actions.
void MultiWindowService::showHostWindow(EngineId id, bool visible) {
  if (HostWindow* w = find(id); w && !w->closed) w->visible = visible;
}

// Keeps the left and top edges, so the window grows or shrinks to the right and downwards.
void MultiWindowService::resizeHostWindow(EngineId id, double width, double height) {
  HostWindow* w = find(id);
  if (!w || w->closed) return;
  const WindowFrame before = w->frame;
  w->frame.width = width;
  w->frame.height = height;
  applyFrame(*w, before);
}

// Needs no applyFrame, as a move leaves the size alone and engines are told of sizes only.
void MultiWindowService::moveWindow(EngineId id, double left, double top) {
  HostWindow* w = find(id);
  if (!w || w->closed) return;
  w->frame.left = left;
  w->frame.top = top;
}

// Call it after the new frame is stored, with the old one as before. Going from 300 x 200 at left
// 0 to 300 x 200 at left 50 sends nothing.
void MultiWindowService::applyFrame(const HostWindow& window, const WindowFrame& before) {
  if (window.frame.width == before.width && window.frame.height == before.height) return;
  sendSize(window);
}

// The "transparent" entry under "win" decides when it is there, as a boolean or as an integer
// other than 0. Without it a window opened by another window is opaque, and one the host opened is
// judged by its page.
bool MultiWindowService::transparent(const HostWindow& window) {
  if (const EncodableMap* win = subMap(window.options, "win")) {
    if (const EncodableValue* flag = entry(*win, "transparent"))
      return flag->is<bool>() ? flag->as<bool>()
                              : (flag->is<int32_t>() || flag->is<int64_t>()) && flag->longValue() != 0;
  }
  if (window.parent) return false;
  // Opened by the host itself: the meeting chat in its pop-up style, as its
  // manager makes that window.
  const size_t query = window.page.find('?');
  // "ConfChatWindow?a=1" is transparent and "ConfChatWindow?independent=true" is not. The search
  // starts at the query, so the path cannot match by chance.
  if (window.page.substr(0, query) != "ConfChatWindow") return false;
  return window.page.find("independent=true", query == std::string::npos ? 0 : query) ==
         std::string::npos;
}

// Dropped if the engine is not connected yet. For a window with a parent onConnected makes up for
// that by sending the size again.
void MultiWindowService::sendSize(const HostWindow& window) {
  EngineLink* link = host_.engine(window.id);
  if (!link || !link->isConnected()) return;
  EncodableMap size{{"width", window.frame.width}, {"height", window.frame.height}};
  // Said only of a transparent window: the float panel tells its own.
  if (transparent(window)) size.append(EncodableValue("transparent"), EncodableValue(true));
  const channels::ByteBuffer message = channels::StandardMessageCodec().encode(size);
  link->send(engine::kWindowFrameChannel, message.data(), message.size(), nullptr);
}

// Passes a method call from one window to another and the answer back. The target must come from
// live, since its record is used below without a test for null. The reply is given once the target
// has answered or turns out to be gone.
void MultiWindowService::relay(EngineId caller, int64_t target, std::string method,
                               EncodableValue args,
                               std::function<void(const uint8_t*, size_t)> reply) {
  HostWindow* from = find(caller);
  HostWindow* to = find(target);
  // The id the receiver sees is its own name for the caller. If window 1 opened 2 and 3, a call
  // from 1 reaches 2 as -1, a call from 2 reaches 1 as 2, and a call from 3 reaches 2 as 2, the
  // receiver's own id.
  int64_t seenAs = target;
  if (to->parent == caller)
    seenAs = -1;
  else if (from && from->parent == target)
    seenAs = caller;
  channels::ByteBuffer call = channels::StandardMethodCodec().encodeMethodCall(
      {std::move(method), EncodableMap{{"windowId", seenAs}, {"args", std::move(args)}}});

  // Owns the encoded call and the reply, so it can wait in the queue after relay has returned. It
  // is run with true to send, or with false to fail the call with "window_gone".
  auto send = [this, target, call = std::move(call), reply = std::move(reply)](bool connected) {
    // The link is looked up when the call is sent, not when it is queued, as the engine may have
    // gone in between.
    EngineLink* link = connected ? host_.engine(target) : nullptr;
    if (!link || !link->isConnected()) {
      replyEnvelope(reply, errorEnvelope("window_gone", "window " + std::to_string(target) +
                                                            " closed before it answered"));
      return;
    }
    link->send(kMultiWindowChannel, call.data(), call.size(),
               [this, target, reply](const uint8_t* data, size_t size) {
                 // An empty answer has two meanings. While the engine is connected it says that
                 // the method is not implemented and is passed on; once the engine is gone it
                 // means that no answer came, and the caller gets "window_gone".
                 EngineLink* still = host_.engine(target);
                 if (size == 0 && (!still || !still->isConnected())) {
                   replyEnvelope(reply,
                                 errorEnvelope("window_gone", "window " + std::to_string(target) +
                                                                  " closed before it answered"));
                   return;
                 }
                 reply(data, size);
               });
  };
  // Only an engine that is still starting gets its calls queued. One that is absent or gone also
  // takes the direct way, where send finds no connection and fails the call at once.
  EngineLink* link = host_.engine(target);
  if (link && !link->isConnected() && !link->isGone())
    waiting_[target].push_back(std::move(send));
  else
    send(true);
}

// Closes a window together with the windows it opened, and theirs in turn.
void MultiWindowService::closeWindow(HostWindow& window) {
  if (window.closed) return;
  // Marked first, because closing the engine can lead back here through onGone; the second call
  // then returns at once.
  window.closed = true;
  window.visible = false;
  const int64_t id = window.id;
  // The ids are gathered before any child is closed, so the recursion does not run inside the walk
  // over the map.
  std::vector<int64_t> children;
  for (const auto& [childId, w] : windows_)
    if (w.parent == id && !w.closed) children.push_back(childId);
  for (int64_t child : children) closeWindow(windows_.at(child));
  // The parent is told after the children have been closed, and before the host is asked to close
  // the engine.
  releaseToParent(window);
  host_.closeEngine(id, QStringLiteral("window closed"));
}

void MultiWindowService::releaseToParent(const HostWindow& window) {
  if (!window.parent) return;
  const HostWindow* parent = find(*window.parent);
  // A parent that is itself closing is already marked closed, so it hears nothing about the
  // children that go with it.
  EngineLink* link = parent && !parent->closed ? host_.engine(parent->id) : nullptr;
  if (!link || !link->isConnected()) return;
  const channels::ByteBuffer call = channels::StandardMethodCodec().encodeMethodCall(
      {"window_release", EncodableMap{{"windowId", window.id}, {"args", EncodableValue()}}});
  link->send(kMultiWindowChannel, call.data(), call.size(), nullptr);
}

// Sends a call without waiting for an answer. Unlike relay it does not queue: an engine that is
// not connected misses the call.
void MultiWindowService::sendToEngine(int64_t engineId, const std::string& method, int64_t seenAs,
                                      EncodableValue args) {
  EngineLink* link = host_.engine(engineId);
  if (!link || !link->isConnected()) return;
  const channels::ByteBuffer call = channels::StandardMethodCodec().encodeMethodCall(
      {method, EncodableMap{{"windowId", seenAs}, {"args", std::move(args)}}});
  link->send(kMultiWindowChannel, call.data(), call.size(), nullptr);
}

void MultiWindowService::callFromParent(EngineId id, const std::string& method,
                                        EncodableValue args) {
  // A window knows its parent as -1, so the call looks to it as if the parent had made it.
  sendToEngine(id, method, -1, std::move(args));
}

void MultiWindowService::tellShown(const HostWindow& window, bool shown) {
  // Only windows kept across a close hear it, as the ones released hear
  // "window_release" instead.
  if (truth(window.options, "releaseWhenClose", true)) return;
  // Hiding is announced as "window_close", though the window and its engine remain.
  const char* method = shown ? "window_show" : "window_close";
  auto tell = [&](int64_t engineId, int64_t seenAs) {
    sendToEngine(engineId, method, seenAs, EncodableValue());
  };
  // The window hears about itself under its own id. The parent hears of a hiding only, under the
  // child's id, and gets no word when the child is shown again.
  tell(window.id, window.id);
  if (!shown && window.parent) tell(*window.parent, window.id);
}

// Sends the size first and the queued calls after it, so a new child window has been told its size
// before any call reaches it.
void MultiWindowService::onConnected(EngineId id) {
  // A window made by create_window takes the size its options gave; a later
  // frame of the same size would not tell it again.
  if (HostWindow* w = find(id); w && w->parent && !w->closed) sendSize(*w);
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  // Taken out of the map before they run, so a call that leads back into relay cannot change the
  // list being walked.
  auto calls = std::move(it->second);
  waiting_.erase(it);
  for (auto& call : calls) call(true);
}

// Runs both when an engine goes by itself and when closeWindow ended it; in the second case the
// record is already marked and closing it again does nothing.
void MultiWindowService::onGone(EngineId id) {
  // Looks in the map directly, not through find, so that an engine on its way out does not get a
  // new record.
  auto it = windows_.find(id);
  if (it != windows_.end()) closeWindow(it->second);
  auto waiting = waiting_.find(id);
  if (waiting != waiting_.end()) {
    auto calls = std::move(waiting->second);
    waiting_.erase(waiting);
    // The engine will not connect any more, so each caller still waiting gets "window_gone" and is
    // not left without an answer.
    for (auto& call : calls) call(false);
  }
}

}  // namespace devhost
