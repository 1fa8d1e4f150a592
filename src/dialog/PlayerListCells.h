#pragma once

// The cells of the player report lists that the hall and the lobbies share: level, location,
// gender and name, the row search by name and the channel's rows. Each state keeps its own
// columns and its own picture folder; a cell picture is named from the picture root.

#include <cstdint>
#include <functional>
#include <string>

class CPlayerInfo;
namespace Ctl2D {
class CCtlListCtrl;
class CCtlReportList;
}  // namespace Ctl2D

constexpr uint8_t PLAYER_LOCATION_LOBBY = 255;  // in the hall or the lobby, not in a room
constexpr uint8_t PLAYER_LOCATION_ROOMS = 200;  // 0..199: the number of the room
// The user lists' style marks: a level picture written (first word); the lists bound as user
// lists carry the first bit of the first word and the third bit of the second.
constexpr uint32_t LIST_STYLE_LEVEL_PICTURE = 1u << 0;
constexpr uint32_t LIST_STYLE_USER_LIST     = 1u << 2;

// A user list holds no more rows than the players the client keeps: a flood of new names adds
// no row past it, so the search of the rows each entering player makes stays within it.
constexpr int32_t PLAYER_LIST_ROW_LIMIT = 10000;
// Whether a new row fits the list; past the limit false, logged once (through `logged`).
bool PlayerRowFits(const Ctl2D::CCtlListCtrl& list, bool* logged);

// The first row whose key (column 0) is the name; -1 for none or a null list.
int32_t FindPlayerRow(const Ctl2D::CCtlListCtrl* list, const std::string& name);
// The first row of that name taken out; nothing for none or a null list.
void RemovePlayerRow(Ctl2D::CCtlListCtrl* list, const std::string& name);
// A row for every known player in the channel, keyed by the nickname, in the player manager's
// order; `fill` gets each row added.
void AddChannelUserRows(Ctl2D::CCtlReportList&                                  list,
                        const std::function<void(const CPlayerInfo&, int32_t)>& fill);

bool SetPlayerCellPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                          const std::string& picture);
// "%d" up to 190, the emblem of 191-195 (marking the list's first style word), "S<n>" past
// them, "???" hidden.
void SetLevelCell(int32_t level, bool hidden, int32_t row, int32_t column,
                  Ctl2D::CCtlReportList& list);
// "大厅" for 255, "%03d" for a room; 200-254 empty, never the cell's stale text.
void SetLocationCell(uint8_t location, int32_t row, int32_t column, Ctl2D::CCtlReportList& list);
// The male picture for 1, the female for 0, nothing for another byte.
void SetGenderCell(uint8_t gender, int32_t row, int32_t column, Ctl2D::CCtlReportList& list,
                   const char* male, const char* female);
// The name as text; colour 0 keeps the column's.
void SetNameCell(const std::string& name, int32_t row, int32_t column,
                 Ctl2D::CCtlReportList& list, uint32_t colour);
