#pragma once

// The own pet's status (11019) as the waiting room, the match room and the shared house take it:
// the carried pet's record keeps the numbers and the figure at the own seat shows the pet's mood.

class CMsg;
class CRoomAvatar;

// Reads the status whole before anything changes; `ownSeat` is the figure at the own seat, null
// when the room has none.
void OnOwnPetStatusAck(CMsg& msg, CRoomAvatar* ownSeat);
