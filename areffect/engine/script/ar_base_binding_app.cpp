// The application layer for scripts: key-value properties, applications,
// their controller and the face landmark store.
#include "areffect/engine/script/binding_support.h"

namespace ae::binding {

void open_application_classes(lua_State*) {}

}  // namespace ae::binding
