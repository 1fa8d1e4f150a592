// What the seated players wear and the titles over them: a seat's new outfit (3024) redresses
// its record and, in the own clothes, its figure; a new suit (3055) redresses both; another
// player's new title (3047) and the local player's own (4093) rewrite the seat tag's title line.
//
// Each message is read whole before anything changes; a seat past the room, a count past the
// body or a short message is logged and changes nothing.

#include <array>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "system/PackFile.h"

using namespace matchroom;

namespace {

constexpr uint8_t OWN_TITLE_OK   = 0;
constexpr int32_t TITLE_WEIGHT   = 700;
// Flags an outfit change leaves as earlier outfits set them.
constexpr int32_t KEPT_FLAGS[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 27};
// The flags a redressed figure takes from its record again.
constexpr int32_t FIGURE_FLAGS[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 23, 24, 25, 26, 28, 29};

}  // namespace

void CStateMatchRoom::OnOutfitChangeAck(CMsg& msg) {
    uint8_t seat = 0, skin = 0, body = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, skin);
    MsgReadByte(msg, body);
    std::array<int32_t, 4> codes{};
    msg.ReadData(codes.data(), sizeof codes);
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) * 4 > msg.GetRemaining()) {
        MRV_LOG_WARNING(
            "an outfit change (3024) promises %d items, the message has %zu bytes "
            "left; ignored",
            count, msg.GetRemaining());
        return;
    }
    std::vector<int32_t> items(static_cast<size_t>(count));
    msg.ReadData(items.data(), items.size() * 4);
    if (seat >= SEATS) {
        MRV_LOG_WARNING("an outfit change names seat %u; ignored", seat);
        return;
    }
    CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (player == nullptr) {
        return;
    }
    player->skinTone         = skin;
    player->bodyClass        = body;
    player->trailItemCode    = codes[0];
    player->photoStickerCode = codes[1];
    player->rainbowCardCode  = codes[2];
    player->specialItemCode  = codes[3];
    std::array<uint8_t, std::size(KEPT_FLAGS)> kept{};
    for (size_t i = 0; i < kept.size(); ++i) {
        kept[i] = player->specialFlags[KEPT_FLAGS[i]];
    }
    player->ClearWorn();
    for (size_t i = 0; i < kept.size(); ++i) {
        player->specialFlags[KEPT_FLAGS[i]] = kept[i];
    }
    WearRoomOutfitItems(*player, items);
    CRoomAvatar* const  avatar = GetSeatAvatar(seat);
    CAvatarModel* const model  = avatar != nullptr ? avatar->GetModel() : nullptr;
    // A preset outfit shows the preset, whatever is worn beneath it.
    if (model != nullptr && player->formByte == OWN_CLOTHES) {
        model->RemoveAttachedModels();
        model->RemoveAllParts();
        SetCurrentPack("Datas\\Avatar.bin");
        DressAvatarModel(*player, model, true, true, false);
        ResetCurrentPack();
        avatar->CopyPlayerFlags(FIGURE_FLAGS, false);
    }
}

void CStateMatchRoom::OnTitleNoticeAck(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    uint8_t title = 0;
    MsgReadByte(msg, title);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("a title notice (3047) is short; ignored");
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        if (player != nullptr && TextOf(player->nickname) == nickname) {
            player->titleByte = title;
            ShowTagTitle(seat, *player, true);
            return;
        }
    }
}

void CStateMatchRoom::OnOwnTitleAck(CMsg& msg) {
    uint8_t result = 0, title = 0;
    MsgReadByte(msg, result);
    if (msg.IsBad() || result != OWN_TITLE_OK || g_pRoomData == nullptr) {
        return;  // a refused title changes nothing
    }
    MsgReadByte(msg, title);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the own title (4093) lacks its title; ignored");
        return;
    }
    const int32_t      seat   = g_pRoomData->m_ownSeat;
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    player->titleByte = title;
    ShowTagTitle(seat, *player, true);
    if (m_tags[seat].title != nullptr) {
        m_tags[seat].title->SetFontWeight(TITLE_WEIGHT);
    }
}

void CStateMatchRoom::OnSuitAck(CMsg& msg) {
    uint8_t seat = 0;
    int32_t suit = 0;
    MsgReadByte(msg, seat);
    msg.ReadData(&suit, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a suit change (3055) is short; ignored");
        return;
    }
    CPlayerInfo* const player =
        seat < SEATS && g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (player == nullptr) {
        return;
    }
    player->suitCode           = suit;
    CRoomAvatar* const  avatar = GetSeatAvatar(seat);
    CAvatarModel* const model  = avatar != nullptr ? avatar->GetModel() : nullptr;
    if (model == nullptr) {
        return;
    }
    model->RemoveAttachedModels();
    model->RemoveAllParts();
    const CScopedPack pack("Datas\\Avatar.bin");
    DressAvatarModel(*player, model, true, true, false);
}
