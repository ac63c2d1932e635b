#include "app/meeting/service/common_audio_service.h"

#include "app/meeting/state/conf_engine_state_util.h"

void CommonAudioService::stopVoipRing() {
  ConfEngineStateUtil::instance().voipMain->stopRingForCalledWnd();
}
