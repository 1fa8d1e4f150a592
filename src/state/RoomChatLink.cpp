/*
 * Ties the chat controls of the current screen to g_pChatSysMgr. Bind finds the controls by name,
 * wraps them in view objects that the link owns, and hands the manager raw pointers to them in a
 * ChatBinding. Enter and button clicks then go from a control's delegate to the manager, while a
 * tab click goes to ShowTab, which switches the views directly. Because the manager only borrows
 * the views, Unbind detaches it before freeing them.
 */
#include "state/RoomChatLink.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/ExpressionPicker.h"

namespace {

// The order is shared with m_modes and the list array in ShowTab: 0 the room's lines, 1 the
// friends', 2 the family's.
constexpr const char* ROOM_CHAT_TABS[CRoomChatLink::TABS] = {"chatmode", "friendchatmode",
                                                             "Familychatmode"};

// A list tab as the chat manager's mode button: "shown" is the chosen tab, so a line typed while
// the friends' or the family's tab is chosen goes out in that mode.
class CChatModeTab final : public IChatButton {
public:
    explicit CChatModeTab(Ctl2D::CCtlEventSink& tab) : m_tab(tab) {}

    void Show(bool chosen) override {
        // Kept here too, so IsShown answers even when the tab is not a three-state button.
        m_chosen = chosen;
        if (auto* const check = dynamic_cast<Ctl2D::CCtl3StateButton*>(&m_tab)) {
            check->SetChecked(chosen);
        }
    }
    bool IsShown() const override { return m_chosen; }
    void SetTooltip(std::string_view) override {}

private:
    Ctl2D::CCtlEventSink& m_tab;
    bool                  m_chosen = false;
};

std::unique_ptr<IChatList> FindChatList(const char* name) {
    auto* const control = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlTextList>(name);
    return control != nullptr ? std::make_unique<CChatTextList>(*control) : nullptr;
}

}  // namespace

// m_alive holds the lasting strong reference and the delegates take weak ones, so their lock()
// fails once the link is destroyed.
CRoomChatLink::CRoomChatLink() : m_alive(std::make_shared<CRoomChatLink* const>(this)) {}

CRoomChatLink::~CRoomChatLink() {
    Unbind();
}

void CRoomChatLink::Bind(const Layout&                                   layout,
                         const std::array<IChatSeatAvatar*, CHAT_SEATS>& figures) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // On a second Bind the manager lets go of the old views before the assignments below destroy
    // them. Without a UI, the return above leaves an earlier binding as it was.
    Unbind();
    m_lines                                            = FindChatList(layout.lineList);
    m_friends                                          = FindChatList("FriendChatList");
    m_family                                           = FindChatList("FamilyChatList");
    m_record = layout.recordList != nullptr ? FindChatList(layout.recordList) : nullptr;
    const std::weak_ptr<CRoomChatLink* const> alive    = m_alive;
    // Tested at each press, because Unbind leaves the delegates on the controls: the link may live
    // on with m_attached false, and the press then does nothing.
    const auto                                attached = [alive]() -> bool {
        const auto link = alive.lock();
        return link != nullptr && (*link)->m_attached && g_pChatSysMgr != nullptr;
    };
    if (auto* const edit = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")) {
        m_edit = std::make_unique<CChatEditView>(*edit);
        edit->m_onEnter.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>([attached](Ctl2D::CCtlEventSink*) {
            if (attached()) {
                g_pChatSysMgr->OnEnterPressed();
            }
        }));
    }
    // The button beside the edit is the loudspeaker: the typed line goes to the whole server;
    // Enter says it to the channel.
    if (Ctl2D::CCtlEventSink* const send = CDialogBase::UI()->FindControl("ChatSendButton")) {
        m_loudspeaker = std::make_unique<CChatButtonView>(*send);  // its tooltip counts them
        send->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [attached](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK && attached()) {
                    g_pChatSysMgr->OnLoudspeakerButton();
                }
            }));
    }
    if (layout.banner != nullptr) {
        if (Ctl2D::CCtlEventSink* const banner = CDialogBase::UI()->FindControl(layout.banner)) {
            // It opens the loudspeaker and banner dialog, which asks for its data.
            banner->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [attached](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                    if (code == Ctl2D::CTL_CODE_CLICK && attached()) {
                        g_pChatSysMgr->OnBannerButton();
                    }
                }));
        }
    }
    // The three mode buttons stand side by side as tabs: each shows its list and, chosen, is the
    // manager's chat mode.
    for (size_t i = 0; i < TABS; ++i) {
        if (Ctl2D::CCtlEventSink* const tab = CDialogBase::UI()->FindControl(ROOM_CHAT_TABS[i])) {
            m_modes[i] = std::make_unique<CChatModeTab>(*tab);
            tab->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [alive, i](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                    // m_attached is not tested: tabs switch lists even without a manager, and
                    // after Unbind ShowTab finds no views to change.
                    if (const auto link = alive.lock();
                        link != nullptr && code == Ctl2D::CTL_CODE_CLICK) {
                        (*link)->ShowTab(i);
                    }
                }));
        }
    }
    // m_attached stays false, so Enter and the send button do nothing, but the views already made
    // are kept and the tabs still work on them.
    if (g_pChatSysMgr == nullptr || m_lines == nullptr) {
        return;
    }
    ChatBinding binding;
    binding.screen      = layout.screen;
    binding.edit        = m_edit.get();
    binding.friendList  = m_friends.get();
    binding.familyList  = m_family.get();
    binding.loudspeaker = m_loudspeaker.get();
    binding.modeAll     = m_modes[0].get();
    binding.modeFriend  = m_modes[1].get();
    binding.modeFamily  = m_modes[2].get();
    binding.avatars     = figures;
    // As Main, the line list is the manager's main list and the record list, which may be null,
    // becomes its room list. As Room, the line list itself takes the room list's place and
    // m_record is not passed on.
    if (layout.role == ListRole::Main) {
        binding.mainList = m_lines.get();
        binding.roomList = m_record.get();
    } else {
        binding.roomList = m_lines.get();
    }
    g_pChatSysMgr->Attach(binding);
    m_attached = true;
    BindChatExpressionButton({"expression1", "expression"});
    BindChatModeButtons({ROOM_CHAT_TABS[0], ROOM_CHAT_TABS[1], ROOM_CHAT_TABS[2]});
}

void CRoomChatLink::Unbind() {
    // The manager must drop its pointers while the views exist, since the resets below free them.
    // A second call finds m_attached false and changes nothing.
    if (m_attached && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
        g_pChatSysMgr->ForgetModeButtons();  // the tabs go with this screen
    }
    m_attached = false;
    for (std::unique_ptr<IChatButton>& mode : m_modes) {
        mode.reset();
    }
    m_lines.reset();
    m_record.reset();
    m_friends.reset();
    m_family.reset();
    m_edit.reset();
    m_loudspeaker.reset();
}

void CRoomChatLink::Update() {
    if (m_attached && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Update();
    }
}

void CRoomChatLink::SetSeatAvatar(size_t seat, IChatSeatAvatar* figure) {
    // Nothing is remembered while unbound, so a figure that comes then has to be in the array
    // given to the next Bind.
    if (m_attached && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->SetSeatAvatar(seat, figure);
    }
}

void CRoomChatLink::ShowTab(size_t tab) {
    const std::array<IChatList*, TABS> lists{m_lines.get(), m_friends.get(), m_family.get()};
    // The tab number is only compared, not used as an index: ShowTab(1) shows the friends' list
    // and marks its tab, and hides and unmarks the other two.
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i] != nullptr) {
            lists[i]->Show(i == tab);
        }
        if (m_modes[i] != nullptr) {
            m_modes[i]->Show(i == tab);
        }
    }
}

void CRoomChatLink::AddLine(const std::string& gbk, uint32_t colour, bool bold) {
    if (m_lines != nullptr && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->AppendLine(m_lines.get(), gbk, colour, nullptr, bold);
    }
}
