// The couple dialogs' shared controls. Both find their controls on the dialog layer, which holds
// one layout at a time, so a name the hall's screen also uses is the dialog's while it is open.

#include "dialog/couple/CoupleDialogs_local.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/DialogBase.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleTables.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SysMusic.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace couple {

namespace {

// Works on controls by name, so OpenScreen has to load the layout before the other helpers find
// anything; a control the layout lacks is skipped. Clicks bound here either change what is visible
// or end in Leave, which closes the dialog and stores a place number in the state host. Answers
// from menus and boxes come later than the call that opened them, so those handlers hold the
// dialog's life weakly and check it first. The three Answer functions read a server reply, show
// its text and, for a success, run the caller's step or request fresh data.
constexpr const char* POP_MENU      = "MerryDlg\\PopMenu.xml";
constexpr int32_t     LEISURE_ITEMS = 4;
constexpr int32_t     INFO_ITEMS    = 5;
// The leisure menu's places by item; 0 does nothing.
constexpr int32_t LEISURE_PLACES[LEISURE_ITEMS] = {39, 36, 37, 0};
// Item 0 leads to place 38 and item 3 to place 40. Items 1, 2 and 4 hold 0 and are the same ones
// BindHallShortcuts passes as disabled, so a new place here also needs its item taken off that
// list.
constexpr int32_t INFO_PLACES[INFO_ITEMS]       = {PLACE_MESSAGES, 0, 0, PLACE_RANKS, 0};

// The common effect interface is cast to the two kinds restarted here; another kind, or a null
// effect, matches neither cast and is left alone.
void Restart(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const point = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        point->Restart();
    }
}

// One of the two pop menus of "MerryDlg\PopMenu.xml" at the cursor, the other hidden.
void OpenPopMenu(CDialogBase& dialog, const char* menu, const char* other, const char* item,
                 const int32_t* places, int32_t items, std::initializer_list<int32_t> disabled) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // The pack is held just while the menus are created. A layout that fails to load ends the call
    // here, before a handler is added or a menu is shown.
    try {
        const CScopedPack pack("Datas\\UI.bin");
        CDialogBase::UI()->CreatePopMenu(POP_MENU);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the couple dialog's menu has no layout: %s", e.what());
        return;
    }
    // The menu belongs to the UI manager and an item may be picked after the dialog is gone; the
    // handler then still hides the menu but skips Leave.
    const std::weak_ptr<CDialogBase*> life = dialog.GetLife();
    for (int32_t i = 0; i < items; ++i) {
        Ctl2D::CCtlEventSink* const control = CDialogBase::UI()->FindControlIndexed(item, i);
        if (control == nullptr) {
            continue;
        }
        // Copied out so that the handler carries its own number and needs neither the table nor
        // the loop index when it runs.
        const int32_t place = places[i];
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [life, place](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                if (CDialogBase::UI() != nullptr) {
                    CDialogBase::UI()->HidePopMenu();
                }
                const auto alive = life.lock();
                if (alive != nullptr && place != 0) {
                    Leave(**alive, place, Transition::Play);
                }
            }));
        // Enabled first and then switched off if listed: with {3}, items 0 to 2 take clicks and
        // item 3 does not.
        control->Enable(true);
        for (const int32_t off : disabled) {
            if (off == i) {
                control->Enable(false);
            }
        }
    }
    if (auto* const shown = dynamic_cast<Ctl2D::CCtlStatic*>(Find(menu))) {
        shown->MoveToCursor();
        shown->Show(true);
        shown->Enable(true);
    }
    Show(other, false);
}

}  // namespace

void Toggle(const std::string& name) {
    Show(name, !IsVisible(name));
}

void SetCaption(const std::string& name, const char* utf8) {
    SetCaptionText(name, Gbk(utf8));
}

void EnableEdits(bool enable) {
    Enable("EditMailAddress", enable);
    Enable("EditMailText", enable);
}

void BindRows(const std::string& name, std::function<void(int32_t)> work) {
    Ctl2D::CCtlComboButton* const list = Find<Ctl2D::CCtlComboButton>(name);
    if (list == nullptr) {
        return;
    }
    // The row is checked against the items present at the time of the click, so -1 or a row past
    // the end never reaches the work and callers can use the index as it comes.
    list->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
        [list, work = std::move(work)](Ctl2D::CCtlEventSink*, int32_t row) {
            if (row >= 0 && static_cast<size_t>(row) < list->GetItems().size()) {
                work(row);
            }
        }));
}

void Notice(const std::string& gbk) {
    if (gbk.empty() || CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(BOX_NOTICE, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
}

void Ask(const CDialogBase& dialog, int32_t kind, const std::string& gbk,
         std::function<void(int32_t)> onAnswer) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // The box is opened before its text is set and before it is fetched, since the listener below
    // is added to the box that this call opened.
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    // The callbacks passed in usually capture the dialog itself, so the life check is what keeps a
    // late answer from reaching a destroyed object.
    box->m_onAnswer.Add(NewDelegateFn<int32_t>(
        [life = dialog.GetLife(), onAnswer = std::move(onAnswer)](int32_t answer) {
            if (life.lock() != nullptr) {
                onAnswer(answer);
            }
        }));
}

const CPlayerInfo* Local() {
    return LocalPlayerRecord();
}

bool OpenScreen(CDialogBase& dialog, const CoupleScreen& screen,
                const std::function<void(int32_t)>& onPageButton) {
    if (g_pUIPicMgr != nullptr) {
        // Pictures come before the layout, and their failure is just a warning; a layout that does
        // not load returns false before any button is bound, and the caller has to stop there.
        try {
            g_pUIPicMgr->LoadPics(screen.pictures);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("%s shows without its pictures: %s", screen.dialog, e.what());
        }
    }
    if (!LoadFeatureDialog(dialog, screen.layout)) {
        return false;
    }
    for (int32_t page = 0; page < screen.pages; ++page) {
        Show("merry" + std::to_string(page), page == 0);
    }
    for (int32_t i = 0; i < screen.pageButtons; ++i) {
        // The callback arrives by reference but is captured by copy, so each button owns one that
        // outlasts this call; the index is copied too, and "button2" reports 2.
        Bind("button" + std::to_string(i), [onPageButton, i] { onPageButton(i); });
    }
    for (const char* quit : {"quit", "quit1", "close"}) {
        Ctl2D::CCtlEventSink* const control =
            Bind(quit, [&dialog] { Leave(dialog, PLACE_EXIT, Transition::None); });
        if (std::string_view(quit) == "quit1") {
            dialog.SetCancelControl(control);
        }
    }
    return true;
}

// The box and the pop menu are closed whether or not the dialog was created; the layout is closed
// just for a created dialog, because the dialog layer is shared.
void CloseScreen(const CDialogBase& dialog) {
    if (CDialogBase::UI() != nullptr) {
        dialog.CloseOwnMessageBox();
        dialog.ClearOwnPopMenu();
        if (dialog.IsCreated()) {
            dialog.CloseOwnDialogLayout();
        }
    }
}

// The "quit" and "quit1" buttons always get opposite states, so one way out stays visible.
// ShowPage(screen, 4, true, true, true) shows "merry4", "back", "send" and "quit" and hides
// "quit1".
void ShowPage(const CoupleScreen& screen, int32_t page, bool back, bool send, bool quit) {
    for (int32_t i = 0; i < screen.pages; ++i) {
        Show("merry" + std::to_string(i), i == page);
    }
    Show("back", back);
    Show("send", send);
    Show("quit", quit);
    Show("quit1", !quit);
}

void Leave(CDialogBase& dialog, int32_t place, Transition transition) {
    dialog.Close();
    if (transition == Transition::Play && CDialogBase::UI() != nullptr) {
        Ctl2D::ICtlEffect* const closing = CDialogBase::UI()->FindEffect("tranweddingwin1");
        if (closing != nullptr) {
            // Stopped first, so a transition still running from an earlier use ends before it
            // starts over.
            closing->Stop();
            Restart(closing);
        }
    }
    if (CDialogBase::States() != nullptr) {
        // Nothing is opened here: the number is left behind for the hall. A second Leave before it
        // is read replaces the first place.
        CDialogBase::States()->m_hallAction = place;
    }
}

void BindHallShortcuts(CDialogBase& dialog) {
    CDialogBase* const self = &dialog;
    SetCaption("weddingfamily", "消息盒子");
    Bind("weddingfamily", [self] { Leave(*self, PLACE_MESSAGES, Transition::Play); });
    // Bound but disabled. The same place is offered by item 0 of the info menu, and the hidden
    // "weddingrank" below has its place at item 3.
    Enable("weddingfamily", false);
    SetCaption("weddinghouse", "娱乐场所");
    Bind("weddinghouse", [self] {
        // Item 3 is disabled because its place in the leisure table is 0, which would just hide
        // the menu again.
        OpenPopMenu(*self, "Apply_Pop_Menu", "Formal_Pop_Menu", "Apply_Pop", LEISURE_PLACES,
                    LEISURE_ITEMS, {3});
    });
    SetCaption("weddingrank", "赛事查询");
    Bind("weddingrank", [self] { Leave(*self, PLACE_RANKS, Transition::Play); });
    Enable("weddingrank", false);
    Show("weddingrank", false);
    SetCaption("weddingwedding", "信息咨询");
    Bind("weddingwedding", [self] {
        OpenPopMenu(*self, "Formal_Pop_Menu", "Apply_Pop_Menu", "Formal_Pop", INFO_PLACES,
                    INFO_ITEMS, {1, 2, 4});
    });
    SetCaption("weddingexit", "返回");
    Bind("weddingexit", [self] { Leave(*self, PLACE_EXIT, Transition::Play); });
}

void FillFriendList() {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("Friend_List"));
    if (list == nullptr) {
        return;
    }
    // Emptied first, so a repeated friend list reply does not double the names; with no name list
    // the control stays empty. The scroll range is updated last, once the final row count is
    // known.
    list->DeleteAllItems();
    if (g_pFriendNameList != nullptr) {
        for (const std::string& name : g_pFriendNameList->GetNames()) {
            const int32_t row = list->AddItem("");
            list->SetItemText(row, 0, name.c_str(), 0, FRIEND_COLOUR);
        }
    }
    list->UpdateScrollRange();
}

void BindFriendList() {
    Bind("friend", [] { Toggle("WinFriend"); });
    Show("WinFriend", false);
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("Friend_List"));
    if (list == nullptr) {
        return;
    }
    list->m_onRowClick.Add(
        NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>([list](Ctl2D::CCtlEventSink*, int32_t row) {
            std::string name;
            // A click on no valid cell keeps the address already typed; the friend window closes
            // either way.
            if (list->GetCellText(row, 0, &name)) {
                SetEditText("EditMailAddress", name);
            }
            Show("WinFriend", false);
        }));
}

void StartMusicBanner() {
    if (auto* const label = Find<Ctl2D::CCtlLabel>("MusicName")) {
        label->SetLayoutMode(MUSIC_LAYOUT);
        label->SetTextColour(MUSIC_COLOUR);
    }
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), ClockNowMs());
    }
}

void ShowAvatar(const std::string& view, const CPlayerInfo& record) {
    auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find(view));
    if (show == nullptr) {
        return;
    }
    show->SetModelOffset(0, -90, 0);
    show->rootScale = 5.0f;
    // Cleared before the load is tried, so a failure leaves an empty view and not the avatar shown
    // before.
    show->Clear();
    try {
        const CScopedPack pack("Datas\\Avatar.bin");
        show->SetModel(CreatePlayerAvatar(record, false, true, false), record.gender != 0 ? 1 : 0);
        show->SetMotion(3, 1);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("a couple view shows no avatar: %s", e.what());
    }
}

void AnswerApply(CMsg& msg, CoupleDialog dialog, const std::function<void()>& toFirstPage) {
    CoupleApply apply;
    // An unreadable message and code 1 are both dropped. Code 0 with a kind up to
    // COUPLE_KIND_INTIMATE also turns the page; a refusal shows its notice and still requests the
    // player record again.
    if (!ReadCoupleApply(msg, apply) || apply.code == 1) {
        return;  // the notice form is the hall's question, which stays answerable
    }
    Notice(CoupleApplyAckText(dialog, apply.kind, apply.code));
    if (apply.code == 0 && apply.kind <= COUPLE_KIND_INTIMATE) {
        toFirstPage();
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
}

void AnswerBreak(CMsg& msg) {
    CoupleBreakAck ack;
    if (!ReadCoupleBreakAck(msg, ack)) {
        return;
    }
    Notice(CoupleBreakAckText(ack.kind, ack.code));
    // A completed break-up also requests the item list, with a four-byte zero as its body; the
    // player record is requested after a failure too.
    if (ack.code == 0 && ack.kind <= COUPLE_KIND_INTIMATE) {
        CMsg          items(MSG_ITEM_LIST_NEXT);
        const int32_t zero = 0;
        items.WriteData(&zero, 4);
        GameSend(items, 0);
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
}

void AnswerRingChange(CMsg& msg, CoupleDialog dialog, const CDialogBase& owner,
                      RingChangeApply& question, const std::function<void()>& toFirstPage) {
    RingChangeApply apply;
    if (!ReadRingChangeApply(msg, apply)) {
        return;
    }
    if (apply.code == 1) {
        // Stored before the box opens, because the answer is built from it later. The listener
        // keeps a reference, so `question` has to be a member of the owner, whose life Ask checks
        // before calling.
        question = apply;
        Ask(owner, BOX_YES_NO, RingQuestionText(apply),
            [&question](int32_t answer) { GameSend(RingQuestionAnswer(answer, question), 1); });
        return;
    }
    Notice(RingChangeAckText(dialog, apply.code));
    if (apply.code == 0) {
        toFirstPage();
    }
}

void ShowFox(const FoxModel& model, const char* dialog) {
    auto* const fox = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find("AvatarFox"));
    if (fox == nullptr) {
        return;
    }
    fox->SetModelOffset(0, 100, 0);
    fox->rootScale = 5.0f;
    try {
        const CScopedPack pack(model.pack);
        // The skeleton is loaded before the mesh is set as part 0 and the motion is started, and
        // the pack stays open across the three steps.
        fox->LoadModel(model.skeleton, 0);
        fox->SetPart(0, model.mesh, 0, 0);
        fox->SetMotion(model.motion, 1);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("%s shows no fox: %s", dialog, e.what());
    }
}

}  // namespace couple
