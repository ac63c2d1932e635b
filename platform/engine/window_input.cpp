/*
 * Turns short text commands from the host into Qt events on the widgets below a root. The handler
 * set by answerWindowInput parses each message with windowInputCommandFrom, runs the matching
 * action and answers with one byte. Views are looked up by object name at each command and
 * searched from the end of the list, so nothing is cached between commands. The one state kept is
 * the count of holds, stored as a property on a hidden child of the root.
 */
#include "platform/engine/window_input.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/channels/binary_messenger.h"

namespace engine {
namespace {

// How many holds of the host's scripts are not released yet.
constexpr char kHoldCountProperty[] = "velacordHolds";

bool shownIn(const QWidget* view, const QWidget& root) {
  // Visibility is judged relative to the root, so a view counts as shown even while the root
  // itself is not, provided no parent in between is hidden.
  return view->isVisibleTo(&root) && view->width() > 0 && view->height() > 0;
}

// As a real click: to the innermost child under the point, which passes on
// what it does not take.
void click(QWidget* named, const QPointF& at) {
  // childAt gives null when no child lies under the point; the named view then takes the click
  // itself.
  QWidget* view = named->childAt(at.toPoint());
  if (!view) view = named;
  const QPointF local = view->mapFrom(named, at);
  const QPointF global = view->mapToGlobal(local);
  // The press may run code that deletes the view. The guarded pointer turns null then, and the
  // release is not sent.
  QPointer<QWidget> target(view);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  if (!target) return;
  // The left button is the one that changed, but none is still down, as in a real release.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(view, &release);
}

// Where a tap on `name` lands: the newest shown view of that name, else the
// newest shown view naming a tap target so; its point in that view.
struct TapPoint {
  // Null when nothing shown answers to the name.
  QWidget* view = nullptr;
  QPointF at;
};

TapPoint tapPoint(QWidget& root, const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  const auto views = root.findChildren<QWidget*>(wanted);
  // Siblings are normally listed in the order they were created, so walking from the end meets the
  // newer one first.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (shownIn(*it, root)) return {*it, QPointF((*it)->width() / 2.0, (*it)->height() / 2.0)};
  }
  const auto all = root.findChildren<QWidget*>();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!shownIn(*it, root)) continue;
    // A view without the property, or without this name in it, gives an invalid value, which the
    // next line skips.
    const QVariant box = (*it)->property(kTapTargetsProperty).toMap().value(wanted);
    if (!box.canConvert<QRectF>()) continue;
    const QRectF rect = box.toRectF();
    // The click goes to the centre, so that is the point that must lie in the view; a box partly
    // outside can still be tapped. A box that fails does not end the search.
    if (rect.isEmpty() || !QRectF((*it)->rect()).contains(rect.center())) continue;
    return {*it, rect.center()};
  }
  return {};
}

bool tap(QWidget& root, const std::string& name) {
  const TapPoint point = tapPoint(root, name);
  if (!point.view) return false;
  click(point.view, point.at);
  return true;
}

// The view itself when it takes the keyboard, else its first shown child
// that does.
QWidget* keyTarget(QWidget* view, const QWidget& root) {
  // A view with a focus proxy hands its keyboard focus to it, so the search starts from the proxy.
  if (QWidget* proxy = view->focusProxy()) view = proxy;
  // Tests for the tab bit, which strong and wheel focus include as well; a view that takes focus
  // by click alone does not count.
  if (view->focusPolicy() & Qt::TabFocus) return view;
  for (QWidget* child : view->findChildren<QWidget*>()) {
    if ((child->focusPolicy() & Qt::TabFocus) && shownIn(child, root)) return child;
  }
  return nullptr;
}

bool type(QWidget& root, const std::string& name, const std::string& text) {
  const auto views = root.findChildren<QWidget*>(QString::fromStdString(name));
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (!shownIn(*it, root)) continue;
    QPointer<QWidget> target(keyTarget(*it, root));
    // The newest shown view decides: if it has no field for keys, older views of the same name are
    // not tried.
    if (!target) return false;
    target->setFocus(Qt::OtherFocusReason);
    for (const QChar ch : QString::fromStdString(text)) {
      // Any key may make the field's code delete it, so the pointer is checked before each press
      // and each release. Keys sent up to then are not taken back.
      if (!target) return false;
      // Letters and digits carry their key; the text is what a field inserts.
      const int key = ch.unicode() < 0x80 ? ch.toUpper().unicode() : Qt::Key_unknown;
      // Qt's key codes for ASCII letters are those of the capitals, so "a" goes out with key 0x41
      // and text "a". No shift is reported, even for a capital.
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(target, &press);
      if (!target) return false;
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(target, &release);
    }
    return true;
  }
  return false;
}

void answer(const channels::BinaryReply& reply, bool done) {
  if (!reply) return;
  // The answer is the ASCII digit, not the number 0 or 1.
  const uint8_t byte = done ? '1' : '0';
  reply(&byte, 1);
}

bool hover(QWidget& root, const std::string& name) {
  const auto views = root.findChildren<QWidget*>(QString::fromStdString(name));
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (!shownIn(*it, root)) continue;
    const QPointF middle((*it)->width() / 2.0, (*it)->height() / 2.0);
    // The three positions are the middle of the view in its own, the root's and the screen's
    // coordinates. The event goes to the named view itself, not to a child under that point, and
    // the pointer does not move.
    QEnterEvent enter(middle, (*it)->mapTo(&root, middle), (*it)->mapToGlobal(middle));
    QCoreApplication::sendEvent(*it, &enter);
    return true;
  }
  return false;
}

}  // namespace

std::optional<WindowInputCommand> windowInputCommandFrom(const char* message, size_t size) {
  // The size is checked before the text is copied, so an oversized message costs no allocation.
  if (!message || size == 0 || size > kMaxWindowInputBytes) return std::nullopt;
  const std::string text(message, size);
  if (text == "hold") return WindowInputCommand{WindowInputCommand::Kind::hold, {}};
  if (text == "release") return WindowInputCommand{WindowInputCommand::Kind::release, {}};
  // "tap NAME", "shown NAME" and "hover NAME" take the rest as the name, spaces and all;
  // "type NAME TEXT" cuts the name at the first space.
  const std::pair<std::string_view, WindowInputCommand::Kind> named[] = {
      {"tap ", WindowInputCommand::Kind::tap},
      {"shown ", WindowInputCommand::Kind::shown},
      {"type ", WindowInputCommand::Kind::type},
      {"hover ", WindowInputCommand::Kind::hover},
  };
  for (const auto& [prefix, kind] : named) {
    // A bare prefix such as "tap " is passed over here as it has no name, and ends up refused
    // below the loop.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = text.substr(prefix.size());
    for (char c : rest) {
      // Compared as unsigned, since bytes of UTF-8 names from 0x80 up would be negative where char
      // is signed and would pass for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    if (kind != WindowInputCommand::Kind::type) return WindowInputCommand{kind, std::move(rest), {}};
    const size_t space = rest.find(' ');
    // "type field two words" gives the name "field" and the text "two words". Refused are an empty
    // name, a missing space and a space with no text after it.
    if (space == 0 || space == std::string::npos || space + 1 == rest.size()) return std::nullopt;
    return WindowInputCommand{kind, rest.substr(0, space), rest.substr(space + 1)};
  }
  return std::nullopt;
}

void answerWindowInput(channels::BinaryMessenger& messenger, QWidget& root) {
  // Hidden, but a child of the root: the picture waits while it is marked.
  auto* hold = new QWidget(&root);
  hold->setObjectName(QString::fromLatin1(kWindowInputHoldName));
  hold->hide();
  // The root owns the hold widget, and the handler can outlive both. It checks this pointer before
  // it touches either one, which is what makes the plain hold pointer usable.
  QPointer<QWidget> rootView(&root);
  messenger.setMessageHandler(
      kWindowInputChannel,
      [rootView, hold](const uint8_t* message, size_t size, channels::BinaryReply reply) {
        const auto command = windowInputCommandFrom(reinterpret_cast<const char*>(message), size);
        if (!command || !rootView) return answer(reply, false);
        switch (command->kind) {
          case WindowInputCommand::Kind::hold:
          case WindowInputCommand::Kind::release: {
            // An unset property reads as 0. Two holds and one release leave 1, still pending; a
            // release at 0 stays at 0, so it cannot cancel a later hold.
            const int held = std::max(0, hold->property(kHoldCountProperty).toInt() +
                                             (command->kind == WindowInputCommand::Kind::hold ? 1 : -1));
            hold->setProperty(kHoldCountProperty, held);
            hold->setProperty(kLayoutPendingProperty, held > 0);
            return answer(reply, true);
          }
          case WindowInputCommand::Kind::tap:
            return answer(reply, tap(*rootView, command->name));
          case WindowInputCommand::Kind::shown:
            // Uses the same search as a tap, so names of drawn tap targets count as shown too, and
            // no event is sent.
            return answer(reply, tapPoint(*rootView, command->name).view != nullptr);
          case WindowInputCommand::Kind::type:
            return answer(reply, type(*rootView, command->name, command->text));
          case WindowInputCommand::Kind::hover:
            return answer(reply, hover(*rootView, command->name));
        }
      });
}

void parkOffscreenPointer() {
  // Needs the application object to exist. With a real display the pointer stays where it is.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
  // Beyond any screen the platform would make.
  constexpr int kFar = -100000;
  QCursor::setPos(kFar, kFar);
}

}  // namespace engine
