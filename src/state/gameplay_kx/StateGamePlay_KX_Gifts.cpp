// The gifts after a beat-battle song of the red-packet and lover events: the server's list
// (2111 with a count per gift, 2116 without) is split by giver and receiver among the seated
// players, the result screen gives way to a gift stage, the givers hold up their gifts, the
// gifts fly, the local player's received ones are told in turn, the dancers react and the state
// fades out to the room.
//
// The one rule: the display starts once, with the first list that has records and a screen that
// can show it; a later list only adds records, which are not shown. A list that cannot be shown
// (no gift panels or stage effects) acts as an empty one.

#include <algorithm>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Gifts.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

namespace {

constexpr size_t   kKxGiftNameMax      = 16;
constexpr uint32_t kKxGiftOpeningMs    = 3000;
constexpr uint32_t kKxGiftShownMs      = 1300;
constexpr uint32_t kKxGiftRowMs        = 1500;
constexpr uint32_t kKxGiftReactMs      = 5000;
constexpr uint32_t kKxGiftFadeMs       = 1000;
// The least bytes a gift can take on the wire without its count byte. KXReadGiftList divides the
// bytes left by it to bound the number of gifts a message may promise.
constexpr size_t   kKxGiftSmallestWire = 4 + 1 + 1;  // an item and two empty names

std::string KxGiftName(CMsg& msg) {
    std::string name;
    msg >> name;
    return GbkTruncate(name, kKxGiftNameMax);
}

// Builds the name of a numbered control or effect: "WinWuya" and 2 give "WinWuya2". Despite the
// parameter's name, callers pass the position from SeatToPosition. The size_t parameter makes a
// uint8_t position print as a number rather than a character.
std::string KxGiftSeatName(const char* name, size_t seat) {
    return name + std::to_string(seat);
}

}  // namespace

// Returns nullopt for a list that does not parse, which is distinct from a valid list with no
// gifts. An uncounted list leaves each gift's count as KXGift initialises it.
std::optional<std::vector<KXGift>> KXReadGiftList(CMsg& msg, bool counted) {
    uint32_t n = 0;
    MsgReadDword(msg, n);
    const size_t smallest = kKxGiftSmallestWire + (counted ? 1 : 0);
    // The promised number is checked before the vector is sized by it, so a wrong one cannot cause
    // a huge allocation. With 20 bytes left a counted list may promise 20 / 7 = 2 gifts, an
    // uncounted one 20 / 6 = 3.
    if (msg.IsBad() || n > msg.GetRemaining() / smallest) {
        MRV_LOG_WARNING("the beat-battle gift list (%u) promises %u gifts that do not fit; ignored",
                        unsigned(msg.GetID()), unsigned(n));
        return std::nullopt;
    }
    std::vector<KXGift> gifts(n);
    for (KXGift& gift : gifts) {
        MsgReadDword(msg, gift.item);
        gift.giver    = KxGiftName(msg);
        gift.receiver = KxGiftName(msg);
        if (counted) {
            MsgReadByte(msg, gift.count);
        }
    }
    // The first check assumed empty names, so longer ones can still run past the end of the
    // message. The whole list is then dropped rather than kept in part.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the beat-battle gift list (%u) is short; ignored", unsigned(msg.GetID()));
        return std::nullopt;
    }
    return gifts;
}

// Two item ids map to each kind. Other items give None: they still count as records in the split,
// but have no window, icon or total of their own.
KXGiftKind KXGiftKindOf(uint32_t item) {
    switch (item) {
        case 100965:
        case 100971:
            return KXGiftKind::A;
        case 100966:
        case 100972:
            return KXGiftKind::B;
        default:
            return KXGiftKind::None;
    }
}

// Matches by nickname, seat by seat. A gift goes into the giver's list and the receiver's list
// independently, so it may land in both, in one if the other player is not seated, or in neither.
// The order of the message is kept within each list.
KXGiftSplit KXSplitGifts(const std::vector<KXGift>&                        gifts,
                         const std::array<std::string, KX_PLAYER_SEATS_N>& names) {
    KXGiftSplit split;
    for (const KXGift& gift : gifts) {
        for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
            // An empty seat has an empty name, which would otherwise match any gift whose giver or
            // receiver name is empty.
            if (names[seat].empty()) {
                continue;
            }
            if (gift.giver == names[seat]) {
                split.given[seat].push_back(gift);
            }
            if (gift.receiver == names[seat]) {
                split.received[seat].push_back(gift);
            }
        }
    }
    for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        // The maxima count records, not the sum of their count fields. If one seat gives 3 gifts
        // to a second and gets 1 back, both mostGiven and mostReceived are 3.
        split.mostGiven = std::max(split.mostGiven, static_cast<int32_t>(split.given[seat].size()));
        split.mostReceived =
            std::max(split.mostReceived, static_cast<int32_t>(split.received[seat].size()));
    }
    return split;
}

void CStateGamePlay_KX::OnGiftList(CMsg& msg) {
    const auto gifts = KXReadGiftList(msg, msg.GetID() == MSG_GIFT_RECORDS);
    if (!gifts) {
        return;
    }
    if (m_giftsHandled || gifts->empty()) {
        return;  // after the display began later lists are kept out of it
    }
    const bool red     = m_room.eventMode == 1;
    // One gift panel is enough, but both stage effects of the event must exist, since the display
    // starts the first and then waits on the second.
    const bool panels  = std::any_of(m_giftPanels.begin(), m_giftPanels.end(),
                                     [](const Ctl2D::CCtlStatic* p) { return p != nullptr; });
    const bool effects = Effect(red ? "TransHongbao1" : "TransLover1") != nullptr &&
                         Effect(red ? "TransHongbao2" : "TransLover2") != nullptr;
    if (!panels || !effects) {
        MRV_LOG_WARNING(
            "beat-battle: %zu gifts came to a screen without gift panels or effects; "
            "shown as none",
            gifts->size());
        return;
    }
    // Set only once the list is known to be showable, so an empty, damaged or unshowable list does
    // not use up the single display.
    m_giftsHandled = true;
    DistributeGifts(*gifts);
}

// Takes the names from the live room data when it exists, otherwise from the copy in m_room. A
// seat without a player keeps an empty name, which the split skips.
void CStateGamePlay_KX::DistributeGifts(const std::vector<KXGift>& gifts) {
    std::array<std::string, KX_PLAYER_SEATS_N> names;
    for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        if (g_pRoomData != nullptr) {
            if (const CPlayerInfo* const player =
                    g_pRoomData->GetSeatPlayer(static_cast<int32_t>(seat))) {
                names[seat] = std::string(TextOf(player->nickname));
            }
        } else if (m_room.seated[seat]) {
            names[seat] = m_room.names[seat];
        }
    }
    m_giftSplit = KXSplitGifts(gifts, names);
    // Step 1 of the display replaces this with mostReceived before step 2 counts its rows against
    // it.
    m_giftMost  = m_giftSplit.mostGiven;
    // The replay choice is read from the result dialog, so this must come before the dialog is
    // destroyed below. A spectator saves nothing here.
    if (m_resultDialog && m_resultDialog->GetSaveReplay() != 0 && !m_spectator) {
        SaveReplay();
    }
    StartGiftDisplay();
    m_resultDialog.reset();
}

void CStateGamePlay_KX::StartGiftDisplay() {
    // The camera is made once and kept. The state goes on owning it while the camera manager is
    // given a plain pointer, until step 4 switches back to the default camera.
    if (!m_giftCamera) {
        m_giftCamera = std::make_unique<CCamera>();
        m_giftCamera->InitLookAt(Vec3{2, 120, -257}, Vec3{15, -22, 187});
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(m_giftCamera.get());
    }
    m_giftRunning = true;
    // Everything is hidden first, because the loop below shows windows only for seats that have a
    // dancer, and an arrow only for the local player's seat.
    for (Ctl2D::CCtlStatic* const window : m_seatWindows) {
        playscreen::Show(window, false);
    }
    for (Ctl2D::CCtlLabel* const arrow : m_seatArrows) {
        playscreen::Show(arrow, false);
    }
    CSceneNode* const root  = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    const int32_t     count = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
    // Two numberings meet here. Seat windows, arrows, name labels and the gift split are indexed
    // by seat; dancers and gift panels by the position k. Mixing them up puts gifts on the wrong
    // player.
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        const uint8_t    k      = SeatToPosition(seat);
        CKXDancer* const dancer = GetDancer(k);
        if (dancer == nullptr) {
            continue;
        }
        if (root != nullptr) {
            // Both nodes leave the scene, but only the model is added again below, so a companion
            // does not appear on the gift stage.
            for (CAvatarModel* const node : {dancer->GetModel(), dancer->GetCompanion()}) {
                if (node != nullptr) {
                    root->RemoveChild(node);
                }
            }
        }
        if (Ctl2D::CCtlLabel* const label = m_seatNameLabels[seat]) {
            label->SetText(dancer->playerName);  // plain text: a nickname is never a format
            label->SetTextColour(PlayTeamColour(dancer->team));
        }
        if (seat == m_room.ownSeat) {
            playscreen::Show(m_seatArrows[seat], true);
        }
        playscreen::Show(m_seatWindows[seat], true);
        playscreen::Show(m_giftPanels[k], true);
        if (g_pMotionLib != nullptr && dancer->GetModel() != nullptr) {
            dancer->PlayMotion(
                g_pMotionLib->GetRandomMotion(dancer->flying != 0 ? 45 : 21, dancer->gender != 0));
        }
        if (root != nullptr && dancer->GetModel() != nullptr) {
            root->AddChild(dancer->GetModel());
        }
        dancer->basePosition = PlayRevealStand(static_cast<uint32_t>(count), k);
        dancer->SetFacing(2);
        dancer->Update();
    }
    StartFx(m_room.eventMode == 1 ? "TransHongbao1" : "TransLover1");
    // StepGiftDisplay works from these fields, so they are reset together: the opening is timed
    // from m_giftStart, most later steps from m_giftStepTime.
    m_giftStart    = Now();
    m_giftStepTime = m_giftStart;
    m_giftStep     = 0;
    m_giftRow      = 0;
    m_giftSecondFx = false;
}

// Advances the display by at most one step per call and returns early while the current step is
// still waiting, so it has to be called repeatedly. Steps run from 0 to 5, and -1 means finished.
void CStateGamePlay_KX::StepGiftDisplay() {
    // Read once so that all times stored in this call agree. The unsigned subtractions below stay
    // correct when the millisecond counter wraps round to zero.
    const uint32_t now  = Now();
    const bool     red  = m_room.eventMode == 1;
    // Enters a step: its clock starts now and the row counter returns to zero.
    const auto     next = [this, now](int32_t step) {
        m_giftStep     = step;
        m_giftStepTime = now;
        m_giftRow      = 0;
    };
    const auto kindName = [](KXGiftKind kind, const char* a, const char* b) {
        return kind == KXGiftKind::A ? a : b;
    };
    switch (m_giftStep) {
        case 0: {
            if (now - m_giftStart <= kKxGiftOpeningMs) {
                return;
            }
            const char* const second = red ? "TransHongbao2" : "TransLover2";
            // The flag starts the second effect only once, while later calls come back here to
            // wait for it to finish. If the effect is absent, the step goes straight on.
            if (!m_giftSecondFx) {
                m_giftSecondFx = true;
                StartFx(second);
            }
            if (Ctl2D::ICtlEffect* const fx = Effect(second); fx != nullptr && !fx->IsFinished()) {
                return;
            }
            for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
                const auto&      given  = m_giftSplit.given[seat];
                const uint8_t    k      = SeatToPosition(static_cast<uint8_t>(seat));
                CKXDancer* const dancer = GetDancer(k);
                if (given.empty() || dancer == nullptr) {
                    continue;
                }
                if (g_pMotionLib != nullptr && dancer->GetModel() != nullptr) {
                    dancer->PlayMotion(g_pMotionLib->GetRandomMotion(64, dancer->gender != 0));
                }
                // The first gift given decides which window is held up, but the number on it
                // counts all records from that giver. Three gifts whose first is kind A show the
                // kind A window with 3.
                const KXGiftKind kind = KXGiftKindOf(given.front().item);
                if (kind == KXGiftKind::None) {
                    continue;
                }
                // The gift windows are named by the panel they were loaded into: the position's.
                ShowNamed(KxGiftSeatName(kindName(kind, "WinXiaoHongbaoup", "WinDaHongbaoup"), k),
                          true);
                PlaySE(258);
                if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(
                        KxGiftSeatName(kindName(kind, "xiaohongbaonum", "dahongbaonum"), k)))) {
                    label->SetNumber(static_cast<int32_t>(given.size()));
                }
            }
            next(1);
            break;
        }
        case 1:
            if (now - m_giftStepTime <= kKxGiftShownMs) {
                return;
            }
            for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
                const auto&   given = m_giftSplit.given[seat];
                const uint8_t k     = SeatToPosition(static_cast<uint8_t>(seat));
                if (given.empty() || GetDancer(k) == nullptr) {
                    continue;
                }
                PlaySE(262);
                // The effect name ends in the position followed by a fixed "1": kind A at position
                // 2 starts "XiaohongbaoStart21".
                StartFx(KxGiftSeatName(kindName(KXGiftKindOf(given.front().item),
                                                "XiaohongbaoStart", "DahongbaoStart"),
                                       k) +
                        "1");
            }
            m_giftMost = m_giftSplit.mostReceived;
            next(2);
            // Restarts the row timer, so the first received gift also waits a full 1500 ms.
            m_giftInterval = now;
            break;
        case 2: {
            // One row passes every 1500 ms, and the pace follows the player who received most. If
            // that is 3 and the local player received 1, the first pass shows that gift, the
            // second shows nothing new and the third brings the others' totals.
            if (now - m_giftInterval < kKxGiftRowMs) {
                return;
            }
            m_giftInterval  = now;
            const auto seat = static_cast<size_t>(m_room.ownSeat);
            // An own seat outside the table becomes KX_NO_POSITION. No personal rows are then
            // shown, and the totals are not held back for a local player.
            const uint8_t own  = seat < KX_PLAYER_SEATS_N
                                     ? SeatToPosition(static_cast<uint8_t>(seat))
                                     : KX_NO_POSITION;
            if (own != KX_NO_POSITION) {
                const auto& received = m_giftSplit.received[seat];
                if (received.empty()) {
                    ShowNamed(KxGiftSeatName("WinWuya", own), true);
                    StartFx(KxGiftSeatName("WuyaStart", own));
                    PlaySE(263);
                } else if (m_giftRow < static_cast<int32_t>(received.size())) {
                    ShowReceivedGift(own, static_cast<size_t>(m_giftRow),
                                     received[static_cast<size_t>(m_giftRow)]);
                }
            }
            ++m_giftRow;
            // The others' totals come with the last row; with no gifts received there is none.
            if (m_giftRow == m_giftMost) {
                ShowGiftTotals(own);
            }
            if (m_giftRow >= m_giftMost) {
                next(3);
            }
            break;
        }
        case 3:
            if (now - m_giftStepTime <= kKxGiftReactMs) {
                return;
            }
            // Every dancer with a model reacts, drawing from one motion group if the seat received
            // nothing and from another if it received something.
            for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
                CKXDancer* const dancer = GetDancer(SeatToPosition(static_cast<uint8_t>(seat)));
                if (dancer != nullptr && dancer->GetModel() != nullptr && g_pMotionLib != nullptr) {
                    dancer->PlayMotion(g_pMotionLib->GetRandomMotion(
                        m_giftSplit.received[seat].empty() ? 63 : 65, dancer->gender != 0));
                }
            }
            next(4);
            break;
        case 4:
            if (now - m_giftStepTime <= kKxGiftReactMs) {
                return;
            }
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->UseDefaultCamera();
            }
            if (UI() != nullptr) {
                UI()->FadeOut(kKxGiftFadeMs);
            }
            // The target state is only noted here. Step 5 makes the change after the 1000 ms given
            // to the fade, so the room does not cut into it.
            m_nextStateId = 6;
            next(5);
            break;
        case 5:
            if (now - m_giftStepTime < kKxGiftFadeMs) {
                return;
            }
            // Set before leaving, so a further call falls to the default case and does not request
            // the state change again.
            m_giftStep = -1;
            LeaveTo(m_nextStateId);
            break;
        default:
            break;
    }
}

void CStateGamePlay_KX::ShowReceivedGift(uint8_t position, size_t row, const KXGift& gift) {
    if (position >= m_giftGrid.size() || row >= GIFT_GRID_ROWS) {
        return;  // past the grid's rows a gift is counted, not shown
    }
    // The sound and the giver's name come before the kind is checked, so an item of no known kind
    // is still announced, only without icon or count.
    PlaySE(260);
    const GiftGridRow& cell = m_giftGrid[position][row];
    if (cell.giver != nullptr) {
        cell.giver->SetText(gift.giver);  // plain text: a nickname is never a format
        cell.giver->Show(true);
    }
    const KXGiftKind kind = KXGiftKindOf(gift.item);
    if (kind == KXGiftKind::None) {
        return;
    }
    // Index 0 is kind B and index 1 is kind A, the same order as the pictures and counts in
    // ShowGiftTotals.
    const size_t i = kind == KXGiftKind::B ? 0 : 1;
    playscreen::Show(cell.icon[i], true);
    // In event mode 2 the icon appears without its number.
    if (m_room.eventMode != 2 && cell.count[i] != nullptr) {
        cell.count[i]->SetNumber(gift.count);
        cell.count[i]->Show(true);
    }
}

void CStateGamePlay_KX::ShowGiftTotals(uint8_t ownPosition) {
    for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        const uint8_t k = SeatToPosition(static_cast<uint8_t>(seat));
        // The local player is left out because step 2 has already told their gifts row by row.
        if (k == ownPosition || k >= m_giftTotals.size() || GetDancer(k) == nullptr) {
            continue;
        }
        const auto& received = m_giftSplit.received[seat];
        if (received.empty()) {
            ShowNamed(KxGiftSeatName("WinWuya", k), true);
            StartFx(KxGiftSeatName("WuyaStart", k));
            continue;
        }
        // Kind B first, then kind A, each on a row of its own.
        std::array<uint32_t, 2> counts{};
        // Each record adds one, whatever its count field says. A seat that received only items of
        // no known kind gets neither a total nor the empty-handed window.
        for (const KXGift& gift : received) {
            const KXGiftKind kind = KXGiftKindOf(gift.item);
            if (kind != KXGiftKind::None) {
                ++counts[kind == KXGiftKind::B ? 0 : 1];
            }
        }
        size_t row = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] == 0) {
                continue;
            }
            // The row advances only for a kind that is present, so the lines leave no gap. With
            // two kind A gifts and no kind B, the first line shows picture[1] with the number 2.
            const GiftTotalsRow& line = m_giftTotals[k][row++];
            playscreen::Show(line.picture[i], true);
            if (line.count[i] != nullptr) {
                line.count[i]->SetNumber(counts[i]);
                line.count[i]->Show(true);
            }
        }
    }
}
