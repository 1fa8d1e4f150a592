// The whole client against the sandbox, played as a person at the keyboard or on the dance mat
// plays it: every input goes through the platform's event queue (clicks at the controls as the
// screen places them, typed text, the lane keys of the player's own layout, the mat's buttons as
// joystick events), and what the walk checks is what the player sees on the screen or what the
// server heard. The device is chosen on the server selection as a player chooses it, and the
// song is played after the hall, whose entry sets which device's keys play.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/statis/StatisticStageDlg.h"
#include "platform/Gbk.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/hall/StateCommunityHall.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr auto PLAYER_WALK_LIMIT = std::chrono::seconds(150 * WALK_BUDGET_SCALE);
constexpr int  SAMPLE_SONG_NOTES = 64;

// PERFECT, COOL, BAD and MISS.
using Counts = std::array<int, 4>;

// What the server heard of the player's song: each group's report summed.
Counts ReportedCounts(const std::string& out) {
    const std::regex report(R"(report (\d+): (\d+) (\d+) (\d+) (\d+), combo)");
    Counts           sums{};
    for (auto it = std::sregex_iterator(out.begin(), out.end(), report);
         it != std::sregex_iterator(); ++it) {
        for (size_t i = 0; i < sums.size(); ++i) {
            sums[i] += std::stoi((*it)[i + 2]);
        }
    }
    return sums;
}

// The player's row of the result screen as it reads: the row whose name is the player's.
bool ResultRowOf(const std::string& nickname, Counts& counts) {
    for (int row = 1; row <= 6; ++row) {
        const std::string n    = std::to_string(row);
        const auto* const nick = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("nick" + n);
        if (nick == nullptr || nick->GetText() != nickname) {
            continue;
        }
        int i = 0;
        for (const char* column : {"perfect", "cool", "bad", "miss"}) {
            const auto* const cell = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlNumLabel>(column + n);
            counts[static_cast<size_t>(i++)] = cell != nullptr ? cell->GetShownValue() : -1;
        }
        return true;
    }
    return false;
}

// The screen rectangle of each quad a draw put down: six vertices a quad in a list, else the
// whole draw; x and y lead every vertex of the 2D formats.
std::vector<DevRect> DrawnQuads(const CapturedDraw& draw) {
    std::vector<DevRect> quads;
    const size_t         n     = draw.VertexCount();
    const size_t         group = draw.type == PrimitiveType::TriangleList && n % 6 == 0 ? 6 : n;
    for (size_t first = 0; group > 0 && first + group <= n; first += group) {
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (size_t i = first; i < first + group; ++i) {
            const VtxPosColor v = draw.Vertex<VtxPosColor>(i);
            left = std::min(left, v.x), right = std::max(right, v.x);
            top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        }
        quads.push_back(
            {static_cast<int32_t>(std::lround(left)), static_cast<int32_t>(std::lround(top)),
             static_cast<int32_t>(std::lround(right)), static_cast<int32_t>(std::lround(bottom))});
    }
    return quads;
}

// Frames of the bulletin over the keys a song walk looks at.
constexpr int BULLETIN_FRAMES_LOOKED_AT = 30;

// What a frame showed of the bulletin and the judgement line's keys: the bulletin's band (an
// untextured bar across the screen's width below its top), the keys' pictures.
struct BulletinOverKeys {
    std::vector<DevRect> bands, keys;
};
BulletinOverKeys SeenInFrame(const std::vector<CapturedDraw>& draws) {
    std::vector<TextureId> keyTextures;
    if (g_pTextureMgr != nullptr && !draws.empty()) {
        const CScopedPack pack("Datas\\NoteImage.bin");
        for (int lane = 0; lane < 4; ++lane) {
            const std::string n = std::to_string(lane);
            for (const std::string& name :
                 {"Idle" + n + "a.png", "Idle" + n + "b.png", "Press" + n + ".png"}) {
                const uint32_t handle = g_pTextureMgr->Load("Receptor\\" + name, 1, true, true);
                keyTextures.push_back(g_pTextureMgr->GetD3DTexture(handle));
            }
        }
    }
    BulletinOverKeys seen;
    for (const CapturedDraw& draw : draws) {
        const bool key = draw.texture != 0 && std::find(keyTextures.begin(), keyTextures.end(),
                                                        draw.texture) != keyTextures.end();
        for (const DevRect& quad : DrawnQuads(draw)) {
            if (key) {
                seen.keys.push_back(quad);
            } else if (draw.texture == 0 && quad.left <= 0 && quad.right >= 800 && quad.top > 0 &&
                       quad.bottom - quad.top <= 24) {
                seen.bands.push_back(quad);
            }
        }
    }
    return seen;
}

// The options on the lobby page, as a player sets keys: "信息咨询", its "游戏设置", the key page,
// for each slot to bind a click on its key cap and the key pressed, then "保存" and "关闭".
class COptionsVisit {
public:
    struct Binding {
        const char*  cap;  // the slot's key picture
        SDL_Scancode key;
    };
    explicit COptionsVisit(std::vector<Binding> bindings) : m_bindings(std::move(bindings)) {}

    // One frame of the visit; true from the frame the dialog has gone.
    bool Step(int settled) {
        const auto* const hall   = Current<CStateCommunityHall>();
        CDialogBase* const dialog = hall != nullptr ? hall->GetDialog(HallDialog::Options) : nullptr;
        const bool         calm   = !g_pMrvUIMgr->IsAnyEffectUnderway();
        m_frames                  = m_frames + 1;
        switch (m_leg) {
            case Leg::Menu:
                if (settled > 2) {
                    ClickControl("lobbyhouse");  // 信息咨询
                    Next(Leg::Item);
                }
                return false;
            case Leg::Item:
                if (ControlTakesClicks("Formal_Pop4") && calm && m_frames > 2) {
                    ClickControl("Formal_Pop4");  // 游戏设置
                    Next(Leg::KeyPage);
                }
                return false;
            case Leg::KeyPage:
                if (dialog != nullptr && dialog->IsOpened() && calm && m_frames > 2) {
                    ClickControl("OptionKeyCheck");
                    Next(Leg::Cap);
                }
                return false;
            case Leg::Cap:
                if (m_bound == m_bindings.size()) {
                    Next(Leg::Save);
                } else if (ControlTakesClicks(m_bindings[m_bound].cap) && m_frames > 2) {
                    ClickControl(m_bindings[m_bound].cap);
                    Next(Leg::Key);
                }
                return false;
            case Leg::Key:
                if (m_frames > 2) {
                    PushKey(m_bindings[m_bound++].key);
                    Next(Leg::Cap);
                }
                return false;
            case Leg::Save:
                if (m_frames > 2) {
                    ClickControl("save");
                    Next(Leg::Close);
                }
                return false;
            case Leg::Close:
                if (m_frames > 2) {
                    ClickControl("close");
                    Next(Leg::Gone);
                }
                return false;
            case Leg::Gone:
                return dialog == nullptr && calm && settled > 2;
        }
        return false;
    }

private:
    enum class Leg { Menu, Item, KeyPage, Cap, Key, Save, Close, Gone };
    void Next(Leg leg) {
        m_leg    = leg;
        m_frames = 0;
    }
    std::vector<Binding> m_bindings;
    size_t               m_bound  = 0;
    Leg                  m_leg    = Leg::Menu;
    int                  m_frames = 0;
};

// The best combo the player's reports named.
int ReportedCombo(const std::string& out) {
    const std::regex report(R"(report \d+: \d+ \d+ \d+ \d+, combo (\d+))");
    int              best = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), report);
         it != std::sregex_iterator(); ++it) {
        best = std::max(best, std::stoi((*it)[1]));
    }
    return best;
}

// A row of a result table as it reads: its frame shown, the name, the counts, combo and score.
struct ShownRow {
    bool        shown = false;
    std::string name;
    Counts      counts{-1, -1, -1, -1};
    int         combo                             = -1;
    int         score                             = -1;
    bool        operator==(const ShownRow&) const = default;
};

int ShownNumber(Ctl2D::CCtlWindow* under, const std::string& name) {
    const auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(FindScreenControl(under, name));
    return number != nullptr ? number->GetShownValue() : -1;
}

// The rows of the dialog's table, top to bottom.
std::vector<ShownRow> TableRows(Ctl2D::CCtlWindow* dialog, int rows) {
    std::vector<ShownRow> table;
    for (int row = 1; row <= rows; ++row) {
        const std::string n     = std::to_string(row);
        const auto* const frame = FindScreenControl(dialog, "Rank" + n);
        const auto* const nick =
            dynamic_cast<const Ctl2D::CCtlLabel*>(FindScreenControl(dialog, "nick" + n));
        ShownRow shown;
        shown.shown = frame != nullptr && frame->IsShownFlag();
        shown.name  = nick != nullptr ? nick->GetText() : std::string();
        int i       = 0;
        for (const char* column : {"perfect", "cool", "bad", "miss"}) {
            shown.counts[size_t(i++)] = ShownNumber(dialog, column + n);
        }
        shown.combo = ShownNumber(dialog, "combo" + n);
        shown.score = ShownNumber(dialog, "score" + n);
        table.push_back(shown);
    }
    return table;
}

// The table's shown rows come first and each names its player: no empty row among them.
void ExpectNoEmptyRow(const std::vector<ShownRow>& table, size_t players) {
    size_t shown = 0;
    for (size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        if (table[row].shown) {
            EXPECT_EQ(row, shown) << "a shown row after an empty one";
            EXPECT_FALSE(table[row].name.empty()) << "a shown row without a name";
            ++shown;
        }
    }
    EXPECT_EQ(shown, players) << "a row for each player who danced";
}

// The match play screen's ranking as it stands: each dancer's name and the score beside it.
std::map<std::string, int> PlayRanking() {
    std::map<std::string, int> ranking;
    for (int row = 0; row < 6; ++row) {
        const auto* const nick =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("nick" + std::to_string(row));
        const auto* const score =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("score" + std::to_string(row));
        if (nick != nullptr && score != nullptr && nick->IsShownFlag() &&
            !nick->GetText().empty() && !score->GetText().empty()) {
            ranking[nick->GetText()] = std::stoi(score->GetText());
        }
    }
    return ranking;
}

// Every text a shown label holds on any layer: what the player can read.
void ShownTexts(const Ctl2D::CCtlWindow* at, std::vector<std::string>& texts) {
    for (const Ctl2D::CCtlWindow* child = at != nullptr ? at->GetFirstChild() : nullptr;
         child != nullptr; child        = child->GetNextSibling()) {
        if (!child->IsShownFlag()) {
            continue;
        }
        if (const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(child);
            label != nullptr && !label->GetText().empty()) {
            texts.push_back(GbkToUtf8(label->GetText()));
        }
        ShownTexts(child, texts);
    }
}
std::vector<std::string> ReadableTexts() {
    std::vector<std::string> texts;
    for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
        ShownTexts(g_pMrvUIMgr->GetLayerRoot(layer), texts);
    }
    return texts;
}

// The open box's own answer: the level-up's OK, a notice's close, a question's yes.
bool AnswerTheBox() {
    if (g_pMrvUIMgr->GetMessageBox() == nullptr) {
        return false;
    }
    for (const char* button : {"Bnt_OK_Upgrate", "Dialog-Close", "Dialog-OK", "Dialog-Yes"}) {
        if (ControlTakesClicks(button)) {
            ClickControl(button);
            return true;
        }
    }
    return false;
}

// The sandbox of the match walks: the match room at once, its dancers standing, its match three
// seconds after the room asks for its countdown.
TestServerOptions MatchSandbox() {
    return {.runTimeoutMs = 0,
            .params       = QuietWalkParams({{"notices", "0"},
                                             {"match_room_ms", "1000"},
                                             {"match_walk_ms", "0"},
                                             {"match_start_ms", "3000"},
                                             {"stage_guest_ms", "0"}}),
            .testClock    = true};
}

// A result table as a player reads it: once its rows have stood a second unchanged (they roll up
// to their figures).
class CStandingTable {
public:
    bool Stood(Ctl2D::CCtlWindow* dialog, int rows) {
        std::vector<ShownRow> now = TableRows(dialog, rows);
        m_still                   = now == m_rows ? m_still + 1 : 0;
        m_rows                    = std::move(now);
        return m_still > 60;
    }
    const std::vector<ShownRow>& Rows() const { return m_rows; }

private:
    std::vector<ShownRow> m_rows;
    int                   m_still = 0;
};

// The match channel's page after a match, read frame by frame: it comes with the match's closing
// notice over it, which is answered once read. True once the page stands alone and its "enter"
// takes a click. A box over the page holds the screen's input, so the page's own frames count.
class CPageAfterMatch {
public:
    bool Step() {
        if (!Running(STATE_WEB) || ++m_frames <= 30) {
            return false;
        }
        const std::vector<std::string> texts = ReadableTexts();
        m_texts.insert(m_texts.end(), texts.begin(), texts.end());
        m_noticed = AnswerTheBox() || m_noticed;
        return m_noticed && g_pMrvUIMgr->GetMessageBox() == nullptr && ControlTakesClicks("enter");
    }
    // Everything it showed names no settings to mend.
    void ExpectNoSettingsInstruction() const {
        EXPECT_FALSE(m_texts.empty());
        for (const std::string& text : m_texts) {
            EXPECT_EQ(text.find("web_page"), std::string::npos) << text;
            EXPECT_EQ(text.find("设置文件"), std::string::npos) << text;
        }
    }

private:
    std::vector<std::string> m_texts;
    bool                     m_noticed = false;
    int                      m_frames  = 0;
};

class PlayerWalk : public CWalkFixture {
protected:
    // A dance mat on the machine, as SDL's virtual joystick: plugged in once the client's input
    // has started, so the client finds it as a player's mat that was plugged in.
    SDL_JoystickID PlugInMat() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DANCE_PAD, 0, 10, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index >= 0 ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    }

    // The main road: the typed login, the device chosen, the hall's lobby page (and the options
    // visited there, when given), a room created, its start, the whole sample song played on
    // `keys` (none: the layout's first set) and its result screen, and back in the room. Returns
    // the result screen's counts of the player's row; the server's output is kept in `m_out`.
    Counts PlayTheSampleSong(PlayerDevice::Kind device, COptionsVisit* options = nullptr,
                             std::array<SDL_Scancode, 4> keys = {}) {
        // A bulletin runs across the song's start: over the board, clear of its keys.
        CTestServer server(
            TestServerScript::Sandbox(),
            {.runTimeoutMs = 0,
             .params       = QuietWalkParams({{"notices", "0"}, {"bulletin_on_start_ms", "1000"}}),
             .testClock    = true});
        EXPECT_NE(server.GetPort(), 0) << server.GetOutput();

        const bool mat = device == PlayerDevice::Kind::DanceMat;
        enum class Step { Approach, Options, Create, Confirm, Room, Playing, Result, Back, Done };
        Step          step = Step::Approach;
        CHallApproach approach(CHallApproach::Goal::LobbyPage, "walker",
                               mat ? "blanketmode" : "keyboardmode");
        CNotePlayer   player({.keys = keys}, true);
        Counts        shown{-1, -1, -1, -1};
        int           restFrames = 0;
        bool          plugged    = !mat;
        int           bulletinOverKeys = 0;  // frames that showed the bulletin with the keys
        std::string   keyUnderBulletin;      // the first key the bulletin ran over

        const auto frame = [&](int settled) {
            if (!plugged) {
                player  = CNotePlayer({device, PlugInMat()}, true);
                plugged = true;
            }
            switch (step) {
                case Step::Approach:
                    if (approach.Step(settled)) {
                        step = options != nullptr ? Step::Options : Step::Create;
                    }
                    break;
                case Step::Options:
                    if (options->Step(settled)) {
                        step = Step::Create;
                    }
                    break;
                case Step::Create:
                    PushClick(HALL_CREATE_ROOM);
                    step = Step::Confirm;
                    break;
                case Step::Confirm:
                    if (ControlTakesClicks("Dialog-OK") && settled > 2) {
                        ClickControl("Dialog-OK");
                        step = Step::Room;
                    }
                    break;
                case Step::Room:
                    if (Running(STATE_ROOM) && settled > 30) {
                        PushClick(ROOM_START);
                        step = Step::Playing;
                    }
                    break;
                case Step::Playing:
                    if (CStateGameplay* const play = Current<CStateGameplay>()) {
                        player.Step(*play);
                        // The frames are looked at while the bulletin runs, copying their
                        // vertices only then, and only for a few frames: the band and the keys
                        // stand still, and copying a whole song's frames slows the walk tenfold.
                        m_captureDraws = g_pNoticeBoard != nullptr && g_pNoticeBoard->IsShowing() &&
                                         bulletinOverKeys < BULLETIN_FRAMES_LOOKED_AT;
                        const BulletinOverKeys now = SeenInFrame(m_frameDraws);
                        for (const DevRect& band : now.bands) {
                            bulletinOverKeys += now.keys.empty() ? 0 : 1;
                            for (const DevRect& key : now.keys) {
                                if ((key.top < band.bottom && key.bottom > band.top) &&
                                    keyUnderBulletin.empty()) {
                                    keyUnderBulletin =
                                        "the bulletin's band (y " + std::to_string(band.top) +
                                        " to " + std::to_string(band.bottom) +
                                        ") runs over a key at (" + std::to_string(key.left) + ", " +
                                        std::to_string(key.top) + ") to (" +
                                        std::to_string(key.right) + ", " +
                                        std::to_string(key.bottom) + ")";
                                }
                            }
                        }
                        if (ControlTakesClicks("ok")) {
                            step = Step::Result;
                        }
                    }
                    break;
                case Step::Result: {
                    m_captureDraws = false;
                    // The rows roll up to their counts; read once they have stood a second.
                    Counts     now{};
                    const bool found = ResultRowOf("walker", now);
                    restFrames       = found && now == shown ? restFrames + 1 : 0;
                    shown            = now;
                    if (restFrames > 60) {
                        ClickControl("ok");
                        step = Step::Back;
                    }
                    break;
                }
                case Step::Back:
                    if (Running(STATE_ROOM) && settled > 2) {
                        step = Step::Done;
                    }
                    break;
                case Step::Done:
                    break;
            }
            return step == Step::Done;
        };
        const WalkRun run = RunWalk(server, PLAYER_WALK_LIMIT, frame, WalkDevice::Capture);
        m_captureDraws    = false;
        m_out             = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
        EXPECT_GT(bulletinOverKeys, 0) << "the bulletin ran across the song's keys";
        EXPECT_EQ(keyUnderBulletin, "");
        return shown;
    }

    std::string m_out;
};

// Most of `heard` PERFECT or COOL, as a player who presses on the beat earns.
void ExpectPlayedWell(const Counts& heard, int notes, const std::string& out) {
    EXPECT_GE((heard[0] + heard[1]) * 10, notes * 9)
        << "PERFECT " << heard[0] << ", COOL " << heard[1] << ", BAD " << heard[2] << ", MISS "
        << heard[3] << "\n"
        << out;
}

// Every note pressed at its moment on the device chosen: the server hears the whole song as
// played, and the result screen shows what it heard. The keyboard plays on a fast machine's
// frames, the mat on a slow one's.
struct DeviceCase {
    PlayerDevice::Kind device;
    uint32_t           stepMs;
    const char*        chosen;  // what the server hears of the choice
    const char*        name;
};
class PlayerDeviceWalk : public PlayerWalk, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PlayerDeviceWalk, TheSampleSongIsPlayedAfterTheHall) {
    m_stepMs           = GetParam().stepMs;
    const Counts shown = PlayTheSampleSong(GetParam().device);
    const Counts heard = ReportedCounts(m_out);
    EXPECT_EQ(heard[0] + heard[1] + heard[2] + heard[3], SAMPLE_SONG_NOTES) << m_out;
    ExpectPlayedWell(heard, SAMPLE_SONG_NOTES, m_out);
    EXPECT_EQ(shown, heard) << "the result screen's row of the player";
    EXPECT_NE(m_out.find(GetParam().chosen), std::string::npos) << "the device chosen";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PlayerDeviceWalk,
    ::testing::Values(
        DeviceCase{PlayerDevice::Kind::Keyboard, WALK_SMOOTH_STEP_MS, "device 1", "Keyboard"},
        DeviceCase{PlayerDevice::Kind::DanceMat, WALK_STEP_MS, "device 0", "DanceMat"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys set in the options play their lanes, and "保存" keeps the layouts it did not change: the
// player binds J to the first set's ← by a click on its key cap and the key, saves, and plays the
// song on J with the second set's S W D; the server hears the options saved and every note hit.
TEST_F(PlayerWalk, KeysSavedInTheOptionsPlayTheirLanes) {
    m_stepMs = WALK_SMOOTH_STEP_MS;
    COptionsVisit options({{"Label4-1", SDL_SCANCODE_J}});
    const Counts  shown = PlayTheSampleSong(
        PlayerDevice::Kind::Keyboard, &options,
        {SDL_SCANCODE_J, SDL_SCANCODE_S, SDL_SCANCODE_W, SDL_SCANCODE_D});
    EXPECT_NE(m_out.find("options saved, four keys 24 d0 c8 cd 1e 1f 11 20"), std::string::npos)
        << m_out;
    const Counts heard = ReportedCounts(m_out);
    EXPECT_EQ(heard[0] + heard[1] + heard[2] + heard[3], SAMPLE_SONG_NOTES) << m_out;
    ExpectPlayedWell(heard, SAMPLE_SONG_NOTES, m_out);
    EXPECT_EQ(shown, heard) << "the result screen's row of the player";
}

// A match on the keyboard: the match lobby sets which device's keys play, as the hall does, and
// each of the five rounds' hits reach the server. The result screen shows what the server heard:
// the player's row the reports' counts and best combo, every dancer's row the score the play
// screen's ranking last showed, in the order of those scores, with no empty row. Its OK leads to
// the match channel's page, which names no settings, and from there "返回" to the server
// selection.
TEST_F(PlayerWalk, AKeyboardPlayerPlaysAMatchAfterTheMatchLobby) {
    CTestServer server(TestServerScript::Sandbox(), MatchSandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Match, Result, Page, Back, Done };
    Step                       step = Step::Selection;
    CSelectionApproach         selection("matcher", "keyboardmode");
    CNotePlayer                player({}, true);
    std::map<std::string, int> ranking;
    CStandingTable             table;
    CPageAfterMatch            page;
    const WalkRun              run = RunWalk(server, PLAYER_WALK_LIMIT, [&](int settled) {
        auto* const match = Current<CStateGameplayMatch>();
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Match;
                }
                break;
            case Step::Match:
                if (match != nullptr) {
                    player.Step(*match);
                    if (match->GetResultDialog() == nullptr) {
                        for (const auto& [name, score] : PlayRanking()) {
                            ranking[name] = score;
                        }
                    } else {
                        step = Step::Result;
                    }
                }
                break;
            case Step::Result: {
                const CStatisticDlg* const dlg =
                    match != nullptr ? match->GetResultDialog() : nullptr;
                if (dlg == nullptr || AnswerTheBox()) {
                    break;
                }
                if (table.Stood(dlg->GetRootWindow(), 6) && ControlTakesClicks("ok")) {
                    ClickControl("ok");
                    step = Step::Page;
                }
                break;
            }
            case Step::Page:
                if (page.Step()) {
                    ClickControl("back");
                    step = Step::Back;
                }
                break;
            case Step::Back:
                if (Running(STATE_LOBBY_SEL) && settled > 2) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out   = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    const Counts      heard = ReportedCounts(out);
    const int         notes = heard[0] + heard[1] + heard[2] + heard[3];
    EXPECT_GT(notes, 0) << out;
    ExpectPlayedWell(heard, notes, out);
    EXPECT_NE(out.find("match results"), std::string::npos) << out;

    const std::vector<ShownRow>& rows = table.Rows();
    ExpectNoEmptyRow(rows, ranking.size());
    const auto own = std::find_if(rows.begin(), rows.end(),
                                  [](const ShownRow& row) { return row.name == "matcher"; });
    ASSERT_NE(own, rows.end()) << "no row of the player's";
    EXPECT_EQ(own->counts, heard) << "the player's counts as the server heard them\n" << out;
    EXPECT_EQ(own->combo, ReportedCombo(out)) << out;
    for (size_t row = 0; row < rows.size() && rows[row].shown; ++row) {
        SCOPED_TRACE(GbkToUtf8(rows[row].name));
        ASSERT_TRUE(ranking.contains(rows[row].name)) << "a row of no dancer's";
        EXPECT_EQ(rows[row].score, ranking.at(rows[row].name)) << "the score the play showed";
        if (row > 0) {
            EXPECT_LE(rows[row].score, rows[row - 1].score) << "placed by score";
        }
    }
    page.ExpectNoSettingsInstruction();
}

// A stage match on the keyboard: the player dances the first stage well and goes on, dances the
// second and gives up. The final ranking has a row for each player, the opponent taking none,
// with no empty row among them; its OK leads to the match channel's page, which names no
// settings.
TEST_F(PlayerWalk, AKeyboardPlayerGoesOnAfterTheFirstStageAndGivesUpAfterTheSecond) {
    CTestServer server(TestServerScript::Sandbox(), MatchSandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, FirstStage, SecondStage, Ranking, Page, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection("stager", "keyboardmode");
    CNotePlayer        player({}, true);
    CStandingTable     table;
    CPageAfterMatch    page;
    const auto         stageDialog = [](uint8_t index) -> CStatisticStageDlg* {
        auto* const               match = Current<CStateGameplayMatch>();
        CStatisticStageDlg* const dlg = match != nullptr ? match->GetStageDialog() : nullptr;
        return dlg != nullptr && dlg->IsCreated() && dlg->GetStageIndex() == index ? dlg : nullptr;
    };
    const WalkRun     run = RunWalk(server, PLAYER_WALK_LIMIT, [&](int settled) {
        if (auto* const match = Current<CStateGameplayMatch>()) {
            player.Step(*match);
        }
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::FirstStage;
                }
                break;
            case Step::FirstStage:
                if (stageDialog(0) != nullptr && ControlTakesClicks("stage_continute")) {
                    ClickControl("stage_continute");
                    step = Step::SecondStage;
                }
                break;
            case Step::SecondStage:
                if (stageDialog(1) != nullptr && ControlTakesClicks("stage_over")) {
                    ClickControl("stage_over");
                    step = Step::Ranking;
                }
                break;
            case Step::Ranking: {
                // The ranking takes the place of the leave question; read once it has stood a
                // second, then its OK.
                const CStatisticStageDlg* const dlg = stageDialog(1);
                if (dlg == nullptr) {
                    break;
                }
                if (table.Stood(dlg->GetRootWindow(), 5) && ControlTakesClicks("ok")) {
                    ClickControl("ok");
                    step = Step::Page;
                }
                break;
            }
            case Step::Page:
                if (page.Step()) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    for (const char* line :
         {"stage 1 result", "stage goes on", "stage 2 result", "stage given up", "stage ranking"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // The stager and the three sample dancers; the opponent in seat 0 is not ranked.
    const std::vector<ShownRow>& rows = table.Rows();
    ExpectNoEmptyRow(rows, 4);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const ShownRow& row) { return row.name == "stager"; }));
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const ShownRow& row) {
        return row.name == Gbk("街舞达人");
    })) << "the opponent ranked";
    page.ExpectNoSettingsInstruction();
}

}  // namespace
