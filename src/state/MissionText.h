#pragma once

// The song missions the server names with 14005: the play states and the room share one table
// and one way of showing it, in the UI manager's message box.

#include <cstdint>

class CMsg;

// The mission's text (UTF-8), or nullptr for a number outside 1..5.
const char* MissionText(int32_t mission);

// Reads the mission number of a 14005 body and puts its text into the message box, when there
// is a box; an unknown number or a short message changes nothing.
void ShowMissionText(CMsg& msg);
