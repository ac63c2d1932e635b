#pragma once
// Connects the card engine to the running app: the current user comes from
// the engine's user manager, the interface language from its locale, and the
// host's card messages reach the card receiver on the engine's event bus.
class Api2FrontImpl;
void installCardAppSources(Api2FrontImpl& front);
