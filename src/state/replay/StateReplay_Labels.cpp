// The dancers' name tags: a nickname over each dancer and the arrow over the recording player's
// own seat, placed on the dancers every frame; a nearer dancer's tag covers a farther one's.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/Dancer.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "state/gameplay/StateGameplay_Dancers.h"

namespace {

// Builds a hidden panel per sub-layer, with a label and an arrow inside it for the seats, then
// fills and shows them for seated dancers and moves them each frame. A control that could not be
// created stays null in its array, and the later methods skip it. BuildNameTags has to run before
// ShowNameTags, which reveals the panels, and PlaceNameTags then keeps them at the dancers' screen
// positions. The sub-layer order kept in m_tagOrder decides which tag covers which.
constexpr uint32_t REPLAY_NAME_COLOUR  = 0xFFFFFFFF;
constexpr uint32_t REPLAY_NAME_OUTLINE = 0xFF2B2B2B;
constexpr int32_t  REPLAY_NAME_STYLE   = 3;  // outlined

void PlaceTag(Ctl2D::CCtlEventSink* control, float x, float y) {
    // A control that is no sprite, or a null one, fails the cast and is left where it is.
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
        sprite->m_x = x;
        sprite->m_y = y;
    }
}

}  // namespace

void CStateReplay::BuildNameTags() {
    // The arrays are emptied before the UI test, so without a UI the other methods find null
    // entries and not stale pointers.
    m_tagPanels.fill(nullptr);
    m_nameLabels.fill(nullptr);
    m_arrows.fill(nullptr);
    m_tagOrder = PlayTagOrderAtStart();
    if (UI() == nullptr) {
        return;
    }
    const DevRect tagRect{-50, -50, 50, 0};
    for (size_t i = 0; i < m_tagPanels.size(); ++i) {
        Ctl2D::CCtlStatic* const root  = UI()->GetSubLayer(int32_t(i));
        auto                     panel = std::make_unique<Ctl2D::CCtlStatic>();
        // The unique_ptr lets go of the panel only after Create has succeeded; on failure it
        // deletes the panel and the slot stays null.
        if (root == nullptr || !panel->Create("empty.an", &tagRect, root, -1)) {
            continue;
        }
        panel->Show(false);
        m_tagPanels[i] = panel.release();  // the sub-layer owns it
    }
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        auto label = std::make_unique<Ctl2D::CCtlLabel>();
        // The panel is tested first because it becomes the label's parent. A seat without a panel
        // gets neither label nor arrow.
        if (m_tagPanels[i] == nullptr || !label->Create("empty.an", &tagRect, m_tagPanels[i], -1)) {
            continue;
        }
        label->SetFontHeight(14);
        label->SetFontWeight(700);
        label->SetText("");
        label->SetTextColour(REPLAY_NAME_COLOUR);
        label->m_textStyle     = REPLAY_NAME_STYLE;
        label->m_outlineColour = REPLAY_NAME_OUTLINE;
        m_nameLabels[i]        = label.release();
    }
    const CPicFolderScope folder("Arrow\\");
    const DevRect         arrowRect{-10, -65, 10, -45};
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        auto arrow = std::make_unique<Ctl2D::CCtlLabel>();
        if (m_tagPanels[i] == nullptr ||
            !arrow->Create("arrow.an", &arrowRect, m_tagPanels[i], -1)) {
            continue;
        }
        arrow->Show(false);
        arrow->m_stretch = 1;
        m_arrows[i]      = arrow.release();
    }
}

void CStateReplay::ShowNameTags() {
    const uint32_t ownSeat = ReplayGetU32(m_file->header.data(), REPLAY_INFO_OWN_SEAT);
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = m_file->players[seat].get();
        if (player == nullptr || m_tagPanels[seat] == nullptr || !m_scene ||
            m_scene->ReplayDancer(seat) == nullptr) {
            continue;
        }
        // The nickname is a fixed-size field that may be filled to its last byte, so strnlen stops
        // at the field's size instead of relying on a terminator.
        if (m_nameLabels[seat] != nullptr) {
            // Plain text: a "%" in a nickname stays as it is.
            m_nameLabels[seat]->SetText(
                std::string(player->nickname, strnlen(player->nickname, sizeof player->nickname)));
        }
        if (m_arrows[seat] != nullptr) {
            m_arrows[seat]->Show(seat == ownSeat);
        }
        m_tagPanels[seat]->Show(true);
    }
}

void CStateReplay::PlaceNameTags() {
    if (!m_scene) {
        return;
    }
    // A seat without a panel or a dancer keeps an empty depth, so the sort can tell it from a
    // dancer at depth 0.
    std::array<std::optional<float>, PLAY_SEATS> depth{};
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        CDancer* const d = m_scene->ReplayDancer(seat);
        if (m_tagPanels[seat] == nullptr) {
            continue;
        }
        if (d == nullptr) {
            m_tagPanels[seat]->Show(false);  // a player who left takes the tag along
            continue;
        }
        float at[2] = {};
        d->GetScreenPos(at);
        depth[seat] = d->screenDepth;
        PlaceTag(m_tagPanels[seat], at[0], at[1]);
    }
    // The order is sorted in place and kept from frame to frame, then handed to the UI as the
    // drawing order of the sub-layers.
    PlaySortTagOrder(m_tagOrder, depth);
    if (UI() != nullptr) {
        UI()->SetSubLayerOrder(m_tagOrder.data());
    }
}

// Gives an empty string for a seat out of range, a missing control or a hidden panel, so a tag's
// text is reported only while the tag is shown.
std::string CStateReplay::NameTagText(uint8_t seat) const {
    const Ctl2D::CCtlLabel* const label = seat < REPLAY_SEATS ? m_nameLabels[seat] : nullptr;
    return label != nullptr && m_tagPanels[seat] != nullptr && m_tagPanels[seat]->IsShownFlag()
               ? std::string(label->GetText())
               : std::string();
}

bool CStateReplay::ArrowShown(uint8_t seat) const {
    return seat < REPLAY_SEATS && m_arrows[seat] != nullptr && m_arrows[seat]->IsShownFlag();
}
