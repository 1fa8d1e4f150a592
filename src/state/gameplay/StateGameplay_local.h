#pragma once

// Shared by the play state's topic files.

#include <cstdint>

// The dialog folders play does not use: unloaded by LoadPics, loaded again by Exit.
inline constexpr const char* PLAY_DIALOG_FOLDERS[] = {
    "lobbydlg\\",   "maildlg\\",   "itemdlg\\",    "MatchItems\\",
    "RefineDlg\\",  "TreasureHouse\\", "RightsGame\\", "RainbowDlg\\"};

// The note engine's play phase once its chart is over, or GAME OVER has ended it.
inline constexpr uint16_t PLAY_CHART_ENDED = 5;

// The reminders sound past these seconds of the song.
inline constexpr uint32_t PLAY_REMINDER_FIRST  = 20;
inline constexpr uint32_t PLAY_REMINDER_SECOND = 40;

// The key layout of the key mode, put in place of whatever the last screen left bound (the
// options' save binds each layout over the one before): move-up plays six lanes and its level
// key, drum its pads, six-key and key music their own layouts, every other mode the four-key.
void ApplyPlayKeyMap(uint8_t keyMode);
