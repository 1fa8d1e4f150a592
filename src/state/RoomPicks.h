#pragma once

// What the waiting room and the match rooms share of acting on a seated player: the nearest of
// the seats picked in one frame, the pet action buttons of the own pet, and the whisper started
// in the chat line, the player menu's placing and the pet action sent from its buttons.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CAvatarInfo;
class CPlayerInfo;
namespace Ctl2D {
class CCtlComboButton;
class CCtlEventSink;
class CCtlStatic;
}  // namespace Ctl2D

// The picked seat nearest the eye by the depth each seat gives (nullopt: nothing there to pick);
// the first in queue order on equal depths, -1 when none can be taken.
int32_t NearestPickedSeat(const std::vector<int32_t>&                         picks,
                          const std::function<std::optional<float>(int32_t)>& depthOf);

// Writes the pet's learned actions of a row (0 alone, 1 with a partner) into the action
// buttons, clears the rest and shows as many as were written; returns that count.
uint32_t FillPetActionButtons(Ctl2D::CCtlComboButton& buttons, const CAvatarInfo& pet, int32_t row);

// Starts a whisper to a player in "ChatEdit" ("[name] " with the keyboard focus), the name cut to
// 49 bytes on a whole character; nothing for an empty name or the local player's own.
void StartRoomWhisper(const std::string& gbkName, const std::string& localName);

// Sends the own current pet's action named by button `index` of "Pop_Button" (a text in neither
// action table sends the "none" action) and hides "Pop_Menu"; nothing without a current pet or
// for an index past the buttons.
void SendPetActionOfButton(const CPlayerInfo* local, int32_t index);

// Opens the player menu at the cursor, moved back onto the 800x600 screen by its entries' extent
// (maxX, maxY) and the size of `sizing`, then stacks the shown entries from the top a row apart.
void ShowRoomPopMenu(Ctl2D::CCtlStatic* menu, std::span<Ctl2D::CCtlEventSink* const> entries,
                     const Ctl2D::CCtlEventSink* sizing, int32_t maxX, int32_t maxY);
