// The seats of the match rooms: a walking figure and a name tag for every seat with a player,
// the six play seats' names, marks and buttons, players coming and going, seats put out and
// moves between seats. Team bytes, outfit bytes and idle kinds past their tables fall back to
// the free colour, the own clothes and category 0, and the log says so.

#include <algorithm>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "state/room/StateRoom.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

using namespace matchroom;

namespace {

// Compared after the record's level is cast to 16 bits without sign, so a stored level of -1 also
// matches.
constexpr uint16_t LEVEL_NONE          = 0xFFFF;
constexpr uint8_t  FIRST_GROUP_END     = 140;  // the match room knows the titles below it
constexpr uint32_t TITLE_COLOUR_WORN   = 0xFFFF7487u;
constexpr uint32_t TITLE_EDGE_WORN     = 0xFF6D001Au;
constexpr int32_t  TITLE_EDGE_STYLE    = 1;
constexpr uint8_t  TITLE_LAYOUT_MODE   = 14;  // the title's own mode: no moving effect
// Maps a tip's slot in the record to its picture in the animation: slot 0 shows frame 1, slot 1
// frame 0, slot 2 frame 3 and slot 3 frame 2.
constexpr int32_t  PLANT_TIP_FRAMES[4] = {1, 0, 3, 2};

// Indexed by seat - 5, not by watch seat. With six play seats the first watch seat, 6, uses row 1;
// row 0 belongs to seat 5, which is a play seat.
constexpr Vec3 SPECTATOR_POINTS[11] = {
    {-44, -35, -31}, {-152, 0, 118}, {-125, 0, 164}, {-70, 0, 202}, {-37, 0, 154}, {0.5f, 0, 356},
    {30, 0, 273},    {67, 0, 225},   {82, 0, 162},   {132, 0, 132}, {185, 0, 100}};

// The record's effect flags a new figure takes; the stage room's also the eighth.
constexpr int32_t SEAT_FLAGS[]       = {0, 1, 2, 3, 4, 5, 7, 9};
constexpr int32_t STAGE_SEAT_FLAGS[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};

// Motion categories by preset outfit byte, 0 to 5.
constexpr int32_t     SPECTATOR_PRESET_CATEGORIES[6] = {3, 17, 17, 3, 17, 64};
// Motion categories by idle kind, 0 to 23. The array's size is the limit that
// MatchRoomIdleCategory and the warning in FillTag test against, so a new kind needs just a new
// entry.
constexpr int32_t     IDLE_KIND_CATEGORIES[24] = {0,  17, 17, 0,  17, 3,  17, 17, 3, 17, 64, 74,
                                                  74, 64, 74, 65, 75, 75, 65, 75, 3, 83, 83, 3};

// The model must not be null. One without a skeleton or without a motion player counts as not
// playing, so that BuildSeat gives it a motion.
bool IsMotionPlaying(CAvatarModel* model) {
    CHierarchyResource* const  skeleton = model->GetHierarchy();
    const CMotionPlayer* const player = skeleton != nullptr ? skeleton->GetMotionPlayer() : nullptr;
    return player != nullptr && player->IsPlaying();
}

// Two form bytes mean the own clothes, so both must be tested before a form is treated as a
// preset.
bool IsOwnClothes(uint8_t form) {
    return form == OWN_CLOTHES || form == OWN_CLOTHES_TOO;
}

// Gives an empty list when there is no picture manager or the animation cannot be loaded. Callers
// need no error path, since ShowPictureFrame ignores an index past the list.
std::vector<TexFrame> AnimFrames(const char* name) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack uiPack("Datas\\UI.bin");
        try {
            g_pUIPicMgr->GetAnimList(name, &frames);
        } catch (const CMrvException&) {
            frames.clear();  // a missing animation shows nothing
        }
    }
    return frames;
}

void ShowPictureFrame(Ctl2D::CCtlStatic* picture, const std::vector<TexFrame>& frames,
                      size_t index) {
    // An index past the frames leaves the picture as it was. This also catches negative numbers
    // cast to size_t, which become huge.
    if (picture == nullptr || index >= frames.size()) {
        return;
    }
    if (Ctl2D::CEftAnimation* const animation = picture->GetBackground()) {
        animation->SetFrame(frames[index]);
    }
}

}  // namespace

std::string MatchRoomLevelText(uint16_t level) {
    if (level == LEVEL_NONE) {
        return "???";
    }
    if (level <= 195) {
        return "LV: " + std::to_string(level);
    }
    return RoomSeatLevelView(static_cast<int16_t>(level), false).text;  // "LV: S1" onwards
}

// Bytes 0 and 255 mean no title. Byte 139 is looked up in both rooms, while 140 and above are
// looked up just with stage set and otherwise return the default title without text.
MatchRoomTitle MatchRoomBuiltInTitle(uint8_t titleByte, bool stage) {
    MatchRoomTitle title;
    if (titleByte == 0 || titleByte == 255) {
        title.colour = EMPTY_TITLE;
        return title;
    }
    if (!stage && titleByte >= FIRST_GROUP_END) {
        return title;  // the stage room's own groups
    }
    const RoomTitleView view = RoomBuiltInTitle(titleByte);
    title.text               = view.text;
    title.colour             = view.colour;
    title.outline            = view.outline;
    return title;
}

// Seat 6 gives row 1, the point (-152, 0, 118). A seat outside the table gets the origin instead
// of reading past its end.
Vec3 MatchRoomSpectatorPoint(int32_t seat) {
    const int32_t row = seat - 5;
    return row >= 0 && row < static_cast<int32_t>(std::size(SPECTATOR_POINTS))
               ? SPECTATOR_POINTS[row]
               : Vec3{};
}

// Kind 10 gives category 64 and kind 11 gives 74; from kind 24 on the answer is 0.
int32_t MatchRoomIdleCategory(uint8_t idleKind) {
    if (idleKind == 255 || idleKind >= std::size(IDLE_KIND_CATEGORIES)) {
        return 0;
    }
    return IDLE_KIND_CATEGORIES[idleKind];
}

// Form 5 gives category 64 in either room. A byte past the table gives 0 in the stage room and 3
// in a match room.
int32_t MatchRoomSpectatorCategory(uint8_t form, bool stage) {
    if (form < std::size(SPECTATOR_PRESET_CATEGORIES)) {
        return SPECTATOR_PRESET_CATEGORIES[form];
    }
    return stage ? 0 : 3;  // the own clothes, and a byte past the presets likewise
}

// Takes 0 for the name, 1 for the level and 2 for the title; other numbers give null. Without a
// tag window the answer is null as well, whatever the label pointers hold.
Ctl2D::CCtlLabel* CStateMatchRoom::GetTagLabel(int32_t seat, int32_t which) const {
    if (seat < 0 || seat >= SEATS || m_tags[seat].window == nullptr) {
        return nullptr;
    }
    const SeatTag& tag = m_tags[seat];
    return which == 0 ? tag.name : which == 1 ? tag.level : which == 2 ? tag.title : nullptr;
}

// Returns -1 both for a seat or tip out of range and for a tip that is not shown, the value
// RemoveSeat puts back.
int32_t CStateMatchRoom::GetTagTipFrame(int32_t seat, int32_t tip) const {
    return seat >= 0 && seat < SEATS && tip >= 0 && tip < 4 ? m_tags[seat].tipFrames[tip] : -1;
}

// The tag keeps ownership of the window; the pointer is just lent.
Ctl2D::CCtlStatic* CStateMatchRoom::GetTagWindow(int32_t seat) const {
    return seat >= 0 && seat < SEATS ? m_tags[seat].window.get() : nullptr;
}

// --- building the seats -------------------------------------------------------------------------

void CStateMatchRoom::RefreshSeats() {
    // Brings the seats in line with the room record by adding what is missing. Seats that already
    // have a figure are not rebuilt, so this can be called repeatedly. A seat without a player
    // just has its tag hidden here; taking a figure down is the work of RemoveSeat.
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        if (player == nullptr) {
            if (m_tags[seat].window != nullptr) {
                m_tags[seat].window->Show(false);
            }
            continue;
        }
        if (m_seatAvatars[seat] == nullptr) {
            BuildSeat(seat, *player, false);
        }
    }
    RefreshIdleMotions();
}

// Creates the model, wraps it in a figure and connects that to flags, tag, bubble, chat and scene.
// The seat must be in range, and callers see to it that the seat is empty. Passing entering as
// true narrows what FillTag shows. Play seats are not placed here: callers follow up with
// PlaceAtRecord where it is needed.
void CStateMatchRoom::BuildSeat(int32_t seat, CPlayerInfo& player, bool entering) {
    const bool    male  = player.gender != 0;
    CAvatarModel* model = nullptr;
    {
        const CScopedPack avatarPack("Datas\\avatar.bin");
        // Presets 0 to 4 have a skeleton of their own. Any other byte that does not mean the own
        // clothes is logged and dressed from the record, so the seat is not left without a figure.
        if (!IsOwnClothes(player.formByte) && player.formByte < 5) {
            model = CreatePresetAvatar(player.formByte, male ? 1 : 0);
        } else {
            if (!IsOwnClothes(player.formByte)) {
                MRV_LOG_WARNING(
                    "seat %d wears preset outfit %u, which has no skeleton; shown in "
                    "its own clothes",
                    seat, player.formByte);
            }
            model = CreatePlayerAvatar(player, true, true, false);
        }
    }
    // Without a scene the figure is built all the same, with no walk mask.
    const CWalkMask* const mask = m_scene != nullptr ? &m_scene->GetWalkMask() : nullptr;
    auto avatar = std::make_unique<CRoomAvatar>(&player, model, mask, static_cast<uint8_t>(52));
    // Taken before the pointer is moved into the seat's slot. The move hands over ownership but
    // leaves the object where it is, so the reference holds for the rest of the method.
    CRoomAvatar& figure = *avatar;
    m_seatAvatars[seat] = std::move(avatar);
    if (m_stage) {
        figure.CopyPlayerFlags(STAGE_SEAT_FLAGS, true);
    } else {
        figure.CopyPlayerFlags(SEAT_FLAGS, true);
    }
    if (g_pRoomData != nullptr && seat == g_pRoomData->m_ownSeat) {
        // A second, non-owning pointer to the seat's figure; RemoveSeat must clear it before the
        // figure is destroyed.
        m_myAvatar     = &figure;
        figure.isLocal = 1;
        const CPlayerInfo* const local = LocalPlayerRecord();
        m_ownPetShown = local != nullptr && local->GetCarriedPet() != nullptr ? 1 : 0;
    }
    // From here on it is about watch seats: they stand at a fixed point instead of the record's
    // position, and their pet and its name tag are hidden.
    if (seat >= PLAY_SEATS) {
        // A spectator's pet stays at home.
        if (CAvatarModel* const pet = figure.GetPetModel()) {
            pet->GetRenderPart().m_visible = false;
        }
        if (CRoomAvatarNameTag* const petTag = figure.GetPetNameTag()) {
            petTag->Show(false);
        }
        const Vec3 at = MatchRoomSpectatorPoint(seat);
        // Figure and model are both set, so that the model already stands at its point when the
        // scene takes it in.
        figure.SetPosition(at.x, at.y, at.z);
        if (model != nullptr) {
            model->SetPosition(at);
        }
        // A spectator already dancing keeps its motion.
        if (model != nullptr && g_pMotionLib != nullptr && !IsMotionPlaying(model)) {
            if (player.formByte < 6 || IsOwnClothes(player.formByte)) {
                model->PlayMotion(g_pMotionLib->GetRandomMotion(
                                      MatchRoomSpectatorCategory(player.formByte, m_stage), male),
                                  m_stage && IsOwnClothes(player.formByte) ? 0 : 1, 1, 0, 0, -1,
                                  -1);
            }
        }
        if (g_pRoomData != nullptr && seat == g_pRoomData->m_ownSeat) {
            // A local spectator looks from its own place. Both focus values start out equal,
            // before the camera is worked out from them.
            m_focus         = MatchRoomClampFocus(at);
            m_previousFocus = m_focus;
            ApplySpectatorCamera();
        }
    }
    if (g_pRoomData != nullptr && seat == g_pRoomData->m_ownSeat && m_tags[seat].arrow != nullptr) {
        m_tags[seat].arrow->Show(true);
    }
    FillTag(seat, player, entering);
    if (seat < PLAY_SEATS) {
        // Bubble and chat panel are bound to the figure by seat, for play seats alone. RemoveSeat
        // undoes these links.
        m_seatBubble[seat] = m_seatBubbles.BindSeat(seat, male, figure);
        m_chat.SetSeatAvatar(static_cast<size_t>(seat), &figure);
    }
    if (g_pSceneMgr != nullptr) {
        // Done last, so the figure enters the scene dressed, flagged and, in a watch seat, in
        // place.
        figure.LinkModels(g_pSceneMgr->GetRoot());
    }
}

// Writes the record's name, title, level, emblem and plant tips into the seat's tag. The seat must
// be in range, and a tag that has a window is expected to have its name and level labels too.
void CStateMatchRoom::FillTag(int32_t seat, const CPlayerInfo& player, bool entering) {
    SeatTag& tag = m_tags[seat];
    if (tag.window == nullptr) {
        return;
    }
    if (CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        avatar != nullptr && seat < PLAY_SEATS) {
        avatar->SetSeatLabel(tag.window.get());
    }
    tag.window->Show(true);
    // The warnings here are just for the log; the fallbacks themselves are in
    // MatchRoomIdleCategory and in the colour lookup below.
    if (player.idleKind != 255 && player.idleKind >= std::size(IDLE_KIND_CATEGORIES)) {
        MRV_LOG_WARNING("seat %d rests in idle kind %u, past the table; category 0", seat,
                        player.idleKind);
    }
    if (player.teamByte > 7) {
        MRV_LOG_WARNING("seat %d names team %u; its tag takes the free team's colour", seat,
                        player.teamByte);
    }
    const uint32_t colour = RoomTeamColour(player.teamByte);
    tag.name->SetText(std::string(TextOf(player.nickname)));
    tag.name->SetTextColour(colour);
    // A player who comes in shows the stage room's title groups and plant tips only there; the
    // seats the room builds itself show them in both rooms.
    const bool allGroups = m_stage || !entering;
    ShowTagTitle(seat, player, allGroups);
    tag.level->SetText(MatchRoomLevelText(static_cast<uint16_t>(player.level)));
    tag.level->SetTextColour(colour);
    const std::vector<TexFrame> emblems = AnimFrames("Emblem\\Emblem_Small.an");
    // A player without a family, or whose family has no emblem (-1), gets the last frame of the
    // animation, so the tag does not keep the emblem of whoever sat there before.
    if (player.hasFamily != 0 && player.familyEmblem != -1) {
        ShowPictureFrame(tag.emblem, emblems, static_cast<size_t>(player.familyEmblem));
    } else if (!emblems.empty()) {
        ShowPictureFrame(tag.emblem, emblems, emblems.size() - 1);
    }
    if (allGroups) {
        const std::vector<TexFrame> tips = AnimFrames("PlantTip\\planttip.an");
        for (int32_t j = 0; j < 4; ++j) {
            if (player.plantTips[j] != 0) {
                ShowPictureFrame(tag.tips[j], tips, static_cast<size_t>(PLANT_TIP_FRAMES[j]));
                // Remembered apart from the picture, because GetTagTipFrame answers from here.
                tag.tipFrames[j] = PLANT_TIP_FRAMES[j];
            }
        }
    }
}

// Takes down all that BuildSeat and FillTag connected to the seat. An empty seat is fine: its tag
// is still hidden and its bubble and chat links are still cleared. The room record is not touched.
void CStateMatchRoom::RemoveSeat(int32_t seat) {
    if (seat < 0 || seat >= SEATS) {
        return;
    }
    if (CRoomAvatar* const avatar = m_seatAvatars[seat].get()) {
        if (avatar == m_myAvatar) {
            m_myAvatar = nullptr;
        }
        // The figure is cut off from the tag window, the chat panel and the scene while it still
        // exists; after reset there is nothing left to unlink.
        avatar->SetSeatLabel(nullptr);
        avatar->BindChatPanel(nullptr);
        avatar->LinkModels(nullptr);
        m_seatAvatars[seat].reset();
    }
    if (seat < PLAY_SEATS) {
        m_seatBubbles.ClearSeat(seat);
        m_seatBubble[seat] = nullptr;
        m_chat.SetSeatAvatar(static_cast<size_t>(seat), nullptr);
    }
    if (m_tags[seat].window != nullptr) {
        m_tags[seat].window->Show(false);
        if (m_tags[seat].arrow != nullptr) {
            m_tags[seat].arrow->Show(false);
        }
        // Put back to "no tip", because FillTag writes just the tips a player has and the next
        // player would inherit the others.
        m_tags[seat].tipFrames = {-1, -1, -1, -1};
    }
}

// A play seat's figure goes to the spot the record keeps, a little above the floor, and takes
// up the walk the record last heard of.
void CStateMatchRoom::PlaceAtRecord(int32_t seat) {
    // Watch seats are refused here, since their places come from MatchRoomSpectatorPoint.
    if (g_pRoomData == nullptr || seat < 0 || seat >= PLAY_SEATS) {
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    CRoomAvatar* const       avatar = m_seatAvatars[seat].get();
    if (player == nullptr || avatar == nullptr) {
        return;
    }
    // A recorded height of 0 puts the figure at 1. The position is set before ApplyWalk, so that
    // the walk starts from the recorded spot.
    avatar->SetPosition(player->position[0], player->position[1] + 1.0f, player->position[2]);
    ApplyWalk(seat);
}

// --- the play seats' marks and buttons ----------------------------------------------------------

void CStateMatchRoom::RefreshSeatMarks() {
    // Works the screen's marks and buttons out afresh from the room record, so it can be called
    // after any change. The blocks below depend on their order: general settings first, then the
    // limits for spectators, then those of a match channel, each overriding what came before.
    // Until the screen is built it does nothing.
    if (g_pRoomData == nullptr || m_built == 0) {
        return;
    }
    const CRoomData& room    = *g_pRoomData;
    int32_t          present = 0, watching = 0;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        ShowSeatMarker(seat, room.GetSeatState(seat) == SEAT_CLOSED);
        Show(Named("havepet%d", seat), false);
        const CPlayerInfo* const player = room.GetSeatPlayer(seat);
        // A record in the seat is not enough: the seat must be marked occupied and the player must
        // be located in this very room. Someone whose record is still there but who is elsewhere
        // gets no ready mark and is not counted as present.
        const bool here = player != nullptr && room.GetSeatState(seat) == SEAT_OCCUPIED &&
                          player->locationByte == room.m_roomNumber;
        // The stage room's first seat is its host: the master mark stands for its presence.
        const bool hostMark = m_stage && seat == 0;
        Show(Named(hostMark ? "master%d" : "charready%d", seat), here);
        if (hostMark) {
            Show(Named("charready%d", seat), false);
        }
        if (here) {
            ++present;
            Show(Named("havepet%d", seat), player->GetCarriedPet() != nullptr);
        }
    }
    // Watchers are counted by record alone. They matter just for telling an empty room from one
    // with people in it.
    for (int32_t seat = PLAY_SEATS; seat < SEATS; ++seat) {
        watching += room.GetSeatPlayer(seat) != nullptr ? 1 : 0;
    }
    const bool spectator = room.m_ownSeat >= PLAY_SEATS;
    if (present == 0 && watching == 0) {
        if (UI() != nullptr) {
            UI()->EnableHeldControl(false);
        }
    } else {
        if (UI() != nullptr) {
            UI()->EnableHeldControl(true);
        }
        // The start is the server's in a match: the master's button stays hidden too.
        Show("start", false);
        Show("ready", false);
        Enable("ready", false);
        if (room.m_ownSeat == room.m_masterSeat) {
            Enable("start", false);
        }
        Enable("songpre", true);
        Enable("songnext", true);
        Enable("songselect", false);
        Enable("changeroomname", false);
    }
    if (spectator) {
        // A spectator may ask for a play seat while one is free: with five of six players present
        // the button works, with six it does not.
        Enable("play", present < PLAY_SEATS);
        // Must come after the general block, which has just enabled songpre and songnext.
        for (const char* name : {"songpre", "songnext", "ready", "songselect", "changeroomname"}) {
            Enable(name, false);
        }
    } else {
        Enable("look", true);
    }
    // A match has its song and teams set, so these buttons are off for players and spectators
    // alike.
    if (room.m_channelKind == CHANNEL_KIND_MATCH) {
        for (const char* name : {"songselect", "teamA", "teamB", "teamC", "teamFreedom"}) {
            Enable(name, false);
        }
    }
    // Names come along with each refresh of the marks, and through them the stickers.
    RefreshSeatNames();
}

void CStateMatchRoom::RefreshSeatNames() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const std::vector<TexFrame> teams = AnimFrames("Room\\Team.an");
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        // An empty seat gets an empty text, which removes the name of a player who has left.
        SetLabelText(Named("AvatarName%d", seat),
                     player != nullptr ? std::string(TextOf(player->nickname)) : std::string());
        // The stage room's first seat is left out, because RefreshSeatMarks uses its master mark
        // to show that the host is present.
        if (!(m_stage && seat == 0)) {
            Show(Named("master%d", seat), false);
        }
        if (player != nullptr) {
            // The team byte is the frame number itself. One past the animation leaves the
            // background unchanged.
            ShowPictureFrame(dynamic_cast<Ctl2D::CCtlStatic*>(Find(Named("AvatarName%d", seat))),
                             teams, player->teamByte);
        }
    }
    RefreshSeatStickers();
}

// A play seat whose player wears a photo sticker shows its picture beside the name.
void CStateMatchRoom::RefreshSeatStickers() {
    // Needs g_pRoomData to be set; RefreshSeatNames has checked it before calling. The sticker
    // controls count from 1, so seat 0 uses AvatarDatoutie1.
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        auto* const sticker =
            dynamic_cast<Ctl2D::CCtlStatic*>(Find(Named("AvatarDatoutie%d", seat + 1)));
        if (sticker == nullptr) {
            continue;
        }
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        if (player == nullptr || player->photoStickerCode == ITEM_CODE_EMPTY) {
            sticker->Show(false);
            continue;
        }
        const std::string&    picture = FindDressInfo(player->photoStickerCode).pictureName;
        // Set up before the picture is loaded and kept until the end of this pass, so that the
        // name is looked up in the item folder.
        const CPicFolderScope folder("Item2D_Pack\\");
        try {
            sticker->SetBackground(picture.empty() ? nullptr : picture.c_str(), nullptr);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("seat %d: the photo sticker %d cannot be shown: %s", seat,
                            player->photoStickerCode, e.what());
            // A picture that fails to load is replaced by none, so the sticker of an earlier
            // player does not stay on this seat.
            sticker->SetBackground(nullptr, nullptr);
        }
        sticker->Show(true);
    }
}

// A play seat shows its closed mark and, with a player, its name; a watch seat has no mark of
// its own, so its click area is held pushed instead.
void CStateMatchRoom::ShowSeatMarker(int32_t seat, bool show) {
    if (seat < 0 || seat >= SEATS) {
        return;
    }
    if (seat < PLAY_SEATS) {
        Show(Named("close%d", seat), show);
        // The name follows the record and not the show argument, which is about the closed mark
        // alone.
        Show(Named("AvatarName%d", seat),
             g_pRoomData != nullptr && g_pRoomData->GetSeatPlayer(seat) != nullptr);
        return;
    }
    // The seat areas count from 1.
    if (auto* const area = dynamic_cast<Ctl2D::CCtlButton*>(Find(Named("AvatarCtl%d", seat + 1)))) {
        area->SetPressed(show);
    }
}

// Starts from the built-in title for the byte and lets a worn honour title replace its text and
// both colours. Bytes 0 and 255 skip the honour lookup and end with a hidden label. The seat must
// be in range, as it indexes the tags directly.
void CStateMatchRoom::ShowTagTitle(int32_t seat, const CPlayerInfo& player, bool allGroups) {
    Ctl2D::CCtlLabel* const label = m_tags[seat].title;
    if (label == nullptr) {
        return;
    }
    // The stage room has all groups in any case; in a match room allGroups decides whether bytes
    // from 140 on are looked up.
    const MatchRoomTitle builtIn = MatchRoomBuiltInTitle(player.titleByte, m_stage || allGroups);
    std::string          title   = builtIn.text != nullptr ? Gbk(builtIn.text) : std::string();
    uint32_t             titleColour = builtIn.colour;
    uint32_t             titleEdge   = builtIn.outline;
    if (player.titleByte != 0 && player.titleByte != 255) {
        const CHonourTitle honour(&player, 0x7FFFFFFF);
        if (const HonourTitleRow* const worn = honour.GetWornTitle()) {
            title       = worn->title;
            titleColour = TITLE_COLOUR_WORN;
            titleEdge   = TITLE_EDGE_WORN;
        }
    }
    label->SetLayoutMode(TITLE_LAYOUT_MODE);
    // A title without a group keeps the edge colour it had.
    SetLabelEdge(label, titleEdge != 0 ? titleEdge : label->m_outlineColour, TITLE_EDGE_STYLE);
    label->SetText(title);
    label->SetTextColour(titleColour);
    label->SetFontHeight(14);
    // An empty label still holds its place over the nickname; without a title it goes.
    label->Show(!title.empty());
}

// --- players coming and going -------------------------------------------------------------------

void CStateMatchRoom::OnPlayerEnterStage(CMsg& msg) {
    uint8_t unused = 0, seat = 0;
    // Not used, but it has to be read because the seat comes after it.
    MsgReadByte(msg, unused);
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a player's entry (3004) is short; ignored");
        return;
    }
    // Comes before the seat is checked, so the marks follow the room record even when the seat
    // number is refused.
    RefreshSeatMarks();
    if (seat >= SEATS || g_pRoomData == nullptr) {
        if (seat >= SEATS) {
            MRV_LOG_WARNING("a player's entry names seat %u; ignored", seat);
        }
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    RemoveSeat(seat);  // a second entry for a seat replaces its figure
    if (player == nullptr) {
        return;
    }
    // Passing true marks an arrival: in a match room the tag then leaves out plant tips and titles
    // from 140 on.
    BuildSeat(seat, *player, true);
    RefreshIdleMotions();
    if (seat < PLAY_SEATS) {
        PlaceAtRecord(seat);
    } else if (seat == PLAY_SEATS && m_seatAvatars[seat] != nullptr) {
        // The first watch seat stands at its recorded spot, as the play seats do.
        m_seatAvatars[seat]->SetPosition(player->position[0], player->position[1] + 1.0f,
                                         player->position[2]);
    }
    AddChatLine(std::string(TextOf(player->nickname)) +
                Gbk(seat < PLAY_SEATS ? " 进入舞台游戏" : " 进入舞台旁观"));
}

void CStateMatchRoom::OnPlayerLeaveStage(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a player's leave (3007) is short; ignored");
        return;
    }
    // The new master is taken over just when it sits in a play seat; a number beyond those leaves
    // the old one in place.
    if (g_pRoomData != nullptr && g_pRoomData->m_masterSeat != m_masterSeat &&
        g_pRoomData->m_masterSeat < PLAY_SEATS) {
        m_masterSeat = g_pRoomData->m_masterSeat;
    }
    if (seat < SEATS) {
        if (CRoomAvatar* const avatar = m_seatAvatars[seat].get()) {
            // The name is taken from the figure, so it does not depend on what the seat's record
            // holds by now. This must happen before RemoveSeat destroys the figure. The length is
            // limited to the array, as a name that fills it would have no end mark.
            AddChatLine(std::string(avatar->name, strnlen(avatar->name, sizeof avatar->name)) +
                        Gbk(" 离开舞台"));
            if (CRoomAvatarNameTag* const pet = avatar->GetPetNameTag()) {
                pet->Show(false);
            }
            if (CRoomAvatarNameTag* const baby = avatar->GetBabyNameTag()) {
                baby->Show(false);
            }
        }
        RemoveSeat(seat);
    } else {
        MRV_LOG_WARNING("a player's leave names seat %u; ignored", seat);
    }
    RefreshSeatMarks();
}

void CStateMatchRoom::OnSeatsResync() {
    // Figures first, then marks, then positions: PlaceAtRecord skips a seat that has no figure
    // yet. Figures that were already there are kept and just moved to their recorded spot.
    RefreshSeats();
    RefreshSeatMarks();
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        PlaceAtRecord(seat);
    }
}

void CStateMatchRoom::OnSeatStateNotice() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const int32_t state = g_pRoomData->GetSeatState(seat);
        // Open and closed seats just change their mark; an occupied one is not touched here. A
        // removed seat is handled below.
        if (state == SEAT_OPEN || state == SEAT_CLOSED) {
            ShowSeatMarker(seat, state == SEAT_CLOSED);
        }
        if (state == SEAT_REMOVED) {
            if (seat < PLAY_SEATS && m_masterSeat != g_pRoomData->m_masterSeat) {
                m_masterSeat = g_pRoomData->m_masterSeat;
            }
            RemoveSeat(seat);
            RefreshSeatMarks();
            // For a watch seat this releases the click area, which RefreshSeatMarks does not reach
            // because it goes through the play seats alone.
            ShowSeatMarker(seat, false);
        }
    }
}

void CStateMatchRoom::OnSeatMoveAck(CMsg& msg) {
    uint8_t from = 0, to = 0, unused = 0;
    MsgReadByte(msg, from);
    MsgReadByte(msg, to);
    // The value is not used, but reading it makes a message that ends after two bytes count as
    // short.
    MsgReadByte(msg, unused);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("a seat move (3022) is short; ignored");
        return;
    }
    const uint8_t own = g_pRoomData->m_ownSeat;
    if (from == own || to == own) {
        // Comes before the seats are rebuilt, because BuildSeat sets the spectator camera when the
        // local player moves to a watch seat, and that must come last.
        RenewCamera();  // the own view starts again from the room's camera
    }
    // The master is taken over after a move out of a play seat, provided the room names one at
    // all.
    if (from < PLAY_SEATS && g_pRoomData->m_masterSeat != ROOM_NONE) {
        m_masterSeat = g_pRoomData->m_masterSeat;
    }
    if (from < SEATS) {
        RemoveSeat(from);
    } else {
        MRV_LOG_WARNING("a seat move from seat %u; nothing removed", from);
    }
    // The figure is not carried over: the old one was removed above, and a new one is built from
    // the record now in the target seat.
    RefreshSeats();
    RefreshSeatMarks();
    // The target seat needs its place set: play seats take the recorded spot and walk, watch seats
    // their fixed point, with figure and model moved together.
    if (to < SEATS && g_pRoomData->GetSeatPlayer(to) != nullptr) {
        if (to < PLAY_SEATS) {
            PlaceAtRecord(to);
        } else if (CRoomAvatar* const avatar = m_seatAvatars[to].get()) {
            const Vec3 at = MatchRoomSpectatorPoint(to);
            avatar->SetPosition(at.x, at.y, at.z);
            if (CAvatarModel* const model = avatar->GetModel()) {
                model->SetPosition(at);
            }
        }
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        Show(Named("AvatarName%d", seat), g_pRoomData->GetSeatPlayer(seat) != nullptr);
    }
}
