#pragma once

// Shared by the play state's topic files.

#include <cstdint>

// The dialog folders play does not use: unloaded by LoadPics, loaded again by Exit.
inline constexpr const char* PLAY_DIALOG_FOLDERS[] = {
    "lobbydlg\\",   "maildlg\\",   "itemdlg\\",    "MatchItems\\",
    "RefineDlg\\",  "TreasureHouse\\", "RightsGame\\", "RainbowDlg\\"};

// The reminders sound past these seconds of the song.
inline constexpr uint32_t PLAY_REMINDER_FIRST  = 20;
inline constexpr uint32_t PLAY_REMINDER_SECOND = 40;
