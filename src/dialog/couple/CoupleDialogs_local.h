#pragma once

// What the lovers' and the intimate friends' dialogs share: controls found by name on the dialog
// layer (its helpers), notices and questions in the UI manager's box, the hall's shortcut buttons
// and pop menus, leaving with a hall place, and the friend list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/social/CoupleTables.h"
#include "net/Msg.h"

class CPlayerInfo;

namespace couple {

constexpr int32_t  PLACE_EXIT     = 13;  // the wedding area
constexpr int32_t  PLACE_MESSAGES = 38;
constexpr int32_t  PLACE_RANKS    = 40;
constexpr uint32_t FRIEND_COLOUR  = 0xff7b0b42;
constexpr uint32_t MUSIC_COLOUR   = 0xff335400;
constexpr uint8_t  MUSIC_LAYOUT   = 5;
constexpr int32_t  BOX_NOTICE     = 1;
constexpr int32_t  BOX_CONFIRM    = 3;
constexpr int32_t  BOX_YES_NO     = 6;
constexpr int32_t  ANSWER_OK      = 1;

using layerctl::Bind;
using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsVisible;
using layerctl::SetCaptionText;
using layerctl::SetEditText;
using layerctl::Show;

void Toggle(const std::string& name);                        // shown where it was hidden
void SetCaption(const std::string& name, const char* utf8);  // a caption given in UTF-8
// Both proposal edit boxes take input or not.
void EnableEdits(bool enable);

// A row pick of a drop list reports its index; a row without a sub-button reports nothing.
void BindRows(const std::string& name, std::function<void(int32_t)> work);

// A one-button notice; an empty text opens nothing.
void Notice(const std::string& gbk);
// A question box of the kind; the dialog's listener gets the pressed button while the dialog
// lives. The text is an argument, never a format.
void Ask(const CDialogBase& dialog, int32_t kind, const std::string& gbk,
         std::function<void(int32_t)> onAnswer);

// The local player's record; null before the first profile.
const CPlayerInfo* Local();

// Closes the dialog and leaves the hall place for the hall to act on; the closing transition
// plays again only when asked.
enum class Transition : uint8_t { Play, None };
void Leave(CDialogBase& dialog, int32_t place, Transition transition);

// What both dialogs' screens share. OpenScreen loads the layout with its pictures (a missing
// picture set is logged under the dialog's name), stands on the first of `pages` pages ("merry%d"),
// binds the page buttons ("button%d") and the three ways out (Escape clicks "quit1"); false when
// the layout does not load. CloseScreen closes the box, the pop menu and the layout again.
struct CoupleScreen {
    const char* pictures;
    const char* layout;
    int32_t     pages;
    int32_t     pageButtons;
    const char* dialog;
};
bool OpenScreen(CDialogBase& dialog, const CoupleScreen& screen,
                const std::function<void(int32_t)>& onPageButton);
void CloseScreen(const CDialogBase& dialog);
// Only `page` of the screen's pages shown, with its buttons: back, send, and quit or quit1.
void ShowPage(const CoupleScreen& screen, int32_t page, bool back, bool send, bool quit);

// The hall's shortcut buttons and "weddingexit", as both dialogs carry them.
void BindHallShortcuts(CDialogBase& dialog);

// "Friend_List" from the friend-name list, and a pick copies a name into the proposal.
void FillFriendList();
void BindFriendList();

// The music banner: "MusicName" styled and the banner's time restarted.
void StartMusicBanner();

// The fox that dances in a couple dialog's "AvatarFox": its pack, skeleton, mesh and motion.
struct FoxModel {
    const char* pack;
    const char* skeleton;
    const char* mesh;
    int32_t     motion;
};
// A fox the pack lacks leaves the view empty, logged under the dialog's name.
void ShowFox(const FoxModel& fox, const char* dialog);

// A couple view shows a new avatar of the record, looping motion 3, lowered by 90.
void ShowAvatar(const std::string& view, const CPlayerInfo& record);

// The replies both dialogs answer alike, with the texts of their own kind; a success turns the
// dialog back to its first page. A ring question keeps what it asks in `question` until answered.
void AnswerApply(CMsg& msg, CoupleDialog dialog, const std::function<void()>& toFirstPage);
void AnswerBreak(CMsg& msg);
void AnswerRingChange(CMsg& msg, CoupleDialog dialog, const CDialogBase& owner,
                      RingChangeApply& question, const std::function<void()>& toFirstPage);

}  // namespace couple
