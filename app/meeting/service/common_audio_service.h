#pragma once
// The audio service of the incoming-call window's engine. The ring itself
// plays in the main meeting engine; all this engine does is ask it to stop
// the incoming-call ring when the window goes.

class CommonAudioService {
 public:
  // Sends "stop_ring" {"type": 1} to the main meeting engine, which stops the
  // callee ring unless rings of other windows are still held; in the main
  // engine itself the ring is stopped there and then.
  void stopVoipRing();
};
