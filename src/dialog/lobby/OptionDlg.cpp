/*
 * Runs the settings dialog by editing copies and writing them back. The constructor takes the key
 * codes and window mode from the shared settings record, and Create loads the layout, attaches
 * handlers and fills the controls. Handlers are shared between controls and tell the sender apart
 * by its name, or by pointer for the sliders. Options without a member live only in their checks
 * until Save reads them. Which slot waits for a key is also held only in the slot checks.
 * m_openVolumes is the set of volumes written back on closing, and both Save and ShowRecord renew
 * it.
 */
#include "dialog/lobby/OptionDlg.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlSlider.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "system/GaussianBlur.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"

namespace {

// One bindable key. The name is also the stem of its picture file, so a new row needs a picture of
// that name under KEY_PICTURES.
struct KeyPicture {
    uint8_t     code;  // DirectInput
    const char* name;
};
// The keys that can be bound; 71..82 are the numeric keypad's.
constexpr KeyPicture KEY_TABLE[] = {
    {16, "q"},      {17, "w"},        {18, "e"},      {19, "r"},        {20, "t"},
    {21, "y"},      {22, "u"},        {23, "i"},      {24, "o"},        {25, "p"},
    {26, "lbracket"}, {27, "rbracket"}, {30, "a"},    {31, "s"},        {32, "d"},
    {33, "f"},      {34, "g"},        {35, "h"},      {36, "j"},        {37, "k"},
    {38, "l"},      {39, "sem"},      {40, "apo"},    {44, "z"},        {45, "x"},
    {46, "c"},      {47, "v"},        {48, "b"},      {49, "n"},        {50, "m"},
    {51, "comma"},  {52, "period"},   {53, "slash"},  {57, "space"},    {71, "7"},
    {72, "8"},      {73, "9"},        {75, "4"},      {76, "5"},        {77, "6"},
    {79, "1"},      {80, "2"},        {81, "3"},      {82, "0"},        {199, "home"},
    {200, "up"},    {201, "PageU"},   {203, "left"},  {205, "right"},   {207, "end"},
    {208, "down"},  {209, "PageD"},   {210, "Insert"}, {211, "Delete"},
};

// TABS and TAB_WINS run in parallel: the check at an index opens the window at the same index.
const char* const TABS[]    = {"OptionKeyCheck", "OptionVolumeCheck", "OptionGameCheck"};
const char* const TAB_WINS[] = {"OptionKeyWindow", "OptionVolumeWindow", "OptionGameWindow"};
// The order here must stay that of KeyKind, because OnKeyKind casts the index straight to the
// enum.
const char* const KINDS[]    = {"FourKeyCheck", "SixKeyCheck", "DrumCheck"};
const char* const KIND_WINS[] = {"Win4key", "Win6key", "Windrumkey"};
// Same order as m_volumes and m_openVolumes: 0 background, 1 effects, 2 game music. OnVolume,
// ShowRecord and Save rely on it.
const char* const VOLUMES[]  = {"BGVolume", "SEVolume", "GameMusicVolume"};
// Radio pairs: the first of each pair is the one that sets its option.
const char* const RADIOS[][2] = {
    {"fullscreen", "window"},          {"screenlight_open", "screenlight_close"},
    {"notespadpos_centert", "notespadpos_left"}, {"view_fixation", "view_default"},
    {"call_open", "call_close"},
};

std::string Numbered(const char* prefix, int number) {
    return prefix + std::to_string(number);
}

// Four-key slot i (0..7): "k4-1".."k4-4", then "k42-1".."k42-4", and their labels.
std::string FourSlot(int i) {
    // For i = 5 the prefix is "k42-" and 5 % 4 + 1 = 2, giving "k42-2". FourLabel must use the
    // same split so that a slot and its label stay together.
    return Numbered(i < 4 ? "k4-" : "k42-", i % 4 + 1);
}
std::string FourLabel(int i) {
    return Numbered(i < 4 ? "Label4-" : "Label42-", i % 4 + 1);
}

// Each slot's key cap (the label showing its key) and the slot's check, by name prefix.
struct CapOfSlot {
    const char* cap;
    const char* slot;
};
// The dash belongs to each prefix: it keeps "Label4-" from also matching "Label42-1", so the order
// of the rows does not matter.
constexpr CapOfSlot CAP_SLOTS[] = {
    {"Label4-", "k4-"}, {"Label42-", "k42-"}, {"Label6-", "k6-"}, {"Labeldrum4-", "Drumk-"}};

// Clamps before narrowing to a byte: 300 becomes 255, where a bare cast would wrap it to 44, and a
// negative position becomes 0.
uint8_t VolumeOf(int32_t position) {
    return static_cast<uint8_t>(std::clamp(position, 0, 255));
}

}  // namespace

// The code stays 32 bits wide for the comparison, so a value above 255 finds no row instead of
// being cut down to some other key.
const char* COptionDlg::KeyName(uint32_t code) {
    for (const KeyPicture& key : KEY_TABLE) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

// Without a settings record the key arrays stay zero. No table row has code 0, so ShowKey then
// leaves the caps as the layout drew them.
COptionDlg::COptionDlg() {
    SetEffectFlags(true, true, true);
    if (g_pGameConfig != nullptr) {
        CGameConfig& config = *g_pGameConfig;
        m_windowChoice      = config.GetFullScreen() != 0 ? 1 : 0;
        std::copy_n(config.GetFourKeyCodes().begin(), FOUR_KEYS, m_fourKeys.begin());
        std::copy_n(config.GetSixKeyCodes().begin(), SIX_KEYS, m_sixKeys.begin());
        // The drum keys come packed in one number, lowest byte first: 0x2C1E gives 0x1E (30, "a")
        // for the first drum and 0x2C (44, "z") for the second. All four bytes are kept, though
        // only DRUM_KEYS of them are shown.
        const uint32_t drums = config.GetDrumKeys();
        for (size_t i = 0; i < m_extraKeys.size(); ++i) {
            m_extraKeys[i] = static_cast<uint8_t>(drums >> (8 * i));
        }
    }
}

COptionDlg::~COptionDlg() {
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        // The layout is closed only if it was really loaded; a dialog destroyed before Create, or
        // after a failed one, has none.
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

// --- controls -----------------------------------------------------------------------------

Ctl2D::CCtl3StateButton* COptionDlg::Check(const std::string& name) const {
    return UI() != nullptr ? UI()->FindControlAs<Ctl2D::CCtl3StateButton>(name)
                                  : nullptr;
}

// A control that cannot be found counts as unchecked, so Save stores 0 for an option whose check
// the layout lacks.
bool COptionDlg::IsChecked(const std::string& name) const {
    const Ctl2D::CCtl3StateButton* const check = Check(name);
    return check != nullptr && check->IsChecked();
}

void COptionDlg::SetChecked(const std::string& name, bool checked) const {
    if (Ctl2D::CCtl3StateButton* const check = Check(name)) {
        check->SetChecked(checked);
    }
}

// Unlike Check, this uses UI() without a test, so call it only while the UI host exists. A name
// the layout lacks is ignored.
void COptionDlg::ShowWindow(const std::string& name, bool shown) const {
    if (Ctl2D::CCtlEventSink* const window = UI()->FindControl(name)) {
        window->Show(shown);
    }
}

// Attaches a handler to a control's command event. The handler receives the sender, which lets one
// method serve a whole group of controls. A missing control is skipped.
void COptionDlg::Bind(const std::string& name,
                      void (COptionDlg::*handler)(int32_t, Ctl2D::CCtlEventSink*, uint32_t)) {
    if (Ctl2D::CCtlEventSink* const control = UI()->FindControl(name)) {
        control->m_onCommand.Add(NewDelegate(this, handler));
    }
}

void COptionDlg::ShowKey(const std::string& label, uint8_t code) {
    auto* const shown = UI() != nullptr
                            ? UI()->FindControlAs<Ctl2D::CCtlStatic>(label)
                            : nullptr;
    // A code with no table row has no picture, so the cap keeps what it showed before.
    const char* const name = KeyName(code);
    if (shown == nullptr || name == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    // The pack and the folder scope must be set before the frame is loaded, since the path below
    // is looked up through them. The scope object lasts until the method returns.
    SetCurrentPack("Datas\\UI.bin");
    const CPicFolderScope root("");
    // Code 57, for example, loads "lobbyDlg\Keys\space.png".
    const TexFrame frame = g_pTextureMgr->LoadFrame(std::string(KEY_PICTURES) + name + ".png");
    const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
    shown->SetPicture(frame.texture, &rect, frame.flag != 0);
}

// Redraws the caps from the working arrays, not from the settings record, so the arrays must be
// filled first.
void COptionDlg::ShowAllKeys() {
    for (int i = 0; i < FOUR_KEYS; ++i) {
        ShowKey(FourLabel(i), m_fourKeys[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < SIX_KEYS; ++i) {
        ShowKey(Numbered("Label6-", i + 1), m_sixKeys[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < DRUM_KEYS; ++i) {
        ShowKey(Numbered("Labeldrum4-", i + 1), m_extraKeys[static_cast<size_t>(i)]);
    }
}

void COptionDlg::ShowRecord() {
    if (g_pGameConfig == nullptr) {
        return;
    }
    const CGameConfig& config = *g_pGameConfig;
    // These become the volumes CloseUnsaved restores. They are taken unclamped from the record;
    // only the slider positions below are fitted to each slider's own range.
    m_openVolumes = {config.GetBgVolume(), config.GetSeVolume(), config.GetGameMusicVolume()};
    for (size_t i = 0; i < 3; ++i) {
        if (Ctl2D::CCtlScrollBar* const slider = m_volumes[i]) {
            slider->SetPosition(
                std::clamp<int32_t>(m_openVolumes[i], slider->GetMinimum(), slider->GetMaximum()));
        }
    }
    if (m_transparency != nullptr) {
        m_transparency->SetPosition(std::clamp<int32_t>(config.GetNoteTransparency(),
                                                        m_transparency->GetMinimum(),
                                                        m_transparency->GetMaximum()));
    }
    // Sets both sides of a RADIOS row from one condition, so a pair can never show both or
    // neither. The row numbers below are indexes into RADIOS; row 0 (window mode) and row 4
    // (calls) are set in Create.
    const auto pair = [this](size_t row, bool first) {
        SetChecked(RADIOS[row][0], first);
        SetChecked(RADIOS[row][1], !first);
    };
    pair(1, config.GetScreenLight() != 0);
    pair(2, config.GetNotePadPos() == 1);
    pair(3, config.GetViewFixed() != 0);
    SetChecked("effect_player", config.GetPlayerEffects() != 0);
    SetChecked("effect_sence", config.GetSceneEffects() != 0);
}

// Reads the password object, not the settings record. OnMsg calls it again after an answer, which
// puts right a switch that OnPasswordSwitch left half cleared.
void COptionDlg::ShowPasswordSwitch() const {
    const bool on = CSecurityPassword::GetInstance().m_enabled != 0;
    SetChecked("SPon", on);
    SetChecked("SPoff", !on);
}

// --- create -------------------------------------------------------------------------------

void COptionDlg::Create() {
    // After a failed load the control pointers stay null and no handler is attached.
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    // The volume tab (index 1) is the one shown on opening.
    for (size_t i = 0; i < std::size(TABS); ++i) {
        Bind(TABS[i], &COptionDlg::OnTab);
        SetChecked(TABS[i], i == 1);
        ShowWindow(TAB_WINS[i], i == 1);
    }
    // The password tab shares OnTab but stays out of TABS, because opening its page can be
    // refused.
    Bind("OptionSPSwitch", &COptionDlg::OnTab);
    SetChecked("OptionSPSwitch", false);
    ShowWindow("OptionSPSwitchWindow", false);
    // Index 0 must be the kind chosen here, since m_keyKind starts as Four and decides which array
    // a key press goes to.
    for (size_t i = 0; i < std::size(KINDS); ++i) {
        Bind(KINDS[i], &COptionDlg::OnKeyKind);
        SetChecked(KINDS[i], i == 0);
        ShowWindow(KIND_WINS[i], i == 0);
    }
    for (const char* name : {"close", "exit"}) {
        Bind(name, &COptionDlg::OnCancelClick);
    }
    SetCancelControl(ui.FindControl("close"));
    Bind("save", &COptionDlg::OnSaveClick);
    Bind("defaultoption", &COptionDlg::OnDefaultClick);

    for (const auto& row : RADIOS) {
        Bind(row[0], &COptionDlg::OnRadio);
        Bind(row[1], &COptionDlg::OnRadio);
    }
    const bool callOpen = g_pGameConfig != nullptr && g_pGameConfig->GetCallOpen() != 0;
    SetChecked("fullscreen", m_windowChoice != 0);
    SetChecked("window", m_windowChoice == 0);
    SetChecked("call_open", callOpen);
    SetChecked("call_close", !callOpen);
    // These two are single boxes, not pairs, so they cannot go through OnRadio, which always
    // checks the side that was clicked.
    for (const char* name : {"effect_player", "effect_sence"}) {
        Bind(name, &COptionDlg::OnEffectBox);
    }
    for (size_t i = 0; i < 3; ++i) {
        // A slider missing from the layout stays null here; ShowRecord and Save test for that.
        m_volumes[i] = ui.FindControlAs<Ctl2D::CCtlScrollBar>(VOLUMES[i]);
        if (m_volumes[i] != nullptr) {
            m_volumes[i]->m_onPosition.Add(NewDelegate(this, &COptionDlg::OnVolume));
        }
    }
    m_transparency = ui.FindControlAs<Ctl2D::CCtlScrollBar>("Transparence");
    // Only a CCtlSlider takes a step. With a plain scroll bar, or none at all, the cast gives null
    // and the step is left out.
    if (auto* const slider = dynamic_cast<Ctl2D::CCtlSlider*>(m_transparency)) {
        slider->SetStep(TRANSPARENCY_STEP);
    }
    // Must follow the lookups above: ShowRecord skips sliders whose pointers are still null.
    ShowRecord();

    for (int i = 0; i < FOUR_KEYS; ++i) {
        Bind(FourSlot(i), &COptionDlg::OnSlot);
    }
    for (int i = 1; i <= SIX_KEYS; ++i) {
        Bind(Numbered("k6-", i), &COptionDlg::OnSlot);
    }
    for (int i = 1; i <= DRUM_KEYS; ++i) {
        Bind(Numbered("Drumk-", i), &COptionDlg::OnSlot);
    }
    // The cap under a slot's name is what a player clicks to choose the slot.
    for (int i = 0; i < FOUR_KEYS; ++i) {
        BindCap(FourLabel(i));
    }
    for (int i = 1; i <= SIX_KEYS; ++i) {
        BindCap(Numbered("Label6-", i));
    }
    for (int i = 1; i <= DRUM_KEYS; ++i) {
        BindCap(Numbered("Labeldrum4-", i));
    }
    // Keys reach every shown control: each key window's first label takes them for its window.
    for (const char* catcher : {"Label4-1", "Label6-1", "Labeldrum4-1"}) {
        if (Ctl2D::CCtlEventSink* const label = ui.FindControl(catcher)) {
            label->m_onKeyDown.Add(NewDelegate(this, &COptionDlg::OnKeyDown));
        }
    }
    for (const char* prefix : {"PressLabel4-", "PressLabel42-"}) {
        for (int i = 1; i <= 4; ++i) {
            ShowWindow(Numbered(prefix, i), false);
        }
    }
    for (int i = 1; i <= SIX_KEYS; ++i) {
        ShowWindow(Numbered("PressLabel6-", i), false);
    }
    ShowAllKeys();

    for (const char* name : {"SPon", "SPoff"}) {
        Bind(name, &COptionDlg::OnPasswordSwitch);
    }
    ShowPasswordSwitch();
}

// --- tabs and radios ----------------------------------------------------------------------

void COptionDlg::OnTab(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const bool password = sender != nullptr && sender->GetName() == "OptionSPSwitch";
    if (password && CSecurityPassword::GetInstance().m_hasPassword == 0) {
        // No password to switch: the page stays shut and the player is told where to make one.
        SetChecked("OptionSPSwitch", false);
        CSecurityPassword::GetInstance().ShowCreatePassword();
        return;
    }
    // Reached only for an ordinary tab or a permitted password page. Every check is set again
    // whatever state the click left it in, so clicking the open tab keeps it chosen.
    SetChecked("OptionSPSwitch", password);
    ShowWindow("OptionSPSwitchWindow", password);
    for (size_t i = 0; i < std::size(TABS); ++i) {
        const bool chosen = sender != nullptr && sender->GetName() == TABS[i];
        SetChecked(TABS[i], chosen);
        ShowWindow(TAB_WINS[i], chosen);
    }
}

void COptionDlg::OnKeyKind(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (size_t i = 0; i < std::size(KINDS); ++i) {
        const bool chosen = sender != nullptr && sender->GetName() == KINDS[i];
        SetChecked(KINDS[i], chosen);
        ShowWindow(KIND_WINS[i], chosen);
        if (chosen) {
            // The index is the enum value: "DrumCheck" is at 2, which is KeyKind::Drum. From here
            // on PressKey and OnKeyDown work for that kind.
            m_keyKind = static_cast<KeyKind>(i);
        }
    }
}

void COptionDlg::OnRadio(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender == nullptr) {
        return;
    }
    for (size_t pair = 0; pair < std::size(RADIOS); ++pair) {
        const auto& row = RADIOS[pair];
        for (int side = 0; side < 2; ++side) {
            if (sender->GetName() == row[side]) {
                // Both sides are set explicitly, so clicking the side already chosen leaves it
                // checked.
                SetChecked(row[side], true);
                SetChecked(row[1 - side], false);
                // Only the window mode is also kept in a member, which Save compares with the
                // record. The other rows are read from their checks on saving.
                if (pair == 0) {
                    m_windowChoice = side == 0 ? 1 : 0;
                }
                return;
            }
        }
    }
}

void COptionDlg::OnEffectBox(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender == nullptr || g_pGameConfig == nullptr) {
        return;
    }
    // The new value is whatever the box shows when its command arrives. Any sender other than
    // "effect_player" is taken as the scene box, so bind nothing else to this handler.
    const uint8_t on = IsChecked(sender->GetName()) ? 1 : 0;
    if (sender->GetName() == "effect_player") {
        g_pGameConfig->SetPlayerEffects(on);
    } else {
        g_pGameConfig->SetSceneEffects(on);
    }
}

void COptionDlg::OnVolume(Ctl2D::CCtlEventSink* sender, int32_t value) {
    // A slider's last move may report after the volumes were put back: they stay put back.
    if (g_pGameConfig == nullptr || m_closing != 0) {
        return;
    }
    // Writes to the record only and leaves m_openVolumes alone, which is what allows CloseUnsaved
    // to undo the move.
    if (sender == m_volumes[0]) {
        g_pGameConfig->SetBgVolume(VolumeOf(value));
    } else if (sender == m_volumes[1]) {
        g_pGameConfig->SetSeVolume(VolumeOf(value));
    } else if (sender == m_volumes[2]) {
        g_pGameConfig->SetGameMusicVolume(VolumeOf(value));
    }
}

// --- keys ---------------------------------------------------------------------------------

void COptionDlg::BindCap(const std::string& name) {
    // Caps answer to the mouse button going down, not to a command, so Bind cannot be used for
    // them.
    if (Ctl2D::CCtlEventSink* const cap = UI()->FindControl(name)) {
        cap->m_onLButtonDown.Add(NewDelegate(this, &COptionDlg::OnCap));
    }
}

void COptionDlg::OnSlot(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender != nullptr) {
        ArmSlot(sender->GetName());
    }
}

void COptionDlg::OnCap(Ctl2D::CCtlEventSink* sender, int32_t, int32_t) {
    if (sender == nullptr) {
        return;
    }
    const std::string& cap = sender->GetName();
    for (const CapOfSlot& pair : CAP_SLOTS) {
        if (cap.starts_with(pair.cap)) {
            // The number after the cap's prefix is carried over to the slot: "Label42-3" fails on
            // "Label4-", matches "Label42-", and arms "k42-3".
            ArmSlot(pair.slot + cap.substr(std::string_view(pair.cap).size()));
            return;
        }
    }
}

void COptionDlg::ArmSlot(const std::string& name) {
    // One slot armed at a time among the slots of its kind.
    std::vector<std::string> group;
    // Without a dash, "k4" matches both "k4-" and "k42-" names, so the two four-key sets form one
    // group of eight and arming a slot in one clears the other.
    if (name.starts_with("k4")) {
        for (int i = 0; i < FOUR_KEYS; ++i) {
            group.push_back(FourSlot(i));
        }
    } else if (name.starts_with("k6-")) {
        for (int i = 1; i <= SIX_KEYS; ++i) {
            group.push_back(Numbered("k6-", i));
        }
    } else {
        for (int i = 1; i <= DRUM_KEYS; ++i) {
            group.push_back(Numbered("Drumk-", i));
        }
    }
    // Clears every slot of the group except the named one, which is checked even if the click
    // itself had just unchecked it.
    for (const std::string& slot : group) {
        SetChecked(slot, slot == name);
    }
}

// Gives the code to the first checked slot among prefix1 to prefixN. The result tells whether an
// armed slot was found, not whether the key was accepted. The offset first applies to codes only,
// not to control names: the second slot of set 2 is "k42-2" but is stored at codes[4 + 1].
bool COptionDlg::BindSlot(const char* prefix, int first, int count, uint8_t* codes,
                          const char* labelPrefix, uint32_t code) {
    for (int i = 0; i < count; ++i) {
        const std::string slot = Numbered(prefix, i + 1);
        if (!IsChecked(slot)) {
            continue;
        }
        // Tested on the full code before it is narrowed. Returning true also keeps PressKey from
        // going on to the second set.
        if (KeyName(code) == nullptr) {
            return true;  // refused: the slot stays armed
        }
        // Slots are not compared with each other, so one key may be bound to several of them.
        codes[first + i] = static_cast<uint8_t>(code);
        ShowKey(Numbered(labelPrefix, i + 1), static_cast<uint8_t>(code));
        SetChecked(slot, false);
        // With count 4, slot 1 (i = 0) arms slot 2, and slot 4 (i = 3) gives 4 % 4 + 1 = 1. So
        // "k4-4" goes back to "k4-1", not on to "k42-1".
        SetChecked(Numbered(prefix, (i + 1) % count + 1), true);
        return true;
    }
    return false;
}

void COptionDlg::PressKey(uint32_t code) {
    switch (m_keyKind) {
        case KeyKind::Four:
            // Set 2 is tried only when set 1 has no armed slot. If neither has one, the key is
            // ignored, as it is for the other kinds.
            if (!BindSlot("k4-", 0, 4, m_fourKeys.data(), "Label4-", code)) {
                BindSlot("k42-", 4, 4, m_fourKeys.data(), "Label42-", code);
            }
            break;
        case KeyKind::Six:
            BindSlot("k6-", 0, SIX_KEYS, m_sixKeys.data(), "Label6-", code);
            break;
        case KeyKind::Drum:
            BindSlot("Drumk-", 0, DRUM_KEYS, m_extraKeys.data(), "Labeldrum4-", code);
            break;
    }
}

void COptionDlg::OnKeyDown(uint32_t key, uint32_t, Ctl2D::CCtlEventSink* sender) {
    static const char* const CATCHERS[] = {"Label4-1", "Label6-1", "Labeldrum4-1"};
    // One press can arrive from several catchers, so only the one belonging to the current kind is
    // heeded. Otherwise a single press would bind a key and then bind it again to the next slot.
    // CATCHERS follows the order of KeyKind.
    if (sender != nullptr && sender->GetName() == CATCHERS[static_cast<int>(m_keyKind)]) {
        // Every code in KEY_TABLE fits in the low byte; higher bits are dropped before the lookup.
        PressKey(key & 0xFF);
    }
}

// --- save, defaults, close ----------------------------------------------------------------

void COptionDlg::Save() {
    if (g_pGameConfig == nullptr) {
        return;
    }
    CGameConfig& config = *g_pGameConfig;
    config.SetKeyMap(m_fourKeys);
    config.SetKeyMap6(m_sixKeys);
    // Packs the bytes in the order the constructor unpacked them: 30 and 44 give 0x2C1E. The two
    // bytes not shown as drum keys go back unchanged. The cast comes before the shift so that the
    // top byte is shifted as unsigned.
    uint32_t drums = 0;
    for (size_t i = 0; i < m_extraKeys.size(); ++i) {
        drums |= static_cast<uint32_t>(m_extraKeys[i]) << (8 * i);
    }
    config.SetDrumKeys(drums);
    for (size_t i = 0; i < 3; ++i) {
        if (m_volumes[i] != nullptr) {
            // The saved volumes replace the ones found at opening, so closing after a save keeps
            // them. Without a slider the earlier value is written back.
            m_openVolumes[i] = VolumeOf(m_volumes[i]->GetPosition());
        }
    }
    config.SetBgVolume(m_openVolumes[0]);
    config.SetSeVolume(m_openVolumes[1]);
    config.SetGameMusicVolume(m_openVolumes[2]);
    config.SetScreenLight(IsChecked("screenlight_open") ? 1 : 0);
    // Must follow SetScreenLight, because it reads the option from the record.
    ApplyScreenLight();
    config.SetNotePadPos(IsChecked("notespadpos_centert") ? 1 : 0);
    config.SetPlayerEffects(IsChecked("effect_player") ? 1 : 0);
    config.SetSceneEffects(IsChecked("effect_sence") ? 1 : 0);
    config.SetViewFixed(IsChecked("view_fixation") ? 1 : 0);
    config.SetCallOpen(IsChecked("call_open") ? 1 : 0);
    if (m_transparency != nullptr) {
        config.SetNoteTransparency(VolumeOf(m_transparency->GetPosition()));
    }
    // The record's value is reduced to 0 or 1 before comparing, so any nonzero value equals a
    // choice of 1 and the window is switched only on a real change.
    if (m_windowChoice != (config.GetFullScreen() != 0 ? 1 : 0)) {
        config.SetFullScreen(m_windowChoice);
        if (g_pWindowWnd != nullptr) {
            g_pWindowWnd->SetFullScreen(m_windowChoice != 0);
        }
        m_windowModeChanged = 1;
    }
    // Stays last, after all the setters, so that the options sent include every change made above.
    config.SendOptions();
}

void COptionDlg::Defaults() {
    if (g_pGameConfig == nullptr) {
        return;
    }
    CGameConfig& config = *g_pGameConfig;
    // Changes the shared record at once, not just the dialog's copies, but sends nothing; only
    // Save does that. The working key arrays must be copied again afterwards, or the next Save
    // would write the old keys back.
    config.ResetToDefaults();
    std::copy_n(config.GetFourKeyCodes().begin(), FOUR_KEYS, m_fourKeys.begin());
    std::copy_n(config.GetSixKeyCodes().begin(), SIX_KEYS, m_sixKeys.begin());
    const uint32_t drums = config.GetDrumKeys();
    for (size_t i = 0; i < m_extraKeys.size(); ++i) {
        m_extraKeys[i] = static_cast<uint8_t>(drums >> (8 * i));
    }
    ShowAllKeys();
    // The volumes heard follow the sliders shown.
    config.SetBgVolume(config.GetBgVolume());
    config.SetSeVolume(config.GetSeVolume());
    config.SetGameMusicVolume(config.GetGameMusicVolume());
    // This also makes the default volumes the ones restored on closing, so closing after Defaults
    // does not bring the earlier volumes back.
    ShowRecord();
    ApplyScreenLight();  // the glow follows the default at once
}

void COptionDlg::ApplyScreenLight() {
    if (g_pGaussianBlur != nullptr && g_pGameConfig != nullptr) {
        g_pGaussianBlur->m_enabled = g_pGameConfig->GetScreenLight() != 0;
    }
}

void COptionDlg::CloseUnsaved() {
    // Set before the volumes are restored, so that OnVolume ignores whatever a slider still
    // reports. Nothing in the class clears it again, so a closed dialog cannot be reused for
    // volume changes.
    m_closing = 1;
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetBgVolume(m_openVolumes[0]);
        g_pGameConfig->SetSeVolume(m_openVolumes[1]);
        g_pGameConfig->SetGameMusicVolume(m_openVolumes[2]);
    }
    Close();
}

void COptionDlg::Cancel() {
    CloseUnsaved();
}

void COptionDlg::OnCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CloseUnsaved();
}

void COptionDlg::OnSaveClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Save();
}

void COptionDlg::OnDefaultClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Defaults();
}

// --- the security password's switch -------------------------------------------------------

void COptionDlg::OnPasswordSwitch(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    // Switching on needs no password: the flag is set first, then sent.
    if (sender != nullptr && sender->GetName() == "SPon") {
        SetChecked("SPon", true);
        SetChecked("SPoff", false);
        password.m_enabled = 1;
        password.SendOnOff();
    } else {
        // Off only once the password is given; the answer (2156) decides.
        SetChecked("SPoff", false);
        password.RequestPassword();
    }
}

void COptionDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || msg->GetID() != MSG_SECURITY_PASSWORD_RESULT) {
        return;
    }
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    // The answer is handed over before the switch is redrawn, because ShowPasswordSwitch shows
    // whatever m_enabled holds by then.
    password.OnOffReply(*msg);
    password.SendOnOff();
    // The password state is updated even when the layout is not loaded; only the redraw needs the
    // controls.
    if (IsCreated()) {
        ShowPasswordSwitch();
    }
}
