// The shared library rezizodivi: the session, the builders and the exercise driver, linked
// whole; its version script exports their interface and nothing else.
#include "rezizodivi/api/rezizodivi.h"
