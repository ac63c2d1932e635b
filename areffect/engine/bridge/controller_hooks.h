#pragma once

// What the bus and the preference store ask of the application controller,
// which sits above them. The controller installs its answers when it is made
// (and clears them when it goes); until then the engine is not interrupted and
// there is no preference store, as with a fresh controller.
namespace ae {

class ARPreferenceInterface;

namespace controller_hooks {

using InterruptQuery = bool (*)();

// Null restores "never interrupted".
void set_interrupt_query(InterruptQuery query);
bool is_interrupted();

// Not owned here: the controller owns its preference platform. Null clears it.
void set_preference_store(ARPreferenceInterface* store);
ARPreferenceInterface* preference_store();

// The application layer's frame step (its data handler, then the
// controller's update), which the render core's engine filter runs inside
// its pass. Nothing runs while none is installed.
using FrameUpdate = void (*)();
void set_frame_update(FrameUpdate update);
void run_frame_update();

}  // namespace controller_hooks
}  // namespace ae
