/*
 * Holds the main window's layout values and lets them change through two paths: direct setter
 * calls, and state events from the bus that syncNativeData feeds into the same setters. A setter
 * stores its value through assign and emits changed only on a real difference, so repeated host
 * events with equal values cause no rebuilds.
 */
#include "app/im/panels/im_main_window_view_model.h"

#include "app/im/panels/im_main_window_channel.h"

namespace {

// Returns true only when the stored value really changed, which is what the setters use to decide
// whether to emit.
template <typename T>
bool assign(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

IMMainWindowViewModel::IMMainWindowViewModel(EventBus& bus, QObject* parent) : QObject(parent) {
  _hookNativeEvent(bus);
}

void IMMainWindowViewModel::_hookNativeEvent(EventBus& bus) {
  subscription_ = bus.on<IMMainWindowStateSyncEvent>(
      [this](const IMMainWindowStateSyncEvent& event) { syncNativeData(event); });
}

void IMMainWindowViewModel::setChatListWidth(double width) {
  if (assign(chatListWidth_, width)) emit changed();
}

void IMMainWindowViewModel::setColorBarHeight(double height) {
  if (assign(colorBarHeight_, height)) emit changed();
}

void IMMainWindowViewModel::setNavigateRoute(NavigateRoute route) {
  if (assign(navigateRoute_, route)) emit changed();
}

void IMMainWindowViewModel::setShowQuickFilterPanel(bool show) {
  if (assign(showQuickFilterPanel_, show)) emit changed();
}

void IMMainWindowViewModel::setShowTopChatPanel(bool show) {
  if (assign(showTopChatPanel_, show)) emit changed();
}

void IMMainWindowViewModel::setTopChatPanelHeight(double height) {
  if (assign(topChatPanelHeight_, height)) emit changed();
}

void IMMainWindowViewModel::setChatListType(ChatListType type) {
  if (assign(chatListType_, type)) emit changed();
}

// A field the event leaves empty keeps its present value. Setters emit one by one, so an event
// that changes three fields emits changed three times, and listeners can see a half-applied state
// in between.
void IMMainWindowViewModel::syncNativeData(const IMMainWindowStateSyncEvent& event) {
  if (event.chatListWidth) setChatListWidth(*event.chatListWidth);
  if (event.colorBarHeight) setColorBarHeight(*event.colorBarHeight);
  if (event.showQuickFilterPanel) setShowQuickFilterPanel(*event.showQuickFilterPanel);
  if (event.showTopChatPanel) setShowTopChatPanel(*event.showTopChatPanel);
  // The bounds match the nine NavigateRoute values, 0 to 8, and must grow with the enum; 9 is
  // dropped before the cast.
  if (event.navigateRoute && *event.navigateRoute >= 0 && *event.navigateRoute <= 8)
    setNavigateRoute(static_cast<NavigateRoute>(*event.navigateRoute));
  if (event.chatListType && *event.chatListType >= 0 && *event.chatListType <= 3)
    setChatListType(static_cast<ChatListType>(*event.chatListType));
}
