#pragma once

// The bridge from the desktop's keyboard and input method to the focused edit box, in place of
// a window procedure: SDL's text input (typed characters and the committed results of IBus or
// Fcitx, UTF-8), its composition events and the editing keys reach the focused text engine
// while its box takes typing. Text input runs only while a box takes typing, so the input
// method never composes over the game's own keys.

union SDL_Event;

// True when the event belonged to the edit boxes alone (text and composition events); key
// events always go on to the input manager as well.
bool EditHandleSdlEvent(const SDL_Event& event);

// Once a frame: text input on while a box takes typing, with the candidate window placed at
// the box; off otherwise, dropping any composition the input method left behind.
void EditUpdateTextInput();
