// The play screen's build: one layout chosen by the kind of play, every control and effect the
// play needs looked up once by name and given its starting state, the hand-made seat panels and
// name tags, and the delegates. Runs on the state loading thread: nothing here touches GL. The
// one rule: a control the layout lacks is logged and stays null, and nothing below assumes it.

#include "state/gameplay/StateGameplay_Screen.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using Ctl2D::CCtlEventSink;

namespace {

constexpr uint32_t kDegreeTextColour = 0xFFEDCDE9;
constexpr uint32_t kBlackShadow      = 0xFF000000;
constexpr uint32_t kRankOwnColour    = 0xFFFEFF96;
constexpr uint32_t kRankOtherColour  = 0xFFFFAE11;
constexpr uint32_t kRankShadow       = 0xFFA61B00;
// The life from which Step shows the full mark of the key-music bar: at 1000 or more NUVOFullHp is
// shown, at 999 it is hidden again.
constexpr int32_t  kFullKeyMusicLife = 1000;
constexpr uint32_t kChatShadow       = 0xFF373737;
constexpr uint32_t kNameShadow       = 0xFF2B2B2B;
// The position the life bars get during the build, so they stand full until Step feeds them the
// local dancer's own life.
constexpr int32_t  kFullLife         = 1000;
constexpr int32_t  kSoundLevelRise   = 79;

}  // namespace

// --- choices --------------------------------------------------------------------------------

const char* PlayScreenLayout(const PlayScreenSetup& s) {
    // The first test that holds decides the layout, so the order of the tests is the rule itself.
    // A stage match wins over each test below it, and a sub kind wins over the key mode and the
    // game kind: sub kind 4 with key mode 4 gives the new-lean layout, not the drum one.
    if (s.match == 2) {
        return "GamePlay\\PlayMatchStage\\MrvGamePlayMatchStage.xml";
    }
    // Match 1 has a layout of its own only for ordinary play. With game kind 5 or show time 1 it
    // falls through and is laid out like the same play outside a match: match 1, game kind 5, sub
    // kind 0 and key mode 0 end at GamePlayItem.xml.
    if (s.match == 1 && s.gameKind != 5 && s.showTime != 1) {
        return "gameplay\\PlayNormal\\GamePlayNormalMatch.xml";
    }
    if (s.subKind == 1 || s.subKind == 3) {
        return "gameplay\\PlayAngle\\GamePlayAngle.xml";
    }
    if (s.subKind == 4) {
        return "gameplay\\PlayNewLean\\GamePlayNewLean.xml";
    }
    if (s.subKind == 2) {
        return "gameplay\\PlayMonsterHunter\\GamePlayMosterHunter.xml";
    }
    // The key mode is asked before the game kind, so game kind 5 in key mode 4 gets the drum
    // layout. Key mode 2 returns the normal layout here whatever the game kind is; modes without a
    // case, such as 0, go on to the tests below.
    switch (s.keyMode) {
        case 3:
            return "gameplay\\PlayMoveUp\\GamePlayMoveUp.xml";
        case 4:
            return "gameplay\\PlayDrum\\GamePlayDrum.xml";
        case 5:
            return "gameplay\\PlaySixKey\\GamePlaySixKey.xml";
        case 6:
            return "gameplay\\PlayNuvo\\GamePlayNuvo.xml";
        case 2:
            return "gameplay\\PlayNormal\\GamePlayNormal.xml";
        default:
            break;
    }
    if (s.gameKind == 5) {
        return "gameplay\\PlayItem\\GamePlayItem.xml";
    }
    if (s.showTime == 1) {
        return "gameplay\\PlayShowTime\\GamePlayShowTime.xml";
    }
    switch (s.gameKind) {
        case 8:
            return "gameplay\\PlayBubble\\GamePlayBubble.xml";
        case 6:
            return "gameplay\\PlayPet\\GamePlayPet.xml";
        case 1:
            return "gameplay\\PlayPK\\GamePlayPK.xml";
        case 7:
            // Kind 7 with the family-battle flag set breaks out of the switch and is caught by the
            // flag's own test below. The same flag on kinds 8, 6 or 1 does not get that far,
            // because those cases have already returned.
            if (s.familyBattle == 0) {
                return "gameplay\\PlayFamily\\GamePlayFamily.xml";
            }
            break;
        default:
            break;
    }
    if (s.familyBattle != 0) {
        return "gameplay\\PlayFamilyBattle\\GamePlayFamilyBattle.xml";
    }
    if (s.gameKind == 2) {
        return "gameplay\\PlayLove\\GamePlayLove.xml";
    }
    return "gameplay\\PlayNormal\\GamePlayNormal.xml";
}

// Packs four judgements into a byte, two bits each, the earliest in the lowest bits. The log {3,
// 2, 1, 0, 3} needs (5 + 3) / 4 = 2 bytes: 3 + (2 << 2) + (1 << 4) + 0 = 0x1B, then 0x03. Unused
// bits of the last byte stay 0, which equals a logged MISS, so a reader also needs the judgement
// count. An empty log gives an empty result.
std::vector<uint8_t> PackJudgementLog(const std::vector<uint8_t>& log) {
    std::vector<uint8_t> out((log.size() + 3) / 4, 0);
    for (size_t i = 0; i < log.size(); ++i) {
        out[i / 4] |= static_cast<uint8_t>((log[i] & 0x3) << (2 * (i % 4)));
    }
    return out;
}

// --- helpers shared by the screen's files -----------------------------------------------------

namespace playscreen {

void Disable(CCtlEventSink* control) {
    if (control != nullptr) {
        control->Enable(false);
    }
}

// The shift is relative, so two calls add up; the build relies on this when several steps shift
// one control. The cast gives null both for a missing control and for one that is no sprite, and
// either is passed over without a word. The other casting helpers here work the same way.
void Move(CCtlEventSink* control, float dx, float dy) {
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
        sprite->m_x += dx;
        sprite->m_y += dy;
    }
}

// Sets an absolute position, unlike Move, so it can be repeated freely; PlaceNameTag uses it for a
// tag that follows its dancer.
void Place(CCtlEventSink* control, float x, float y) {
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
        sprite->m_x = x;
        sprite->m_y = y;
    }
}

void SetX(CCtlEventSink* control, float x) {
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
        sprite->m_x = x;
    }
}

void Rolling(CCtlEventSink* control) {
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        number->SetAnimating(true);
    }
}

void RollTo(CCtlEventSink* control, int32_t value) {
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        number->RollTo(value);
    }
}

void Gauge(CCtlEventSink* control, int32_t pos) {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(control)) {
        bar->SetPos(pos);
    }
}

void GaugeLook(CCtlEventSink* control, int32_t fillMode) {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(control)) {
        bar->SetFillMode(fillMode);
        bar->SetText(" ");
    }
}

void TextColour(CCtlEventSink* control, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetTextColour(colour);
    }
}

void Shadow(CCtlEventSink* control, int32_t mode, uint32_t colour) {
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
        sprite->m_textStyle     = mode;
        sprite->m_outlineColour = colour;
    }
}

// The three effect classes have no common restart call, so each is tried in turn and started in
// its own way. Null and an effect of another class match no branch and are left alone.
void Restart(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const move = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        move->Restart();
    } else if (auto* const turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(effect)) {
        turn->Start();
    }
}

void Reset(Ctl2D::ICtlEffect* effect) {
    if (effect != nullptr) {
        effect->Stop();
    }
}

}  // namespace playscreen

using namespace playscreen;

// --- construction -------------------------------------------------------------------------------

CPlayScreen::CPlayScreen(CPlaySession& session, PlayScreenSetup setup, PlayScreenLinks links)
    : m_session(session), m_setup(std::move(setup)), m_links(std::move(links)) {}

// The bound listeners go with their controls; those still standing are unbound here, so a
// screen that dies before its layer leaves no listener behind.
CPlayScreen::~CPlayScreen() {
    // The frame pictures are released before the test for the UI manager, so they go even when
    // there is no UI left to unbind from.
    ReleaseFramePictures();
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    for (const auto& [name, control] : m_controls) {
        // The stored pointer may belong to a control that has already been destroyed, so it is
        // only compared, not followed, until the UI still gives the same pointer for the name.
        // Without this test the Remove calls below could touch freed memory. Null entries are
        // names the layout lacked.
        if (control == nullptr || CDialogBase::UI()->FindControl(name) != control) {
            continue;
        }
        // The map does not record which control took which listener, so both key delegates are
        // removed from each control still standing. The delegates must name the same object and
        // methods as those added in the build, or they would not match.
        control->m_onKeyDown.Remove(NewDelegate(this, &CPlayScreen::KeyDown));
        control->m_onKeyUp.Remove(NewDelegate(this, &CPlayScreen::KeyUp));
        if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(control)) {
            list->m_onRowClick.Remove(NewDelegate(this, &CPlayScreen::PickRow));
        }
    }
    for (const auto& [name, effect] : m_effects) {
        // The same check as for the controls: an effect the UI no longer knows under this name
        // must not be followed.
        if (effect == nullptr || CDialogBase::UI()->FindEffect(name) != effect) {
            continue;
        }
        if (auto* const fx = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
            fx->m_onEnd.Remove(NewDelegate(this, &CPlayScreen::EffectEnd));
        }
    }
}

// Reads only what an earlier Find has stored and does not ask the UI. A name that was not looked
// up gives null just like one the layout lacks, so whatever the hooks, Step or the placing steps
// reach through here must first be looked up during the build.
CCtlEventSink* CPlayScreen::Control(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}

// The counterpart of Control for effects: only names that went through FindFx are known here.
Ctl2D::ICtlEffect* CPlayScreen::Effect(const std::string& name) const {
    const auto it = m_effects.find(name);
    return it != m_effects.end() ? it->second : nullptr;
}

// Looks a control up once and keeps the answer, null included. A missing control is therefore
// logged once at most, and only the first lookup of a name decides whether it is: after a first
// call with logMissing false, later calls return the stored null silently.
CCtlEventSink* CPlayScreen::Find(const std::string& name, bool logMissing) {
    if (const auto it = m_controls.find(name); it != m_controls.end()) {
        return it->second;
    }
    CCtlEventSink* const control =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
    if (control == nullptr && logMissing) {
        MRV_LOG_WARNING("the play screen %s has no control %s", m_layout.c_str(), name.c_str());
    }
    m_controls.emplace(name, control);
    return control;
}

// Gives null for a missing control and also for one of another class; only the missing one is
// logged, since the cast happens after Find.
template <class T>
T* CPlayScreen::FindAs(const std::string& name, bool logMissing) {
    return dynamic_cast<T*>(Find(name, logMissing));
}

// `finished`: the effect's end goes to OnEffectFinished.
Ctl2D::ICtlEffect* CPlayScreen::FindFx(const std::string& name, bool finished) {
    // A stored effect returns before `finished` is looked at. Repeated lookups thus cannot bind
    // the end listener twice, but the first lookup of a name must already pass true if the end is
    // wanted.
    if (const auto it = m_effects.find(name); it != m_effects.end()) {
        return it->second;
    }
    Ctl2D::ICtlEffect* const effect =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindEffect(name) : nullptr;
    if (effect == nullptr) {
        MRV_LOG_WARNING("the play screen %s has no effect %s", m_layout.c_str(), name.c_str());
    } else if (finished) {
        // Only a CCtlEffect has an end event to bind. An effect of another class is still stored
        // and returned, but its end is not reported.
        if (auto* const fx = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
            fx->m_onEnd.Add(NewDelegate(this, &CPlayScreen::EffectEnd));
        }
    }
    m_effects.emplace(name, effect);
    return effect;
}

// Gives the key handler the signature the control's delegate asks for and drops the sender, which
// OnKey does not need. The destructor removes the delegate by this same method.
void CPlayScreen::KeyDown(uint32_t key, uint32_t modifiers, CCtlEventSink*) {
    OnKey(key, modifiers);
}

void CPlayScreen::KeyUp(uint32_t key, uint32_t, CCtlEventSink*) {
    OnKeyUp(key);
}

void CPlayScreen::EffectEnd(Ctl2D::ICtlEffect* effect) {
    OnEffectFinished(effect);
}

// Whether this play has the ordinary own life gauge. BuildGauges, PlaceChatArea and Step all ask
// here, so the gauge is built, moved and fed under one condition. Of the round kinds only 1 is
// excluded: a kind 7 play has this gauge beside the bars of its two contestants.
bool CPlayScreen::OwnGauge() const {
    return m_setup.gameKind != 1 && m_setup.showTime != 1 && m_setup.keyMode != 6 &&
           m_setup.subKind != 2;
}

// --- the build
// ------------------------------------------------------------------------------------

void CPlayScreen::Load2DInterface() {
    SetCurrentPack("Datas\\UI.bin");
    // The layout is chosen first because LoadPictures takes its picture folder from the layout's
    // path.
    m_layout = PlayScreenLayout(m_setup);
    if (CDialogBase::UI() == nullptr) {
        MRV_LOG_WARNING("no UI manager: the play screen %s is not built", m_layout.c_str());
        return;
    }
    LoadPictures();
    LoadFramePictures();
    // No lookup may come before this call. Find and FindFx keep a null answer, so a name asked for
    // too early would count as missing for the rest of the screen's life.
    CDialogBase::UI()->LoadScreen(m_layout.c_str());
    const PlayScreenSetup& s      = m_setup;
    const bool             degree = s.subKind == 1 || s.subKind == 3;

    // Friend progress panels.
    if (CCtlEventSink* const start = Find("winFriendStart", false)) {
        start->Show(false);
        // The panel's fade is stopped along with hiding it, so that it does not run on unseen.
        Reset(FindFx("AlphaTranFriendStart"));
    }
    if (CCtlEventSink* const end = Find("winFriendEnd", false)) {
        end->Show(false);
        Reset(FindFx("AlphaTranFriendEnd"));
        if (auto* const percent = FindAs<Ctl2D::CCtlNumLabel>("FriendPercent")) {
            percent->SetHideZeros(true);
            percent->SetSignedNumber(0);
        }
    }
    // Must come before PlaceCompanionView, which moves the ring panel through Control and so needs
    // the lookup made in here.
    BuildRings();
    if (degree) {
        Show(Find("musicName_degree"), true);
        Show(Find("musicLvTime_degree"), true);
    } else if (s.subKind == 2) {
        Show(Find("musicName_Monster"), true);
        Show(Find("musicLvTime_Monster"), true);
    }
    BuildSongHeader();
    BuildChatAndSeats();
    BuildGauges();
    if (s.showTime == 1) {
        BuildShowTime();
    }
    if (s.match == 0) {
        PlaceCompanionView();
        SetupCompanionView();
    } else {
        // A match builds no companion into the view its layouts share with the dance play: an
        // empty view would stand where the item timer lies.
        Show(Find("PetShow", false), false);
    }
    // Kind 11 shares the item battle's build although the layout choice has no case for it; its
    // layout follows from the other settings.
    if (s.gameKind == 5 || s.gameKind == 11) {
        BuildItemBattle();
    }
    if (CCtlEventSink* const keys = Find("ShortCutWin")) {
        // This window is the one control that takes the keyboard for the screen: its key events
        // run through KeyDown and KeyUp to OnKey and OnKeyUp.
        keys->m_onKeyDown.Add(NewDelegate(this, &CPlayScreen::KeyDown));
        keys->m_onKeyUp.Add(NewDelegate(this, &CPlayScreen::KeyUp));
    }
    BuildModePieces();
    // Kind 0 passes this test too, so its first pair of effects is looked up, while LoadPictures
    // takes the festive picture folder only for kinds 1 to 3.
    if (s.festiveKind <= 3) {
        FindFx("TransHongbao1");
        FindFx("TransHongbao2");
        // The second pair is for kinds 2 and 3 only, and there either for a plain room without a
        // family battle or for a room of game kind 2.
        if (s.festiveKind >= 2 && ((s.plainRoom && s.familyBattle == 0) || s.roomGameKind == 2)) {
            FindFx("TransLove1");
            FindFx("TransLove2");
        }
    }
    // The rounds' logos and finale cards; a PK's start tiles wait hidden for a single-gender
    // start.
    if (s.gameKind == 1) {
        // BuildModePieces has already asked for both effects, so these calls return the stored
        // answers and log nothing again.
        FindFx("TransPunish1");
        FindFx("TransPunish2");
        for (int i = 1; i <= 4; ++i) {
            Show(Find("PKFlag" + std::to_string(i)), false);
        }
    } else if (s.gameKind == 7 && s.familyBattle == 0) {
        for (const char* effect : {"TransFamilly2", "TransFamillywin1", "TransFamillywin2"}) {
            FindFx(effect);
        }
    }
    BuildSeatPanels();
    BuildFestiveSeatControls();
    BuildNameTags();
    // The pack stays selected up to here because the seat panels, the name tags and their markers
    // still load pictures by name.
    ResetCurrentPack();
    // Runs after the other building steps because it works through Control and because its shifts
    // add to theirs. In key mode 4 the chat list goes 240 down in BuildModePieces and 320 up in
    // here, 80 up in all, when the chat area is moved and the room has no rounds.
    PlaceChatArea();
    if (degree) {
        Show(Find("myscore_degree"), true);
        Show(Find("winAngelDA"), false);
        for (int i = 0; i <= 2; ++i) {
            Show(Find("DAtest" + std::to_string(i)), false);
            Show(Find("DApass" + std::to_string(i)), false);
        }
        for (int i = 1; i <= 15; ++i) {
            Show(Find("DAContent" + std::to_string(i)), false);
        }
    }
    CCtlEventSink* const freeItem = Find("freeItem", false);
    // Outside kind 11 an existing free-item control is hidden and nothing more happens. The other
    // branch is reached by kind 11, and also by any kind whose layout has no such control; it
    // prepares the added score instead, if there is one.
    if (freeItem != nullptr && s.gameKind != 11) {
        freeItem->Show(false);
    } else if (CCtlEventSink* const perScore = Find("AddPerScore", false)) {
        Rolling(perScore);
        perScore->Show(false);
        if (s.notePadPos == 1) {
            SetX(perScore, -42);
        }
    }
}

// The picture sets of the layout's folder, the festive seats and the name tags' marker; a set
// already loaded is found loaded. A missing set leaves its pictures blank, and says so.
void CPlayScreen::LoadPictures() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // The layout's folder is everything up to and including the last backslash:
    // gameplay\PlayDrum\GamePlayDrum.xml gives gameplay\PlayDrum\. The Arrow folder is needed in
    // each play, for the own markers BuildNameTags makes.
    std::vector<std::string> folders{m_layout.substr(0, m_layout.find_last_of('\\') + 1),
                                     "Arrow\\"};
    if (m_setup.festiveKind >= 1 && m_setup.festiveKind <= 3) {
        folders.emplace_back("GamePlay\\HongBao\\");
    }
    for (const std::string& folder : folders) {
        // The try stands inside the loop so that one folder that fails does not keep the following
        // ones from loading.
        try {
            g_pUIPicMgr->LoadPics(folder);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the play screen's pictures %s: %s", folder.c_str(), e.what());
        }
    }
    SetCurrentPack("Datas\\UI.bin");  // a failed load leaves no pack behind
}

// Ring values to their pictures; a slot whose value is no single ring has no picture.
void CPlayScreen::BuildRings() {
    CCtlEventSink* const panel = Find("NVM_RING", false);
    if (panel == nullptr) {
        return;
    }
    panel->Show(false);
    static constexpr std::array<std::pair<uint32_t, const char*>, 6> kRings{{
        {1, "nvm_ring_1"},
        {16, "nvm_ring_2"},
        {256, "nvm_ring_3"},
        {0x10000, "nvm_ring_4"},
        {0x100000, "nvm_ring_5"},
        {0x1000000, "nvm_ring_6"},
    }};
    // Rings are for key mode 6 and plain rooms. Elsewhere the panel, hidden above, stays hidden
    // and the ring slots are not filled.
    if (m_setup.keyMode != 6 && !m_setup.plainRoom) {
        return;
    }
    panel->Show(true);
    for (const auto& [value, name] : kRings) {
        // All six are looked up and hidden first, whatever is worn: the slots below find their
        // picture through Control, and only the worn ones are shown again.
        CCtlEventSink* const ring = Find(name);
        Show(ring, false);
        if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(ring)) {
            sprite->m_stretch = 1;
        }
    }
    for (size_t slot = 0; slot < 2; ++slot) {
        const uint32_t value = m_setup.rings[slot];
        const auto     it    = std::find_if(kRings.begin(), kRings.end(),
                                            [value](const auto& r) { return r.first == value; });
        m_ringSlots[slot]    = it != kRings.end() ? Control(it->second) : nullptr;
        // Slot 0 takes the three rings of the lower 16 bits, slot 1 the three of the upper. The
        // values {16, 0x100000} show nvm_ring_2 and nvm_ring_5. A 0x10000 in slot 0 does match a
        // ring but has no lower bits, so it is not shown; a 17 has lower bits but matches no ring,
        // so it is logged and the slot stays empty.
        const uint32_t half  = slot == 0 ? 0x0000FFFFu : 0xFFFF0000u;
        if ((value & half) != 0) {
            if (m_ringSlots[slot] == nullptr) {
                MRV_LOG_WARNING("ring value %#x is no ring; its slot stays empty", value);
            }
            Show(m_ringSlots[slot], true);
        }
    }
    // With nothing worn in either slot the panel is taken away again, so that no empty frame is
    // left.
    if (m_setup.rings[0] == 0 && m_setup.rings[1] == 0) {
        panel->Show(false);
    }
}

void CPlayScreen::BuildSongHeader() {
    FindFx("Start1");
    FindFx("Start2");
    // Kept apart from the setup, as the level the header shows.
    m_songLevel = m_setup.songLevel;
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        Shadow(Find(label), 2, kBlackShadow);
    }
    if (auto* const name = FindAs<Ctl2D::CCtlLabel>("s_musicname")) {
        // The three header labels are filled while hidden, so their texts are ready when they are
        // shown.
        name->Show(false);
        name->SetText(m_setup.songName);
    }
    if (auto* const level = FindAs<Ctl2D::CCtlLabel>("s_musiclevel")) {
        level->Show(false);
        level->SetNumber(m_songLevel);
    }
    if (auto* const bpm = FindAs<Ctl2D::CCtlLabel>("s_musicbpm")) {
        bpm->Show(false);
        bpm->SetNumber(static_cast<int32_t>(m_setup.songBpm));
    }
}

void CPlayScreen::BuildChatAndSeats() {
    const PlayScreenSetup& s = m_setup;
    // Looked up for the sake of the stored answer alone: PlaceChatArea moves these through Control
    // and would otherwise find nothing. The bare Find calls further down serve the same purpose.
    for (const char* name : {"expression1", "chatmode", "friendchatmode", "Familychatmode"}) {
        Find(name);
    }
    Show(Find("AudiLabel"), s.spectator);
    Show(Find("win2"), false);
    CCtlEventSink* const normal = Find("normalgame");
    CCtlEventSink* const pk     = Find("PKgame");
    // One of two panels remains. The round kinds keep the PK panel, which a spectator loses as
    // well; the other kinds with dancers keep the normal one. For the kinds without dancers
    // neither is touched.
    if (PlayRoundKind(s.gameKind)) {
        Show(normal, false);
        if (s.spectator) {
            Show(pk, false);  // a spectator has no contestant's panel either
        }
    } else if (!PlayKindWithoutDancers(s.gameKind)) {
        Show(pk, false);
    }
    for (int seat = 0; seat < 6; ++seat) {
        // DrawRankPanel reaches these three controls of each of the six rows by the same names,
        // through Control, so the names must agree in both places.
        Find("nick" + std::to_string(seat));
        Find("score" + std::to_string(seat));
        Find("hp" + std::to_string(seat) + "_progress");
    }
    Find("Playersandlookers");
    for (size_t i = 0; i < m_lookers.size(); ++i) {
        m_lookers[i] = FindAs<Ctl2D::CCtlLabel>("looker" + std::to_string(i));
        Shadow(m_lookers[i], 1, kBlackShadow);
    }
    m_lookerTitle = Find("lookerTitle");
    // Must follow the lookups of the labels and the title, since it writes to both at once.
    ShowSpectators(s.spectators);

    Find("MusicAttr");
    CCtlEventSink* const musicName = Find("musicname");
    CCtlEventSink* const musicLev  = Find("musiclev");
    if (s.subKind == 1 || s.subKind == 3) {
        TextColour(musicName, kDegreeTextColour);
        TextColour(musicLev, kDegreeTextColour);
    }
    // The song panel: until the music plays its time shows only the length.
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(musicName)) {
        name->SetText(s.songName);
    }
    if (auto* const level = dynamic_cast<Ctl2D::CCtlLabel*>(musicLev)) {
        level->SetNumber(s.songLevel);
    }
    if (auto* const time = FindAs<Ctl2D::CCtlLabel>("musictime", false)) {
        // Minutes and two-digit seconds: 125 seconds read "-- : --    2 : 05". ShowSongLength
        // later puts the length in front.
        time->SetTextFormat("-- : --    %d : %02d", s.songSeconds / 60, s.songSeconds % 60);
    }
    Find("winchat2");
    Find("ChatSendButton");
    Find("ChatEdit");
    // A mouse press on a row of the chat list or the friends' list addresses the chat line.
    if (auto* const list = FindAs<Ctl2D::CCtlTextList>("ChatList")) {
        list->SetExpressions(true);
        list->m_onRowClick.Add(NewDelegate(this, &CPlayScreen::PickRow));
        Shadow(list, 1, kChatShadow);
    }
    for (const char* name : {"FriendChatList", "FamilyChatList"}) {
        if (CCtlEventSink* const list = Find(name, false)) {
            list->Show(false);
            list->Enable(false);
            Shadow(list, 1, kChatShadow);
            if (auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(list)) {
                text->SetExpressions(true);
                // Only the friends' list takes the row click here; the family list has its texts
                // set up but picks no one to address.
                if (std::string_view(name) == "FriendChatList") {
                    text->m_onRowClick.Add(NewDelegate(this, &CPlayScreen::PickRow));
                }
            }
        }
    }
    Find("magic_progress");
}

void CPlayScreen::BuildGauges() {
    const PlayScreenSetup& s     = m_setup;
    const bool             own   = OwnGauge();
    const bool             plain = s.subKind != 1 && s.subKind != 2 && s.subKind != 3;
    if (PlayRoundKind(s.gameKind)) {
        Find("CurPlayer1Name");
        Find("CurPlayer2Name");
        GaugeLook(Find("lefthp_progress"), Ctl2D::CCtlProgressBar::FILL_LEFT);
        GaugeLook(Find("righthp_progress"), Ctl2D::CCtlProgressBar::FILL_RIGHT_END);
    }
    // The bar is looked up in each kind of play, but its absence is logged only where it is
    // needed: with the own gauge, or in key mode 3, which uses it for its level.
    CCtlEventSink* const life = Find("myhp_progress", own || s.keyMode == 3);
    if (own) {
        GaugeLook(life, Ctl2D::CCtlProgressBar::FILL_RIGHT_END);
        Show(life, false);
    }
    if (s.subKind == 4) {
        Show(Find("Key_shift"), false);
    }
    if (s.subKind == 2) {
        FindFx("TransHunter1");
        FindFx("TransHunter2");
        Show(Find("WinMonsterHp"), false);
        CCtlEventSink* const hunterLife = Find("MonsterMyhp_progress");
        GaugeLook(hunterLife, Ctl2D::CCtlProgressBar::FILL_RIGHT);
        Show(hunterLife, false);
        CCtlEventSink* const hunterEft = Find("MonsterMyhpEft_Progress");
        GaugeLook(hunterEft, Ctl2D::CCtlProgressBar::FILL_RIGHT_END);
        Gauge(hunterEft, kFullLife);
        Show(hunterEft, false);
        for (const char* name : {"monster_progress1", "monster_progress2"}) {
            CCtlEventSink* const bar = Find(name);
            GaugeLook(bar, Ctl2D::CCtlProgressBar::FILL_RIGHT);
            Show(bar, false);
            if (auto* const monster = dynamic_cast<Ctl2D::CCtlProgressBar*>(bar)) {
                // The range is the monster's own life, not the 1000 of the dancers' bars, and both
                // bars start full.
                monster->SetRange(0, s.monsterLife);
                monster->SetPos(s.monsterLife);
            }
        }
        Rolling(Find("myscore_Moster"));
        for (int i = 0; i < 6; ++i) {
            // Two effects for each of the six seats, Transwinplayer00 to 05 and 10 to 15. Their
            // ends are wanted, so this first lookup must pass true.
            FindFx("Transwinplayer0" + std::to_string(i), true);
            FindFx("Transwinplayer1" + std::to_string(i), true);
            Find("playeravt" + std::to_string(i));
            Show(Find("HunterHit" + std::to_string(i)), false);  // until the seat's first hit
        }
        CCtlEventSink* const window = Find("win_catchball");
        Find("catchball");
        CCtlEventSink* const amount = Find("catchball_amount");
        CCtlEventSink* const ctrl   = Find("Key_Ctrl");
        // A count of -1 means an unlimited stock and counts only with a ball kind above 0. With
        // none to throw, the window and its key hint are hidden.
        if (s.ballCount > 0 || (s.ballCount == -1 && s.ballKind > 0)) {
            std::vector<TexFrame> balls;
            if (g_pUIPicMgr != nullptr) {
                g_pUIPicMgr->GetAnim("GamePlay\\PlayMonsterHunter\\catchball.an", &balls);
            }
            // The picture's frames run opposite to the kinds: kind 2 takes frame 0, kind 1 frame
            // 1, kind 0 frame 2. Kinds outside 0 to 2 are clamped first, so 5 also takes frame 0.
            // The size test below covers an animation that did not load or is too short.
            const size_t frame = static_cast<size_t>(2 - std::clamp(s.ballKind, 0, 2));
            auto* const  ball  = dynamic_cast<Ctl2D::CCtlStatic*>(Control("catchball"));
            if (ball != nullptr && frame < balls.size()) {
                const TexFrame& f = balls[frame];
                const DevRect   source{f.left, f.top, f.right, f.bottom};
                ball->SetPicture(f.texture, &source, f.flag != 0);
            }
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(amount)) {
                // An unlimited stock shows the infinity sign, converted because the source text is
                // not in the encoding of the labels; a stock of 3 reads "x3".
                label->SetText(s.ballCount == -1 ? Gbk("∞") : "x" + std::to_string(s.ballCount));
            }
        } else {
            Show(ctrl, false);
            Show(window, false);
        }
        // For note direction 2 the life bar and its effect bar move down by the same distance, as
        // they lie over each other.
        if (s.noteDirection == 2) {
            Move(hunterLife, 0, 558);
            Move(hunterEft, 0, 558);
        }
        Gauge(hunterLife, kFullLife);
    }
    CCtlEventSink* const lifeEft = Find("HpEft_Progress", own);
    if (own) {
        GaugeLook(lifeEft, Ctl2D::CCtlProgressBar::FILL_RIGHT_END);
        Show(lifeEft, false);
        if (plain) {
            Show(Find("MyFullHp"), false);
            Show(Find("MyHpBack"), false);
        }
    }
    if (s.subKind == 1 || s.subKind == 3) {
        Show(Find("MyHpBack_degree"), false);
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(life)) {
            bar->SetBarAnimation("degreeHP.an");
        }
    }
    CCtlEventSink* const musicTime = Find("musictime");
    if (s.subKind == 1 || s.subKind == 3) {
        TextColour(musicTime, kDegreeTextColour);
    }
    if (s.keyMode == 3) {
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(life)) {
            // In key mode 3 this bar shows a level, not a life: its range is 0 to 3 and it starts
            // at 0, where the other kinds start it at 1000.
            bar->SetRange(0, 3);
            bar->SetPos(0);
        }
    } else if (own) {
        Gauge(life, kFullLife);
    }
    if (own && plain) {
        Gauge(lifeEft, kFullLife);
    }
    if (own && plain) {
        Rolling(Find("myscore"));
    }
    if (s.subKind == 1 || s.subKind == 3) {
        CCtlEventSink* const score = Find("myscore_degree");
        Rolling(score);
        Show(score, false);
    }
    if (own) {
        // A hunt ranks no one by place: its layout has no own-rank line.
        for (const char* name : {"MyCurRank", "PlayerCount"}) {
            Find(name, s.subKind != 2);
        }
        for (const char* name : {"WinMyHp", "WinRank"}) {
            Find(name);
        }
    }
    Find("winchat");
    Find("winmusicname");
    // Key mode 6 has no own gauge by OwnGauge, so it gets a life bar, a background, a full mark
    // and a score of its own, which Step and showOwnScore feed.
    if (s.keyMode == 6) {
        Find("NUVOgame");
        CCtlEventSink* const nuvo = Find("NUVOhp_progress");
        GaugeLook(nuvo, Ctl2D::CCtlProgressBar::FILL_UP);
        Show(nuvo, false);
        Show(Find("NUVOHpBack"), false);
        Show(Find("NUVOFullHp"), false);
        Rolling(Find("myNUVOscore"));
        FindFx("TransNUVOkey1");
        FindFx("TransNUVOkey2");
    }
}

void CPlayScreen::BuildShowTime() {
    // The pieces of both views, upright and tilted, are prepared here whatever the note direction
    // is. StepLevelBars then works with the upright ones and Step with the tilted ones.
    Show(Find("WinMyEnergy"), false);
    Show(Find("ShowTimeScore"), false);
    Show(Find("space"), false);
    for (int i = 1; i <= 3; ++i) {
        Show(Find("EnergyLevel" + std::to_string(i)), false);
        Show(Find("EnergyEft" + std::to_string(i)), false);
        Gauge(Find("EnergyProgress" + std::to_string(i)), 0);
    }
    Rolling(Find("EnergyScore"));
    Rolling(Find("EnergyBonus"));
    for (const char* name : {"TransShowTime1", "TransShowTime2", "Cirwin1", "Cirwin2"}) {
        FindFx(name);
    }
    Show(Find("WinMyEnergyLean"), false);
    // Shows the first energy picture until the song plays. The frames must have been loaded by
    // LoadFramePictures by now.
    ShowFrame(Find("Energylean"), m_leanFrames[0]);
    for (int i = 1; i <= 3; ++i) {
        Show(Find("X" + std::to_string(i)), false);
        Show(Find("EnergyLevel" + std::to_string(i) + "lean"), false);
    }
    // The dial is looked up without the end listener, unlike the effects after it: Step turns it
    // by hand with RotateTo while the song plays.
    FindFx("CirShowTimeLean");
    for (const char* name : {"TransShowTimeLean1", "TransShowTimeLean2", "CirShowTimeLean1",
                             "CirShowTimeLean2", "CirShowTimeLean3"}) {
        FindFx(name, true);
    }
    Restart(FindFx("AlphaShowTimeLean"));
    Show(Find("light"), false);
}

// The effects the intro and the logos start, and the pieces of the pet, move-up, drum, six-key
// and family kinds; they are only looked up here, and some hidden.
void CPlayScreen::BuildModePieces() {
    const PlayScreenSetup& s       = m_setup;
    const auto             effects = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            FindFx(name);
        }
    };
    if (s.gameKind == 1) {
        effects({"TransPunish1", "TransPunish2"});
        for (int i = 1; i <= 4; ++i) {
            Show(Find("PKFlag" + std::to_string(i)), false);
        }
    } else if (s.gameKind == 7 && s.familyBattle == 0) {
        effects({"TransFamillywin1", "TransFamillywin2", "TransFamilly1", "TransFamilly2"});
    }
    if (PlayRoundKind(s.gameKind)) {
        for (int t = 1; t <= 3; ++t) {
            // All three team labels of both sides start hidden; the teamScore hook shows the one
            // that fits the contestant's team.
            Show(Find("PKscore1_team" + std::to_string(t)), false);
            Show(Find("PKscore2_team" + std::to_string(t)), false);
        }
    }
    if (s.subKind == 4) {
        effects({"TransNewLean1", "TransNewLean2", "NewLeanCirwin1", "NewLeanCirwin2"});
    }
    if (s.familyBattle != 0) {
        effects({"TransFamilyBattle1", "TransFamilyBattle2"});
    }
    if (s.gameKind == 8) {
        Show(Find("WinBubbleMode"), false);
        effects({"TransBubble1", "TransBubble2"});
    }
    if (s.partnerGame != 0) {
        effects({"TransPartner1", "TransPartner2"});
    }
    if (s.keyMode == 3) {
        Show(Find("WinHpNormal"), false);
        Show(Find("MoveUpSpace"), false);
        // Control is enough for the controls that BuildGauges and BuildChatAndSeats have looked
        // up. That is why this step has to run after them.
        Move(Control("winchat"), 13, 0);
        Move(Find("winchat2"), 13, 0);
        Move(Control("winmusicname"), 0, -30);
        Move(Control("MusicAttr"), -192, 0);
        effects({"MoveUpTransItemBattle1", "MoveUpCirItem2", "MoevUpCirItem3", "ScaleMoveUp",
                 "AlphaMoveUpLogo2"});
        Show(Find("WinMoveUpLogo"), false);
    } else if (s.gameKind == 5 && s.subKind == 0) {
        Show(Find("WinHpNormal"), false);
    }
    if (s.keyMode == 4) {
        Show(Find("WinHpNormal"), false);
        Show(Find("DrumSpace"), false);
        Move(Control("winchat"), -485, -560);
        Move(Find("winchat2"), -485, -560);
        Move(Control("ChatList"), 0, 240);
        effects({"TransDrum1", "TransDrum2"});
    }
    if (s.keyMode == 5) {
        effects({"TransSixkey1", "TransSixkey2"});
    }
    // Only ordinary play on a centred, untilted note field moves the own gauge aside. One
    // exception in the list is enough to leave it in place, and where no own gauge was built
    // Control gives null and the move does nothing.
    const bool centredPlain = s.notePadPos == 1 && s.gameKind != 1 && s.gameKind != 5 &&
                              s.gameKind != 7 && s.subKind != 2 && s.showTime != 1 &&
                              s.channelMode != 2 && s.noteDirection != 1;
    if (centredPlain) {
        Move(Control("WinMyHp"), 243, 0);
    }
    if (s.subKind == 1 || s.subKind == 3) {
        effects({"TransDegreeLogo", "TransDegreeLogo1", "TransDegreeLogo2", "TransDegreeLogo3",
                 "TransDegreeLogo4", "TransDegreeLogo5", "TransDegreeLogo6", "TransDegreeLogo7"});
    }
    if (s.gameKind == 6) {
        effects({"TransPetLogo", "TransPetLogo1", "TransPetLogo2", "TransPetLogo3", "TransPetLogo4",
                 "TransPetLogo5", "TransPetLogo6", "TransPetLogo7", "Cooky_EF"});
        CCtlEventSink* const cooky = Find("PetCooky");
        Show(cooky, false);
        Show(Find("PetCookyNum1"), true);
        Show(Find("PetCookyNum2"), true);
        if (auto* const bar = FindAs<Ctl2D::CCtlProgressBar>("PetCooky_Pro", false)) {
            bar->SetRange(0, 100);
            bar->SetPos(100);
            bar->Show(true);
        }
        // Decides at last whether the panel, hidden while its parts were set, is seen: only for a
        // playing user without a baby.
        Show(cooky, !s.spectator && s.babyKind == 0);
        if (s.notePadPos == 1 && s.channelMode != 2) {
            Move(cooky, -105, 0);
        }
    }
}

// PetShow's x by the kind of play and the note field; a plain room's ring panel follows it.
void CPlayScreen::PlaceCompanionView() {
    const PlayScreenSetup& s     = m_setup;
    CCtlEventSink* const   view  = Find("PetShow");
    // May be null, in a layout without rings; Place then does nothing.
    CCtlEventSink* const   rings = Control("NVM_RING");
    auto* const            pet   = dynamic_cast<Ctl2D::CCtlSprite*>(view);
    if (s.gameKind == 6) {
        Show(view, false);
    }
    if (pet == nullptr) {
        return;
    }
    const bool keyMusic = s.channelMode == 2;
    bool       tilted   = false;
    // The branches run from the special kinds to the ordinary ones and the first that fits sets x.
    // Key mode 3 and key mode 4 also shift y from where the layout put it, so this method must run
    // once per loaded layout.
    if (s.keyMode == 3) {
        pet->m_x = 0;
        pet->m_y -= 30;
    } else if (s.showTime == 1) {
        pet->m_x = s.noteDirection == 1 ? 0 : 270;
    } else if (s.keyMode == 4) {
        pet->m_x = 670;
        pet->m_y += 10;
    } else if (keyMusic && (s.rings[0] != 0 || s.rings[1] != 0)) {
        pet->m_x = 330;
    } else {
        if (keyMusic) {
            pet->m_x = 285;
        } else if (s.notePadPos == 1) {
            pet->m_x = 0;
            if (s.plainRoom) {
                Place(rings, 536, 556);
            }
        } else {
            pet->m_x = 285;
            if (s.plainRoom) {
                Place(rings, 285, 450);
            }
        }
        // Only this last branch lets the tilted note field below move the view to 0. Key mode 3,
        // show time, key mode 4 and key music with rings keep the x they were given above.
        tilted = true;
    }
    if (tilted && s.noteDirection == 1) {
        pet->m_x = 0;
        if (s.plainRoom) {
            Place(rings, 606, 570);
        }
    }
    // Overrides the x of whichever branch ran, but not its y: game kind 5 in key mode 4 with note
    // direction 0 goes from 670 to 270 and keeps the 10 down.
    if (s.gameKind == 5 || s.subKind == 2) {
        pet->m_x = s.noteDirection == 2 ? 300.0f : s.noteDirection == 1 ? 0.0f : 270.0f;
    }
    // Comes last because it adds to the x found so far: an ordinary bubble play goes from 285 to
    // 365.
    if (s.gameKind == 8 && s.noteDirection == 2 && s.notePadPos == 0) {
        pet->m_x += 80;
    }
}

// The hand-made seat panels: one per dancer slot in the overlay roots, which the gift reveals
// place at the dancers.
void CPlayScreen::BuildSeatPanels() {
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        Ctl2D::CCtlStatic* const root  = CDialogBase::UI()->GetSubLayer(static_cast<int32_t>(i));
        auto                     panel = std::make_unique<Ctl2D::CCtlStatic>();
        const DevRect            rect{-50, 100, 50, 200};
        // The root is tested first, so Create runs only with a parent. On a failure the unique_ptr
        // frees the half-made panel and the seat's entry stays unset, while the other seats go on.
        if (root == nullptr || !panel->Create("empty.an", &rect, root, -1)) {
            MRV_LOG_WARNING("seat panel %zu could not be made", i);
            continue;
        }
        panel->Show(false);
        m_seatOverlay[0][i] = panel.release();  // the overlay root owns it
    }
}

void CPlayScreen::BuildNameTags() {
    for (size_t i = 0; i < m_nameTags.size(); ++i) {
        Ctl2D::CCtlStatic* const root  = CDialogBase::UI()->GetSubLayer(static_cast<int32_t>(i));
        auto                     panel = std::make_unique<Ctl2D::CCtlStatic>();
        const DevRect            rect{-50, -50, 50, 0};
        if (root == nullptr || !panel->Create("empty.an", &rect, root, -1)) {
            continue;
        }
        panel->Show(false);
        // The root owns the panel from here, so only a bare pointer is kept and the screen must
        // not delete it.
        m_nameTags[i] = panel.release();
    }
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        auto          label = std::make_unique<Ctl2D::CCtlLabel>();
        const DevRect rect{-50, -50, 50, 0};
        // The label hangs below its seat's tag, so a tag that could not be made leaves the seat
        // without label and marker. Hiding the tag hides neither entry in the arrays, only what is
        // drawn.
        if (m_nameTags[i] == nullptr || !label->Create("empty.an", &rect, m_nameTags[i], -1)) {
            continue;
        }
        label->SetFontHeight(14);
        label->SetFontWeight(700);
        label->SetText("");
        label->SetTextColour(0xFFFFFFFF);
        Shadow(label.get(), 3, kNameShadow);
        m_nameLabels[i] = label.release();
    }
    // Lets arrow.an be found in the Arrow folder. The scope has to live through the whole loop,
    // and is opened only now because the panels above use a picture from elsewhere.
    const CPicFolderScope folder("Arrow\\");
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        auto          marker = std::make_unique<Ctl2D::CCtlLabel>();
        const DevRect rect{-10, -65, 10, -45};
        if (m_nameTags[i] == nullptr || !marker->Create("arrow.an", &rect, m_nameTags[i], -1)) {
            continue;
        }
        marker->Show(false);
        marker->m_stretch = 1;
        m_ownMarkers[i]   = marker.release();
    }
}

void CPlayScreen::ShowNameTag(size_t slot, const std::string& name, uint32_t colour, bool own) {
    // A seat without a tag has nothing to show its name on, so the call ends here; label and
    // marker are tested one by one below, since each may have failed by itself.
    if (slot >= PLAY_SEATS || m_nameTags[slot] == nullptr) {
        return;
    }
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_nameLabels[slot])) {
        label->SetText(name);  // plain text: a "%" in a nickname stays as it is
        label->SetTextColour(colour);
    }
    if (m_ownMarkers[slot] != nullptr) {
        m_ownMarkers[slot]->Show(own);
    }
    m_nameTags[slot]->Show(true);
}

void CPlayScreen::HideSeat(size_t slot, bool nameTag) {
    if (slot >= PLAY_SEATS) {
        return;
    }
    // The own marker goes in each case, the name tag only on request, so a caller can take away
    // the arrow and leave the name.
    Show(m_ownMarkers[slot], false);
    if (nameTag) {
        Show(m_nameTags[slot], false);
    }
}

void CPlayScreen::ShowSpectators(const std::vector<std::string>& names) {
    for (size_t i = 0; i < m_lookers.size(); ++i) {
        if (m_lookers[i] != nullptr) {
            // Labels past the last name are emptied, so a shorter list leaves no old names behind.
            // Names beyond the number of labels are not shown.
            m_lookers[i]->SetText(i < names.size() ? names[i] : "");
        }
    }
    Show(m_lookerTitle, !names.empty());
}

void CPlayScreen::PlaceNameTag(size_t slot, float x, float y) {
    if (slot < m_nameTags.size()) {
        Place(m_nameTags[slot], x, y);
    }
}

std::string CPlayScreen::NameTagText(size_t slot) const {
    // The slot is tested before the array is read. A slot out of range or a seat without a label
    // gives an empty string, the same as an empty name.
    const auto* const label =
        slot < PLAY_SEATS ? dynamic_cast<const Ctl2D::CCtlLabel*>(m_nameLabels[slot]) : nullptr;
    return label != nullptr ? std::string(label->GetText()) : std::string();
}

void CPlayScreen::PlaceChatArea() {
    const PlayScreenSetup& s = m_setup;
    // Note direction 1 always rearranges the chat; direction 2 does so only with the centred note
    // field, and neither for key music nor for the hunt, which has its own shifts at the end.
    const bool applies       = s.noteDirection == 1 || (s.noteDirection == 2 && s.notePadPos == 1 &&
                                                  s.channelMode != 2 && s.subKind != 2);
    if (applies) {
        // The chat goes up by 560, except for sub kind 1 in note direction 2, where 40 is enough.
        // The lists below use their own distances.
        const float d = s.subKind == 1 && s.noteDirection == 2 ? 40.0f : 560.0f;
        if (s.subKind != 2) {
            for (const char* name : {"chatmode", "friendchatmode", "Familychatmode"}) {
                Move(Control(name), 0, -d);
            }
        }
        Move(Control("MusicAttr"), 420, 0);
        Move(Control("Playersandlookers"), -550, 0);
        if (s.subKind == 4) {
            Move(Control("lookerTitle"), -107, 0);
            for (int i = 0; i < 10; ++i) {
                Move(Control("looker" + std::to_string(i)), -107, 0);
            }
        }
        if (OwnGauge()) {
            Move(Control("WinRank"), -550, 0);
        }
        for (const char* name : {"winchat2", "ChatSendButton", "expression1", "ChatEdit"}) {
            Move(Control(name), 0, -d);
        }
        const float listUp = s.subKind == 2 ? 220.0f : 320.0f;
        Move(Control("FriendChatList"), 5, -listUp);
        Move(Control("FamilyChatList"), 5, -listUp);
        Move(Control("ChatList"), 5, -320);
        if (PlayRoundKind(s.roomGameKind)) {
            for (const char* name : {"ChatSendButton", "expression1", "ChatEdit", "chatmode",
                                     "friendchatmode", "Familychatmode", "winchat2"}) {
                Move(Control(name), -491, 0);
            }
            for (const char* name : {"ChatList", "FriendChatList", "FamilyChatList"}) {
                Move(Control(name), 0, 40);
                // Sets x outright and so replaces the 5 added above, while the 40 down is added to
                // the shift up: the chat list ends at x 40 and 320 - 40 = 280 higher than before
                // this method.
                SetX(Control(name), 40);
            }
            // Takes back the 550 to the left from above: with rounds the panel keeps its place.
            Move(Control("Playersandlookers"), 550, 0);
        }
    }
    // A hunt in direction 2 fails the test for the general move above, so these shifts stand alone
    // and do not add to it.
    if (s.subKind == 2 && s.noteDirection == 2) {
        Move(Control("winmusicname"), 300, 0);
        Move(Control("MusicAttr"), 300, 0);
        Move(Control("winchat2"), 0, -40);
        Move(Control("winchat"), 0, -40);
    }
}

// --- binding into the session
// ---------------------------------------------------------------------

void CPlayScreen::Bind(PlayServices& services, PlayHooks& hooks) {
    // The hooks keep a bare pointer to this screen, so the services and hooks must not be called
    // once it is gone. They find their controls by name at each call, through Control.
    services.showPills = [this](uint8_t pills) {
        // The lamps stay on screen; the pills in stock light them.
        for (int i = 0; i < 3; ++i) {
            if (CCtlEventSink* const lamp = Control("yaowan" + std::to_string(i))) {
                // The lamps light from the left: with 2 pills in stock lamps 0 and 1 are on and
                // lamp 2 is off.
                lamp->Enable(i < pills);
            }
        }
    };
    services.petAction = [this](uint8_t action, bool loop, bool variant) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("PetShow"))) {
            // The variant's motion is chosen by the pet's stage as well as by its kind; the plain
            // one by the kind alone.
            if (variant) {
                view->SetPetMotionEx(action, m_setup.petKind, loop ? 1 : 0, 1, m_setup.petStage);
            } else {
                view->SetPetMotion(action, m_setup.petKind, loop ? 1 : 0, 1);
            }
        }
    };
    services.babyAction = [this](uint8_t action, bool loop) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("PetShow"))) {
            view->SetBabyMotion(action, m_setup.babyKind, loop ? 1 : 0, 1);
        }
    };
    // A certification task's pass mark follows its test during play.
    services.angelTask = [this](uint8_t task, bool met) {
        Show(Control("DAtest" + std::to_string(task)), met);
    };
    // The own score rolls to what the server confirmed: on the key-music channel's label, the
    // degree's, or the plain one where the song shows it; a hunt rolls its own as well.
    hooks.showOwnScore = [this](uint32_t score) {
        const PlayScreenSetup& s     = m_setup;
        const bool             plain = s.gameKind != 1 && s.showTime == 0 && s.keyMode != 6 &&
                           s.subKind != 2;
        // The first case that fits names the label, so key music comes before the degree. Kind 1,
        // show time and a hunt, outside key music, have no label here and the name stays null.
        const char* const name = s.channelMode == 2                 ? "myNUVOscore"
                                 : s.subKind == 1 || s.subKind == 3 ? "myscore_degree"
                                 : plain                            ? "myscore"
                                                                    : nullptr;
        // The score is unsigned and the label takes a signed number, so it is capped first:
        // 3000000000 rolls to 2147483647 instead of turning negative.
        const auto value = static_cast<int32_t>(std::min<uint32_t>(score, INT32_MAX));
        if (name != nullptr) {
            RollTo(Control(name), value);
        }
        if (s.subKind == 2) {
            RollTo(Control("myscore_Moster"), value);
        }
    };
    hooks.showEnergy = [this](uint32_t score, int32_t bonus) {
        // Kept beside the labels because RollEnergyBonusIn later adds the two, and the labels may
        // still be rolling then.
        m_energyScore = score;
        m_energyBonus = bonus;
        RollTo(Control("EnergyScore"), static_cast<int32_t>(std::min<uint32_t>(score, INT32_MAX)));
        RollTo(Control("EnergyBonus"), bonus);
    };
    // The rounds' team scores: the three labels of the side roll to the total and the one of
    // the contestant's team shows; a side without a contestant has no name.
    hooks.teamScore = [this](uint8_t side, uint8_t team, uint32_t total, bool present) {
        if (!present) {
            if (side == 1) {
                if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(Control("CurPlayer2Name"))) {
                    name->SetTextString(std::string());
                }
            }
            return;
        }
        const std::string labels = side == 0 ? "PKscore1_team" : "PKscore2_team";
        for (uint8_t t = 1; t <= 3; ++t) {
            CCtlEventSink* const label = Control(labels + std::to_string(t));
            if (t == team) {
                Show(label, true);
                Rolling(label);  // before the roll, or the first total would not show
            }
            // The labels of the other teams roll along unseen, so each already holds the total
            // should its team be shown.
            RollTo(label, static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX)));
        }
    };
    hooks.refreshRankPanel = [this] {
        // The ordinary panel: every row emptied, the dancers' rows filled.
        PlayRankPanel                    panel;
        const std::array<PlayRankRow, 6> rows = m_session.RankRows();
        for (size_t r = 0; r < rows.size(); ++r) {
            // A rank row without a dancer carries PLAY_NO_SLOT as its seat and is emptied, so a
            // dancer who has left leaves nothing standing.
            panel.draw[r] = rows[r].seat != PLAY_NO_SLOT ? PlayRankRowDraw::Fill
                                                         : PlayRankRowDraw::Empty;
        }
        panel.rows = rows;
        panel.own  = m_session.OwnRank();
        DrawRankPanel(panel);
    };
    hooks.drawRankPanel = [this](const PlayRankPanel& panel) { DrawRankPanel(panel); };
}

// A filled row shows the seat's nickname and score, the local player's in its own colour; an
// emptied row loses its texts and its bar, which goes back to 0 and hides.
void CPlayScreen::DrawRankPanel(const PlayRankPanel& panel) {
    for (size_t r = 0; r < panel.draw.size(); ++r) {
        auto* const nick  = dynamic_cast<Ctl2D::CCtlLabel*>(Control("nick" + std::to_string(r)));
        auto* const score = dynamic_cast<Ctl2D::CCtlLabel*>(Control("score" + std::to_string(r)));
        CCtlEventSink* const  bar  = Control("hp" + std::to_string(r) + "_progress");
        const PlayRankRowDraw draw = panel.draw[r];
        // Keep leaves the row as it is. EmptyIfNamed empties only a row that still has a name and
        // skips one already blank or without a label.
        if (draw == PlayRankRowDraw::Keep ||
            (draw == PlayRankRowDraw::EmptyIfNamed && (nick == nullptr || nick->GetText().empty()))) {
            continue;
        }
        const bool used = draw == PlayRankRowDraw::Fill;
        if (auto* const progress = dynamic_cast<Ctl2D::CCtlProgressBar*>(bar)) {
            progress->SetPos(0);
        }
        Show(bar, false);
        Show(nick, used);
        Show(score, used);
        const PlayRankRow& row    = panel.rows[r];
        const uint32_t     colour = row.own ? kRankOwnColour : kRankOtherColour;
        for (Ctl2D::CCtlLabel* const label : {nick, score}) {
            if (label != nullptr) {
                // Cleared before the filling, so a row that is emptied, or whose seat lies outside
                // the list of names, does not keep the former nickname.
                label->SetText("");
                TextColour(label, colour);
                Shadow(label, 1, kRankShadow);
            }
        }
        if (used && nick != nullptr && row.seat < m_setup.seatNames.size()) {
            nick->SetText(m_setup.seatNames[row.seat]);
        }
        if (used && score != nullptr) {
            score->SetNumber(static_cast<int32_t>(row.score));
        }
    }
    // The own place and the number of ranked players are written only when the panel brings them;
    // otherwise both numbers stay as they were.
    if (panel.own) {
        if (auto* const rank = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("MyCurRank"))) {
            rank->SetSignedNumber(static_cast<int32_t>(panel.own->rank));
        }
        if (auto* const count = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("PlayerCount"))) {
            count->SetSignedNumber(static_cast<int32_t>(panel.own->count));
        }
    }
}

void CPlayScreen::ShowSongLength(int32_t seconds) {
    // Stored first, because ShowSongTime takes the total from here at each later call.
    m_setup.songSeconds = seconds;
    if (auto* const time = dynamic_cast<Ctl2D::CCtlLabel*>(Control("musictime"))) {
        time->SetTextFormat("%d : %02d    -- : --", seconds / 60, seconds % 60);
    }
}

void CPlayScreen::ShowSongTime(int32_t remainingSeconds, PlaySongTimeOrder order) {
    if (auto* const time = dynamic_cast<Ctl2D::CCtlLabel*>(Control("musictime"))) {
        const int32_t total  = m_setup.songSeconds;
        const bool    length = order == PlaySongTimeOrder::LengthFirst;
        // Both orders share one format, only the two values change places. With a length of 125
        // and 65 seconds remaining, LengthFirst gives "2 : 05    1 : 05", the other order "1 : 05
        // 2 : 05".
        const int32_t first = length ? total : remainingSeconds, second = length ? remainingSeconds : total;
        time->SetTextFormat("%d : %02d    %d : %02d", first / 60, first % 60, second / 60,
                            second % 60);
    }
}

bool CPlayScreen::RollEnergyBonusIn() {
    const int32_t bonus = m_energyBonus;
    // The sum is made with signed numbers so that a negative bonus lowers the score: 500 with -120
    // becomes 380. The bonus is then 0, so a second call changes nothing and returns false.
    m_energyScore       = static_cast<uint32_t>(static_cast<int32_t>(m_energyScore) + bonus);
    m_energyBonus       = 0;
    RollTo(Control("EnergyScore"), static_cast<int32_t>(m_energyScore));
    RollTo(Control("EnergyBonus"), 0);
    return bonus != 0;
}

// Show time's level bars over the upright note field: a change of the level reached runs a bar,
// and once it has run, outside a period, only the level displayed keeps its pair and light.
void CPlayScreen::StepLevelBars(uint32_t now) {
    if (m_setup.showTime != 1 || m_setup.keyMode != 0 || m_setup.noteDirection == 1 ||
        m_session.phase != PLAY_PHASE_PLAYING) {
        return;
    }
    const bool period = m_session.rules.showTimeActive;
    const auto pair   = [this](uint8_t level, bool shown) {
        // Levels count from 0 and the controls from 1. A level of 3 or more stands for no bar and
        // shows nothing.
        if (level < 3) {
            Show(Control("EnergyLevel" + std::to_string(level + 1)), shown);
            Show(Control("EnergyEft" + std::to_string(level + 1)), shown);
        }
    };
    // The period is tested first, so during a show-time period PlayStampLevel is not called at all
    // and a change of level is taken up only after the period ends.
    if (!period && PlayStampLevel(m_levelDisplay, showTimeLevel, now)) {
        if (m_levelDisplay.rising) {
            m_session.rules.Sound(kSoundLevelRise);
        }
        pair(m_levelDisplay.barLevel, true);
    }
    if (!m_levelDisplay.running) {
        return;
    }
    // Gives the bar's position while it is running and nothing once it has run.
    const std::optional<int32_t> bar = PlayLevelBarValue(m_levelDisplay, now);
    if (bar && m_levelDisplay.barLevel < 3) {
        Gauge(Control("EnergyProgress" + std::to_string(m_levelDisplay.barLevel + 1)), *bar);
    } else if (!bar && !period) {
        // The settling waits for the end of a period, as running stays set until then. It happens
        // once: the early return above skips it until a new level starts a bar.
        m_levelDisplay.running = false;
        for (uint8_t level = 0; level < 3; ++level) {
            pair(level, level == m_levelDisplay.shown);
        }
        // The light belongs to a displayed level; with none of the three shown it goes out.
        Show(Control("light"), m_levelDisplay.shown < 3);
    }
}

void CPlayScreen::Step(uint32_t now) {
    StepLevelBars(now);
    if (m_setup.gameKind == 5 && m_session.phase == PLAY_PHASE_PLAYING &&
        !m_session.rules.spectator) {
        StepItemTargets();
    }
    // The life gauge follows the local dancer; the rest changes on events.
    if (const CDancer* const dancer = m_session.rules.dancer) {
        if (OwnGauge()) {
            Gauge(Control("myhp_progress"), dancer->life);
        }
        // Key music's own life bar, and its full mark.
        if (m_setup.keyMode == 6 && !m_setup.spectator) {
            Gauge(Control("NUVOhp_progress"), dancer->life);
            Show(Control("NUVOFullHp"), dancer->life >= kFullKeyMusicLife);
        }
        // Show time's tilted view: the dial and the energy picture follow the gauge once the
        // song plays (the intro's wing demonstration has its own).
        if (m_setup.showTime == 1 && m_setup.noteDirection == 1 &&
            m_session.phase == PLAY_PHASE_PLAYING) {
            // The three gauge thresholds come from the dancer at each step, and dial and picture
            // use the same ones, so the two cannot disagree about the level.
            const std::array<int32_t, 3> t{dancer->GetCounter(0), dancer->GetCounter(1),
                                           dancer->GetCounter(2)};
            if (auto* const dial = dynamic_cast<Ctl2D::CEftCircumgyrate*>(Effect("CirShowTimeLean"))) {
                dial->RotateTo(PlayDialAngle(dancer->gauge, t), Ctl2D::CEftCircumgyrate::KEEP_ANGLE, 100);
            }
            ShowFrame(Control("Energylean"), m_leanFrames[PlayEnergyPicture(dancer->gauge, t)]);
        }
    }
}
