// The beat-battle play screen, built by name on the state's loading thread: the sub-mode's
// layout, every control and effect the state drives (looked up once; a name the layout lacks is
// logged once and stays null), the hand-made seat windows and gift panels in the overlay roots,
// and the listeners of the key window, the chat and the effects. Nothing here decides what
// happens later: it hides the pictures the handlers show.

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include <cstdio>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/PackFile.h"

using Ctl2D::CCtlEventSink;
using namespace playscreen;

namespace {

// Builds the beat-battle screen in one pass and keeps what it finds by name. Load2DInterface loads
// the sub-mode's layout, then runs the builders; they look controls and effects up through Find
// and FindFx, which store each result, null included, in two maps and attach the effect listeners.
// Control, Effect and the helpers on top of them read those maps alone, so a name has to be looked
// up while building before it can be shown or started. The order matters: a layout must be loaded
// before its names are looked up, because a failed lookup is remembered. UnbindControls takes
// listeners off and empties the maps.
constexpr uint32_t kKxBlack       = 0xFF000000;
constexpr uint32_t kKxChatShadow  = 0xFF373737;
constexpr uint32_t kKxNameShadow  = 0xFF2B2B2B;
constexpr uint32_t kKxGiverColour = 0xFFE6FF3F;

std::string KxNumbered(const char* name, int32_t n) {
    return std::string(name) + std::to_string(n);
}

// Adds the picture, weighted by its alpha, to what is already drawn, so it can only brighten and
// its black parts vanish. A null control or one that is not a window is left alone.
void KxAdditive(CCtlEventSink* control) {
    if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(control)) {
        window->m_blendSource = BlendFactor::SrcAlpha;
        window->m_blendDest   = BlendFactor::One;
    }
}

// The number is zeroed before hiding, so the first showing does not start from a digit left by the
// layout.
void KxZeroAndHide(CCtlEventSink* control) {
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        number->SetNumber(0);
    }
    Show(control, false);
}

// The five effects of a grade's picture: in, out, fade out, stars in, stars out.
std::vector<std::string> KxGradeEffects(const std::string& grade) {
    // The names are put together from the grade, so "Bad" gives ScaleBadIn, ScaleBadOut,
    // AlphaBadOut, AlphaBadStarIn and AlphaBadStarOut. BuildSeatEchoes appends the seat number to
    // the same five.
    return {"Scale" + grade + "In", "Scale" + grade + "Out", "Alpha" + grade + "Out",
            "Alpha" + grade + "StarIn", "Alpha" + grade + "StarOut"};
}

}  // namespace

// Reads the map and does not ask the UI. A name that was never passed to Find gives null just as a
// missing control does, so a new control has to be looked up in one of the builders first.
CCtlEventSink* CStateGamePlay_KX::Control(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}

Ctl2D::ICtlEffect* CStateGamePlay_KX::Effect(const std::string& name) const {
    const auto it = m_effects.find(name);
    return it != m_effects.end() ? it->second : nullptr;
}

// The first call for a name decides the outcome for the later ones. A null result is stored too,
// so a control created after a failed lookup stays unknown until UnbindControls clears the map,
// and a first call with logMissing false also silences later calls that would log. BuildScores
// relies on this when it asks for myscore twice in the family's replay.
CCtlEventSink* CStateGamePlay_KX::Find(const std::string& name, bool logMissing) {
    if (const auto it = m_controls.find(name); it != m_controls.end()) {
        return it->second;
    }
    CCtlEventSink* const control =
        UI() != nullptr ? UI()->FindControl(name) : nullptr;
    if (control == nullptr && logMissing) {
        m_missing.push_back(name);
        MRV_LOG_WARNING("the beat-battle screen %s has no control %s", m_layout.c_str(),
                        name.c_str());
    }
    m_controls.emplace(name, control);
    return control;
}

// The binding counts only on the first lookup of a name: a later call returns the stored effect
// before it reaches the listeners. That keeps a listener from being added twice, but it also means
// that a different binding passed later has no effect.
Ctl2D::ICtlEffect* CStateGamePlay_KX::FindFx(const std::string& name, KXFxBinding binding) {
    if (const auto it = m_effects.find(name); it != m_effects.end()) {
        return it->second;
    }
    Ctl2D::ICtlEffect* const effect =
        UI() != nullptr ? UI()->FindEffect(name) : nullptr;
    if (effect == nullptr) {
        m_missing.push_back(name);
        MRV_LOG_WARNING("the beat-battle screen %s has no effect %s", m_layout.c_str(),
                        name.c_str());
    } else if (auto* const fx = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
        // Finished attaches the end handler alone, FinishedAndStarted attaches both, and None
        // leaves the effect to run without telling the state.
        if (binding != KXFxBinding::None) {
            fx->m_onEnd.Add(NewDelegate(this, &CStateGamePlay_KX::OnAnimationEnd));
        }
        if (binding == KXFxBinding::FinishedAndStarted) {
            fx->m_onStart.Add(NewDelegate(this, &CStateGamePlay_KX::OnAnimationStart));
        }
    }
    m_effects.emplace(name, effect);
    return effect;
}

void CStateGamePlay_KX::ShowNamed(const std::string& name, bool shown) {
    playscreen::Show(Control(name), shown);
}

void CStateGamePlay_KX::StartFx(const std::string& name) {
    Restart(Effect(name));
}

void CStateGamePlay_KX::StopFx(const std::string& name) {
    Reset(Effect(name));
}

// The listeners go with their controls; those still standing are unbound here, so a state that
// leaves before its layer is emptied leaves none behind.
void CStateGamePlay_KX::UnbindControls() {
    if (UI() != nullptr) {
        for (const auto& [name, effect] : m_effects) {
            // The stored pointer may belong to an effect that is already gone, so it is only
            // compared with what the UI now holds under that name. It is used only when both are
            // the same object; the two controls below are tested in the same way.
            if (effect == nullptr || UI()->FindEffect(name) != effect) {
                continue;
            }
            if (auto* const fx = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
                // The map does not record which binding an effect was given, so both handlers are
                // removed whichever were added.
                fx->m_onEnd.Remove(NewDelegate(this, &CStateGamePlay_KX::OnAnimationEnd));
                fx->m_onStart.Remove(NewDelegate(this, &CStateGamePlay_KX::OnAnimationStart));
            }
        }
        if (CCtlEventSink* const keys = Control("ShortCutWin");
            keys != nullptr && UI()->FindControl("ShortCutWin") == keys) {
            keys->m_onKeyDown.Remove(NewDelegate(this, &CStateGamePlay_KX::OnKeyDown));
        }
        if (CCtlEventSink* const leave = Control("ReplayExit");
            leave != nullptr && UI()->FindControl("ReplayExit") == leave) {
            leave->m_onCommand.Remove(NewDelegate(this, &CStateGamePlay_KX::OnReplayExit));
        }
    }
    // Without this a later build would get the old pointers back from Find and FindFx, as both
    // trust the map before the UI.
    m_controls.clear();
    m_effects.clear();
}

void CStateGamePlay_KX::Load2DInterface() {
    // This pack stays current while the controls are built, and both ways out of the method reset
    // it. BuildPetShow switches to other packs and does not switch back, which is why it runs
    // after the builders that read from this one.
    SetCurrentPack("Datas\\UI.bin");
    const KXModeFiles files = KXFilesOf(m_room.subMode);
    // Set before the check for the UI, because the warnings here and in Find and FindFx name the
    // layout.
    m_layout                = files.layout;
    if (UI() == nullptr) {
        MRV_LOG_WARNING("no UI manager: the beat-battle screen %s is not built", m_layout.c_str());
        ResetCurrentPack();
        return;
    }
    UI()->LoadScreen(m_layout.c_str());

    // Only a replay shows the button that leaves it.
    CCtlEventSink* const leave = Find("ReplayExit", IsReplay());
    Show(leave, IsReplay());
    if (leave != nullptr && IsReplay()) {
        leave->m_onCommand.Add(NewDelegate(this, &CStateGamePlay_KX::OnReplayExit));
    }
    if (CCtlEventSink* const keys = Find("ShortCutWin")) {
        keys->m_onKeyDown.Add(NewDelegate(this, &CStateGamePlay_KX::OnKeyDown));
    }
    BuildSongLabels();
    BuildRankAndChat();
    // An own seat outside the player seats means that the local user only watches; the label is
    // shown to such a user in a live game.
    Show(Find("AudiLabel"), m_room.ownSeat >= KX_PLAYER_SEATS_N && !IsReplay());
    Show(Find("WinLogo"), false);
    // A replay shows the logo when its recorded moment comes; its sub-mode 4 has none.
    if (!IsReplay()) {
        Show(Find(files.logo), true);
    } else if (m_room.subMode != 4) {
        Show(Find(files.logo), false);
    }
    FindFx("ScaleLogoIn");
    // Of the three logo effects only this one reports its end to OnAnimationEnd.
    FindFx("ScaleLogoOut", KXFxBinding::Finished);
    FindFx("AlphaLogoOut");
    BuildOwnEchoes();
    BuildFinishGroups();
    BuildScores();
    if (m_room.eventMode == 1) {
        FindFx("TransHongbao1");
        FindFx("TransHongbao2");
    } else if (m_room.eventMode == 2) {
        FindFx("TransLover1");
        FindFx("TransLover2");
    }
    // Other event values build no gift panels, so code that uses m_giftPanels has to allow for
    // empty slots.
    if (m_room.eventMode == 1 || m_room.eventMode == 2) {
        BuildGiftPanels();
    }
    // The seat layouts are loaded before BuildSeatEchoes looks up its names; the other way round,
    // Find and FindFx would store null for whatever those layouts bring in.
    BuildSeatWindows();
    BuildSeatEchoes();
    if (KXCrazyMode(m_room.subMode)) {
        BuildCrazyGauge();
    }
    if (!IsReplay()) {
        BuildPetShow();
    }
    // BuildSeatWindows put the earlier picture folder aside in m_savedFolder and left its own one
    // current, so this must come after it and after the last builder.
    SetPicFolder(m_savedFolder);
    ResetCurrentPack();
}

void CStateGamePlay_KX::BuildSongLabels() {
    FindFx("Start1");
    FindFx("Start2");
    Show(Find("WinStartMusic"), false);
    // Each text has two labels, one under an s_ name and one under a plain name. The s_ label gets
    // the shadow, and the loops below give both the same text so that they cannot differ.
    for (const char* name : {"s_musicname", "s_musicbpm"}) {
        Shadow(Find(name), 2, kKxBlack);
    }
    // The result is dropped on purpose: the call only puts the control in the map, where Control
    // can find it later. The same goes for the other bare Find calls in the builders.
    Find("WinGameMain");
    Find("musictime");
    const int32_t bpm = static_cast<int32_t>(m_room.bpm);  // 139.9 shows 139
    for (const char* name : {"s_musicname", "musicname"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Find(name))) {
            label->SetText(m_room.songName);
        }
    }
    for (const char* name : {"s_musicbpm", "musiclev"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Find(name))) {
            label->SetNumber(bpm);
        }
    }
}

void CStateGamePlay_KX::BuildRankAndChat() {
    Show(Find("WinRank"), false);
    // Names passed with false are optional: a layout without them is not reported as incomplete.
    Show(Find("WinRank1", false), false);
    for (const char* name : {"MyCurRank", "PlayerCount", "Playersandlookers"}) {
        Find(name);
    }
    Find("MyCurRank1", false);
    Find("PlayerCount1", false);
    for (int32_t s = 0; s < 6; ++s) {
        Find(KxNumbered("nick", s));
        Find(KxNumbered("score", s));
    }
    for (int32_t i = 0; i < 10; ++i) {
        Shadow(Find(KxNumbered("looker", i)), 1, kKxBlack);
    }
    Find("lookerTitle");
    // Comes after the looker labels are in the map, since Control would give null for them before
    // that.
    RefreshObserverNames();

    // A replay's chat controls are plain pictures: nothing is said in a recorded game.
    Show(Find("winchat"), !IsReplay());
    if (CCtlEventSink* const send = Find("ChatSendButton"); send != nullptr && !IsReplay()) {
        send->m_onCommand.Add(NewDelegate(this, &CStateGamePlay_KX::OnLoudspeakerClick));
    }
    // The cast gives null both for a missing control and for one of another type. Only the missing
    // one is logged, so a wrong type in the layout shows up as an Enter key that does nothing.
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find("ChatEdit"));
        edit != nullptr && !IsReplay()) {
        edit->m_onEnter.Add(NewDelegate(this, &CStateGamePlay_KX::OnChatEnter));
    }
    for (const char* name : {"ChatList", "FriendChatList", "FamilyChatList"}) {
        // Only ChatList is expected in every layout. The friend and family lists are optional, and
        // where they exist they start hidden and disabled.
        const bool  main = std::string(name) == "ChatList";
        auto* const list = dynamic_cast<Ctl2D::CCtlTextList*>(Find(name, main));
        if (list == nullptr) {
            continue;
        }
        list->SetExpressions(true);
        Shadow(list, 1, kKxChatShadow);
        if (!main || IsReplay()) {
            list->Show(false);
            list->Enable(false);
        }
    }
    for (const char* name : {"expression1", "chatmode", "friendchatmode", "Familychatmode"}) {
        Find(name);
    }
}

// Prepares the local player's own grade pictures. Perfect has three numbered stars, Great two and
// Cool a single one without a number, while Bad and Miss have no separate turning or scaling star
// effects. The pictures start hidden, and the effects bound as Finished report to OnAnimationEnd;
// the Circ effects and the star-scaling ones are only looked up.
void CStateGamePlay_KX::BuildOwnEchoes() {
    for (const char* name : {"WinEftPerfect"}) {
        Show(Find(name), false);
    }
    for (int32_t i = 0; i < 3; ++i) {
        Show(Find(KxNumbered("WinEftPerfectStar", i)), false);
    }
    Show(Find("WinEftGreat"), false);
    for (int32_t i = 0; i < 2; ++i) {
        Show(Find(KxNumbered("WinEftGreatStar", i)), false);
    }
    for (const char* name : {"WinEftCool", "WinEftCoolStar", "WinEftBad", "WinEftBadStar",
                             "WinEftMiss", "WinEftMissStar"}) {
        Show(Find(name), false);
    }
    for (const char* name : {"ScalePerfectIn", "ScalePerfectOut", "AlphaPerfectOut"}) {
        FindFx(name, KXFxBinding::Finished);
    }
    for (int32_t i = 0; i < 3; ++i) {
        FindFx(KxNumbered("AlphaPerfectStarIn", i), KXFxBinding::Finished);
        FindFx(KxNumbered("AlphaPerfectStarOut", i), KXFxBinding::Finished);
        FindFx(KxNumbered("CircPerfectStar", i));
        Show(Find(KxNumbered("PerfectStar", i)), false);
        FindFx(KxNumbered("ScalePerfectStar", i));
    }
    Show(Find("WinCombo"), false);
    for (const char* name : {"NumCombo1", "NumCombo2", "NumCombo3"}) {
        KxZeroAndHide(Find(name));
    }
    for (const char* name : {"ScaleGreatIn", "ScaleGreatOut", "AlphaGreatOut"}) {
        FindFx(name, KXFxBinding::Finished);
    }
    for (int32_t i = 0; i < 2; ++i) {
        FindFx(KxNumbered("AlphaGreatStarIn", i), KXFxBinding::Finished);
        FindFx(KxNumbered("AlphaGreatStarOut", i), KXFxBinding::Finished);
        FindFx(KxNumbered("CircGreatStar", i));
        Show(Find(KxNumbered("GreatStar", i)), false);
        FindFx(KxNumbered("ScaleGreatStar", i));
    }
    for (const char* name :
         {"ScaleCoolIn", "ScaleCoolOut", "AlphaCoolOut", "AlphaCoolStarIn", "AlphaCoolStarOut"}) {
        FindFx(name, KXFxBinding::Finished);
    }
    FindFx("CircCoolStar");
    Show(Find("CoolStar"), false);
    FindFx("ScaleCoolStar");
    // These two grades need no more than the five common effects, so their names are generated;
    // the grades above have extra ones and are written out.
    for (const char* grade : {"Bad", "Miss"}) {
        for (const std::string& name : KxGradeEffects(grade)) {
            FindFx(name, KXFxBinding::Finished);
        }
    }
}

// Prepares the finish picture, whose ten TransFinish parts each report their end, and then the
// free-style picture with the same structure where the sub-mode has one.
void CStateGamePlay_KX::BuildFinishGroups() {
    Show(Find("WinEftFinish"), false);
    FindFx("ScaleFinishIn", KXFxBinding::Finished);
    for (int32_t i = 0; i < 10; ++i) {
        FindFx(KxNumbered("TransFinish", i), KXFxBinding::Finished);
    }
    for (const char* name : {"TransFinishOut", "ScaleFinishOut", "AlphaFinishOut"}) {
        FindFx(name, KXFxBinding::Finished);
    }
    // The pet sub-modes have two finish labels in place of one, and theirs are shown in a replay
    // too.
    const std::vector<const char*> labels =
        KXPetMode(m_room.subMode) ? std::vector<const char*>{"LabelFinishPet1", "LabelFinishPet2"}
                                  : std::vector<const char*>{"LabelFinish"};
    for (const char* name : labels) {
        CCtlEventSink* const label = Find(name);
        KxAdditive(label);
        // A replay's finish label keeps what its layout says.
        if (!IsReplay() || KXPetMode(m_room.subMode)) {
            Show(label, true);
        }
    }
    // The family's replay plays under the Normal rules, which show no free style.
    if (!KXFreeStyleMode(m_room.subMode) || (IsReplay() && m_room.subMode == 9)) {
        return;
    }
    Show(Find("WinEftFreeStyle"), false);
    for (const char* name : {"LabelFreeStyle1", "LabelFreeStyle2"}) {
        CCtlEventSink* const label = Find(name);
        KxAdditive(label);
        Show(label, false);
    }
    FindFx("ScaleFreeStyleIn", KXFxBinding::Finished);
    for (int32_t i = 0; i < 10; ++i) {
        FindFx(KxNumbered("TransFreeStyle", i), KXFxBinding::Finished);
    }
    for (const char* name : {"TransFreeStyleOut", "ScaleFreeStyleOut", "AlphaFreeStyleOut"}) {
        FindFx(name, KXFxBinding::Finished);
    }
}

// Which score controls exist depends on both the sub-mode and whether this is a replay. A live
// family game has side totals and win effects but does not look up myscore, so Control gives null
// for it there; its replay looks up myscore and hides it, and skips the win effects.
void CStateGamePlay_KX::BuildScores() {
    if (IsReplay()) {
        // The replay rolls the own score in every sub-mode (the family's screen may have none);
        // the family's side totals wait for their scores, the pets' scores show from the start.
        Rolling(Find("myscore", m_room.subMode != 9));
        if (m_room.subMode == 9) {
            for (int32_t n = 1; n <= 3; ++n) {
                Show(Find(KxNumbered("PKscore1_team", n)), false);
                Show(Find(KxNumbered("PKscore2_team", n)), false);
            }
            Show(Find("myscore"), false);
        } else if (KXPetMode(m_room.subMode)) {
            CCtlEventSink* const pet = Find("mypetscore");
            Rolling(pet);
            Show(pet, true);
            Show(Find("petmark"), true);
        }
        return;
    }
    if (m_room.subMode == 9) {
        for (int32_t n = 1; n <= 3; ++n) {
            Show(Find(KxNumbered("PKscore1_team", n)), false);
            Show(Find(KxNumbered("PKscore2_team", n)), false);
        }
        FindFx("TransFamillywin1");
        FindFx("TransFamillywin2");
        return;
    }
    // The live sub-modes other than the family's share this path, and the pet ones add the pet's
    // score.
    Rolling(Find("myscore"));
    if (KXPetMode(m_room.subMode)) {
        Rolling(Find("mypetscore"));
    }
}

// Works in four passes: an empty panel for each of the six seats, the labels and numbers made by
// hand inside it, a window from the event's XML file in the same panel, and last the lookup of
// names. The caller has checked the UI and the event value; 1 selects the hongbao pictures and
// anything else the lover set.
void CStateGamePlay_KX::BuildGiftPanels() {
    const bool red = m_room.eventMode == 1;
    for (int32_t s = 0; s < 6; ++s) {
        Ctl2D::CCtlStatic* const root  = UI()->GetSubLayer(s);
        auto                     panel = std::make_unique<Ctl2D::CCtlStatic>();
        const DevRect            rect{-50, 100, 50, 200};
        // On failure the unique_ptr frees the panel and the seat is skipped. Ownership is released
        // only after Create has succeeded and the root has become the parent; releasing earlier
        // would leak a panel that could not be made.
        if (root == nullptr || !panel->Create("HongBao\\empty.an", &rect, root, -1)) {
            MRV_LOG_WARNING("the gift panel of seat %d could not be made", s);
            continue;
        }
        panel->Show(false);
        m_giftPanels[s] = panel.release();  // the overlay root owns it
    }
    // Gives null when the parent is null or Create fails, so a seat without a panel runs through
    // the same code below and merely gets empty slots. What it makes starts hidden.
    const auto label = [](Ctl2D::CCtlWindow* parent, const char* picture, const DevRect& rect,
                          int32_t id) -> Ctl2D::CCtlLabel* {
        auto made = std::make_unique<Ctl2D::CCtlLabel>();
        if (parent == nullptr || !made->Create(picture, &rect, parent, id)) {
            return nullptr;
        }
        made->Show(false);
        return made.release();  // the panel owns it
    };
    const auto number = [](Ctl2D::CCtlWindow* parent, const char* digits, const DevRect& rect,
                           uint32_t count) -> Ctl2D::CCtlNumLabel* {
        auto made = std::make_unique<Ctl2D::CCtlNumLabel>();
        if (parent == nullptr || !made->Create(&rect, 3, digits, count, parent)) {
            return nullptr;
        }
        made->Show(false);
        return made.release();  // the panel owns it
    };
    for (int32_t s = 0; s < 6; ++s) {
        Ctl2D::CCtlStatic* const panel = m_giftPanels[s];
        auto&                    totals = m_giftTotals[s];
        auto&                    grid   = m_giftGrid[s];
        // Each value is the lower edge of a rectangle 100 high: 190 spans 90 to 190, and -85 spans
        // -185 to -85. The two negative ones also sit 5 further right. No pointer is kept here, as
        // the panel owns them.
        for (const int32_t b : {190, 240, 290, 340, 390, -85, -35}) {
            const DevRect rect =
                b > 0 ? DevRect{-70, b - 100, 30, b} : DevRect{-65, b - 100, 35, b};
            if (Ctl2D::CCtlLabel* const fly = label(panel, "HongBao\\hongbaoeft.an", rect, 1)) {
                KxAdditive(fly);
                fly->m_stretch = 1;
            }
        }
        KxAdditive(label(panel, "HongBao\\hongbaoupeft.an", DevRect{-115, -256, 131, 0}, 1));
        // Row 0 lies 50 above the other row position. Index 0 stands for the dahongbao or qiaokeli
        // gift and index 1 for xiaohongbao or xianhua, in the totals and in the grid alike, so
        // picture, count and icon must keep the same order.
        for (size_t row = 0; row < totals.size(); ++row) {
            const int32_t y0 = row == 0 ? -128 : -78;
            const DevRect pic =
                red ? DevRect{-40, y0 - 12, 110, y0 + 238} : DevRect{-70, y0 - 17, 80, y0 + 228};
            totals[row].picture[0] = label(
                panel, red ? "HongBao\\otherdahongbao.an" : "HongBao\\otherqiaokeli.an", pic, 1);
            totals[row].picture[1] = label(
                panel, red ? "HongBao\\otherxiaohongbao.an" : "HongBao\\otherxianhua.an", pic, 1);
            totals[row].count[0] =
                number(panel, red ? "HongBao\\otherdahongbaonum.an" : "HongBao\\qiaokelinum.an",
                       DevRect{20, y0, 170, y0 + 258}, 1);
            totals[row].count[1] =
                number(panel, red ? "HongBao\\otherxiaohongbaonum.an" : "HongBao\\xianhuanum.an",
                       red ? DevRect{10, y0, 170, y0 + 258} : DevRect{20, y0, 170, y0 + 258}, 1);
        }
        for (size_t row = 0; row < grid.size(); ++row) {
            // The rows climb from the bottom in steps of 51: row 0 is at 369, row 1 at 318 and row
            // 2 at 267.
            const int32_t y = 369 - 51 * static_cast<int32_t>(row);
            if (Ctl2D::CCtlLabel* const giver =
                    label(panel, "HongBao\\empty.an", DevRect{-15, y - 35, 85, y}, 1)) {
                giver->SetSingleLine(false);
                giver->SetFontWeight(700);
                giver->SetTextColour(kKxGiverColour);
                grid[row].giver = giver;
            }
            grid[row].count[0] =
                number(panel, red ? "HongBao\\mydahongbaonum.an" : "HongBao\\qiaokelinum.an",
                       DevRect{52, y - 12, 135, y + 30}, 2);
            grid[row].count[1] =
                number(panel, red ? "HongBao\\myxiaohongbaonum.an" : "HongBao\\xianhuanum.an",
                       DevRect{52, y - 12, 135, y + 30}, 2);
            const DevRect icon =
                red ? DevRect{-60, y - 55, 100, y + 165} : DevRect{-85, y - 50, 120, y + 155};
            grid[row].icon[0] =
                label(panel, red ? "HongBao\\dahongbaoopen.an" : "HongBao\\myqiaokeli.an", icon, 1);
            grid[row].icon[1] = label(
                panel, red ? "HongBao\\xiaohongbaoopen.an" : "HongBao\\myxianhua.an", icon, 1);
        }
    }
    // Loaded before the lookups below, so that names from these files can be found. Seat 2 takes
    // WinHonbbao2.xml or WinLover2.xml, depending on the event.
    for (int32_t s = 0; s < 6; ++s) {
        if (m_giftPanels[s] != nullptr) {
            const std::string path = std::string(red ? "GamePlay_KX\\HongBao\\WinHonbbao"
                                                     : "GamePlay_KX\\HongBao\\WinLover") +
                                     std::to_string(s) + ".xml";
            UI()->CreateWindowFromXml(m_giftPanels[s], path.c_str());
        }
    }
    for (int32_t s = 0; s < 6; ++s) {
        // The seat number stands before a fixed final 1, so seat 2 asks for XiaohongbaoStart21.
        // The same names are used for both events.
        FindFx("XiaohongbaoStart" + std::to_string(s) + "1", KXFxBinding::Finished);
        FindFx("DahongbaoStart" + std::to_string(s) + "1", KXFxBinding::Finished);
        for (const char* name :
             {"WinDaHongbaoup", "WinXiaoHongbaoup", "dahongbaonum", "xiaohongbaonum", "WinWuya"}) {
            Show(Find(KxNumbered(name, s)), false);
        }
        FindFx(KxNumbered("WuyaStart", s), KXFxBinding::Finished);
    }
}

void CStateGamePlay_KX::BuildSeatWindows() {
    // Sixteen overlay roots get a hidden window, but only the first six are given a layout, a name
    // label and an arrow; the other ten stay empty frames.
    for (int32_t k = 0; k < 16; ++k) {
        Ctl2D::CCtlStatic* const root   = UI()->GetSubLayer(k);
        auto                     window = std::make_unique<Ctl2D::CCtlStatic>();
        const DevRect            rect{-50, -50, 50, 0};
        if (root == nullptr || !window->Create("empty.an", &rect, root, -1)) {
            MRV_LOG_WARNING("the seat window %d could not be made", k);
            continue;
        }
        window->Show(false);
        m_seatWindows[k] = window.release();  // the overlay root owns it
    }
    const KXModeFiles files = KXFilesOf(m_room.subMode);
    for (int32_t s = 0; s < 6; ++s) {
        if (m_seatWindows[s] != nullptr) {
            // The sub-mode's path pattern is filled with the seat number: seat 3 of the Normal
            // rules loads WinPlayer3.xml from the KX_Normal folder.
            UI()->CreateWindowFromXml(m_seatWindows[s], KXSeatLayout(files, s).c_str());
        }
    }
    for (int32_t s = 0; s < 6; ++s) {
        auto          label = std::make_unique<Ctl2D::CCtlLabel>();
        const DevRect rect{-50, -50, 50, 0};
        label->SetFontHeight(14);
        label->SetFontWeight(700);
        if (m_seatWindows[s] == nullptr ||
            !label->Create("empty.an", &rect, m_seatWindows[s], -1)) {
            continue;
        }
        label->SetText("");
        label->SetTextColour(0xFFFFFFFF);
        Shadow(label.get(), 3, kKxNameShadow);
        // This label is reached through the array, as it is made by hand and not looked up by a
        // name. A seat whose window could not be made keeps no label from this loop, so an entry
        // may be null.
        m_seatNameLabels[s] = label.release();
    }
    // The arrows' folder stays current until the whole screen is built.
    m_savedFolder = GetPicFolder();
    SetPicFolder("Arrow\\");
    for (int32_t s = 0; s < 6; ++s) {
        auto          arrow = std::make_unique<Ctl2D::CCtlLabel>();
        const DevRect rect{-10, -65, 10, -45};
        if (m_seatWindows[s] == nullptr ||
            !arrow->Create("arrow.an", &rect, m_seatWindows[s], -1)) {
            continue;
        }
        arrow->Show(false);
        arrow->m_stretch = 1;
        m_seatArrows[s]  = arrow.release();
    }
}

// The six seats repeat the own grade pictures in a simpler form: each grade has one star window,
// and the number at the end of a name is the seat, not a star. Seat 4 asks for WinEftCoolStar4 and
// ScaleCoolIn4.
void CStateGamePlay_KX::BuildSeatEchoes() {
    for (int32_t s = 0; s < 6; ++s) {
        const auto named = [s](const char* name) { return std::string(name) + std::to_string(s); };
        Find(named("WinPlayer"));
        for (const char* name :
             {"WinEftPerfect", "WinEftPerfectStar", "WinEftGreat", "WinEftGreatStar", "WinEftCool",
              "WinEftCoolStar", "WinEftBad", "WinEftBadStar", "WinEftMiss", "WinEftMissStar"}) {
            Show(Find(named(name)), false);
        }
        for (const char* name : {"ScalePerfectIn", "ScalePerfectOut", "AlphaPerfectOut",
                                 "AlphaPerfectStarIn", "AlphaPerfectStarOut"}) {
            FindFx(named(name), KXFxBinding::Finished);
        }
        Show(Find(named("WinCombo")), false);
        for (const char* name : {"NumCombo1", "NumCombo2", "NumCombo3"}) {
            KxZeroAndHide(Find(named(name)));
        }
        for (const char* grade : {"Great", "Cool", "Bad", "Miss"}) {
            for (const std::string& name : KxGradeEffects(grade)) {
                FindFx(named(name.c_str()), KXFxBinding::Finished);
            }
        }
    }
}

// Looks up the gauge's parts and sets its starting look: the main window and the first level
// picture are visible, while the letters, lightning and large bonus wait hidden. Three effects,
// AlphaCrazyMoveMain, TransLargeMove and ScaleSmall1, report their start as well as their end; the
// other effects here report the end only.
void CStateGamePlay_KX::BuildCrazyGauge() {
    Show(Find("WinEftCrazyMove"), true);
    FindFx("AlphaCrazyMoveMain", KXFxBinding::FinishedAndStarted);
    for (const char* name : {"WinCrazyIn", "WinMoveIn"}) {
        Show(Find(name), false);
    }
    for (const char* name : {"ScaleCrazyIn", "ScaleMoveIn", "AlphaCrazyIn1", "TransCrazyIn",
                             "TransMoveIn", "AlphaMoveIn1"}) {
        FindFx(name, KXFxBinding::Finished);
    }
    for (int32_t i = 0; i < 10; ++i) {
        FindFx(KxNumbered("TransCrazyMove", i), KXFxBinding::Finished);
    }
    for (const char* name : {"move", "crazy", "move1", "crazy1", "WinCrazyMoveMain",
                             "gauge_font_c2", "gauge_font_r2", "gauge_font_a2", "gauge_font_z2",
                             "gauge_font_y2", "gauge_font_crazy", "gauge_font_crazy_3"}) {
        Show(Find(name), false);
    }
    Find("gauge_font_level");
    for (int32_t i = 0; i < 3; ++i) {
        Show(Find(KxNumbered("gauge_font_level_", i)), false);
    }
    // Works only after the loop above, because ShowNamed reads the map that Find fills.
    ShowNamed("gauge_font_level_0", true);
    for (int32_t i = 0; i < 2; ++i) {
        Show(Find(KxNumbered("gauge_lightning_b", i)), false);
        Show(Find(KxNumbered("gauge_lightning_y", i)), false);
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Find("gaugeline_y"))) {
        bar->SetFillMode(3);
        bar->SetText(" ");
    }
    Rolling(Find("bonus_small"));
    Show(Find("bonus_large"), false);
    Show(Find("bouns_large_add"), false);
    FindFx("TransLargeMove", KXFxBinding::FinishedAndStarted);
    Show(Find("gauge_bar_light"), false);
    FindFx("ScaleSmall1", KXFxBinding::FinishedAndStarted);
    for (const char* name : {"ScaleSmall2", "TransSmall1", "ScaleSmall3", "ScaleSmall4",
                             "TransSmall2", "ScaleSmall5", "ScaleSmall6"}) {
        FindFx(name, KXFxBinding::Finished);
    }
}

// The current pack decides where data comes from, so each model is made under its avatar pack and
// its motion set under the matching motion pack; swapping these steps would look in the wrong
// pack.
void CStateGamePlay_KX::BuildPetShow() {
    // The local player's pet, then its baby (the baby wins when it has both), built into the
    // show; the show stays hidden until a reaction asks for it.
    auto* const        view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find("PetShow"));
    CPlayerInfo* const local = LocalPlayerRecord();
    if (view != nullptr && local != nullptr) {
        if (CAvatarInfo* const pet = local->GetCarriedPet()) {
            SetCurrentPack("Datas\\PetAvatar.bin");
            view->SetViewMode(5);
            view->SetModelKeepMode(CreatePetModel(*pet, false, 1));
            const PetViewPlacement place = PetPlacement(pet->kind, pet->stage);
            view->SetModelOffset(place.modelOffset.x, place.modelOffset.y, place.modelOffset.z);
            view->rootScale = place.companionScale;
            if (view->mainModel != nullptr) {
                view->mainModel->SetScale(place.nodeScale, place.nodeScale, place.nodeScale);
            }
            SetCurrentPack("Datas\\petmotion.bin");
            // A pet with a non-zero stage takes motion 22 and passes its stage along, while stage
            // 0 uses the plain call with motion 6.
            if (pet->stage != 0) {
                view->SetPetMotionEx(22, pet->kind, 1, 1, pet->stage);
            } else {
                view->SetPetMotion(6, pet->kind, 1, 1);
            }
        }
        if (CAvatarLook* const baby = local->GetBaby()) {
            SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
            view->SetViewMode(5);
            view->SetModelKeepMode(CreateBabyModel(*baby));
            // Clears the offset that the pet's placement may have set just before, since the same
            // view is used again for the baby.
            view->SetModelOffset(0, 0, 0);
            view->rootScale = 2.0f;
            if (view->mainModel != nullptr) {
                view->mainModel->SetScale(2.5f, 2.5f, 2.5f);
            }
            SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
            view->SetBabyMotion(1, baby->kind, 1, 1);
        }
    }
    Show(view, false);
}
