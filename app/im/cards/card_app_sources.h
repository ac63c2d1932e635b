#pragma once
// Connects the card engine to the running app: the current user comes from
// the engine's user manager, the interface language from its locale.
void installCardAppSources();
