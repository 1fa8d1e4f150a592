// The play seats' chat bubbles: how they are made and handed to the figures (the one rule is in
// the header).

#include "state/SeatBubbles.h"

#include <string>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "platform/LogMgr.h"

namespace {

constexpr const char* BUBBLE_FOLDER = "Bubble2\\";
// Relative to the head's place on the screen, where the figure puts the bubble.
constexpr DevRect BUBBLE_RECT{-20, -220, 151, -109};

}  // namespace

CSeatBubbles::CSeatBubbles() = default;

CSeatBubbles::~CSeatBubbles() {
    Release();
}

bool CSeatBubbles::Create(Ctl2D::CCtlWindow* root) {
    Release();
    if (root == nullptr) {
        return false;
    }
    m_holder = std::make_unique<Ctl2D::CCtlStatic>();
    m_holder->SetOwnedElsewhere(true);
    const DevRect origin{0, 0, 1, 1};
    m_holder->Create(nullptr, &origin, root);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        for (int32_t which = 0; which < 2; ++which) {
            auto* const bubble = new Ctl2D::CCtlChatBubble();  // the holder's tree owns it
            bubble->SetPictureFolder(BUBBLE_FOLDER);
            bubble->SetTextColour(which == 0 ? MALE_COLOUR : FEMALE_COLOUR);
            bubble->SetMaximum(MAX_ENTRIES);
            bubble->SetName("Bubble" + std::to_string(seat * 2 + which + 1));
            if (Ctl2D::CCtlEdit* const edit = bubble->GetEdit()) {
                edit->SetTextLimit(TEXT_LIMIT);
            }
            if (!bubble->Setup(&BUBBLE_RECT, m_holder.get(), false)) {
                // What Setup made is the holder's already; the bubble itself is not linked.
                MRV_LOG_WARNING(
                    "the chat bubble of seat %d cannot be made; its lines show only "
                    "in the chat list",
                    seat);
                if (bubble->GetParent() == nullptr) {
                    delete bubble;
                }
                continue;
            }
            bubble->SetMode(true);
            bubble->Show(false);  // until it has a line to show
            m_bubbles[seat][which] = bubble;
        }
    }
    return true;
}

void CSeatBubbles::Release() {
    m_bubbles = {};
    m_holder.reset();  // deletes the bubbles and their edit boxes
}

Ctl2D::CCtlChatBubble* CSeatBubbles::Get(int32_t seat, int32_t which) const {
    if (seat < 0 || seat >= SEATS || which < 0 || which > 1) {
        return nullptr;
    }
    return m_bubbles[seat][which];
}

void CSeatBubbles::ClearSeat(int32_t seat) {
    for (int32_t which = 0; which < 2; ++which) {
        if (Ctl2D::CCtlChatBubble* const bubble = Get(seat, which)) {
            bubble->Clear();
            bubble->Show(false);
        }
    }
}

Ctl2D::CCtlChatBubble* CSeatBubbles::BindSeat(int32_t seat, bool male, CRoomAvatar& figure) {
    ClearSeat(seat);
    Ctl2D::CCtlChatBubble* const bubble = Get(seat, male ? 0 : 1);
    figure.BindChatPanel(bubble);
    return bubble;
}

void CSeatBubbles::ShowWhileSaying(Ctl2D::CCtlChatBubble* bubble, bool figureShown) {
    if (bubble == nullptr) {
        return;
    }
    const bool shown = figureShown && (bubble->GetBubbleCount() > 0 || bubble->IsTypingOpen());
    if (bubble->IsShown() != shown) {
        bubble->Show(shown);
    }
}
