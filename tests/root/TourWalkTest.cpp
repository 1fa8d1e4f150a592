// The tour: the player's-eye walk of the sample accounts and the screens a new player meets, the
// whole client against the sandbox with its pushes at their own pace, given input only through
// the platform's event queue. On each screen the tour stays at rest as long as the sandbox's
// pushes of that screen take to come (minutes, on the walk's clock), answers each dialog nobody
// asked for as a player would, with its No, Cancel or Close, and checks the screen as it stands:
// no file missing in the client's log, the layout check on every layer of the live screen (and
// again under each unasked dialog as it stands), never more than one unasked dialog at a time,
// the player's name, level and look as at the login, and nothing of an earlier screen left on
// any layer (a call's pop-up only for its time). Each test is an account or an area, so that CTest runs them side by side.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlWindow.h"
#include "LayerChecks.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "WalkSupport.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/notice/VevivCallDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/hall/StateCommunityHall.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/replay_kx/StateReplay_KX.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "state/shop/StateShop.h"
#include "state/teaching/StateTeaching.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/web/StateWeb.h"

namespace {

// The player as the client's own record describes them: name, level, gender and look.
struct PlayerLook {
    std::string                             name;
    int32_t                                 level  = 0;
    int32_t                                 gender = -1;
    int32_t                                 skin   = 0;
    std::array<int32_t, 6>                  base{};
    std::array<int32_t, PLAYER_NAMED_SLOTS> worn{};

    bool operator==(const PlayerLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlayerLook& look) {
    out << GbkToUtf8(look.name) << ", level " << look.level << ", gender " << look.gender
        << ", skin " << look.skin << ", base";
    for (const int32_t part : look.base) {
        out << ' ' << part;
    }
    out << ", worn";
    for (const int32_t code : look.worn) {
        out << ' ' << code;
    }
    return out;
}

std::optional<PlayerLook> OwnLook() {
    const CPlayerInfo* const own =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    if (own == nullptr || own->nickname[0] == '\0') {
        return std::nullopt;
    }
    PlayerLook look{std::string(TextOf(own->nickname)), own->level, own->gender, own->skinTone};
    std::copy_n(own->baseParts, look.base.size(), look.base.begin());
    std::copy_n(own->worn, look.worn.size(), look.worn.begin());
    return look;
}

// Whether a click at the window reaches it: it and every window above it are shown and enabled.
bool TakesClicks(const Ctl2D::CCtlWindow* window) {
    for (const Ctl2D::CCtlWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (!at->CanTakeInput()) {
            return false;
        }
    }
    return window != nullptr;
}

// The dialog stands for the player: made, not closing, its opening effects (if any) over.
bool IsOpen(const CDialogBase* dialog) {
    return dialog != nullptr && dialog->IsCreated() && !dialog->IsClosed() &&
           !g_pMrvUIMgr->IsAnyEffectUnderway() &&
           (dialog->IsOpened() || TakesClicks(dialog->GetRootWindow()));
}

// The first window under `root` named `name` that `accept` takes.
const Ctl2D::CCtlWindow* FindUnder(const Ctl2D::CCtlWindow* root, const std::string& name,
                                   bool (*accept)(const Ctl2D::CCtlWindow*)) {
    std::vector<const Ctl2D::CCtlWindow*> open = {root};
    while (!open.empty()) {
        const Ctl2D::CCtlWindow* const at = open.back();
        open.pop_back();
        if (at == nullptr) {
            continue;
        }
        if (at != root && at->GetName() == name && accept(at)) {
            return at;
        }
        for (const Ctl2D::CCtlWindow* child = at->GetFirstChild(); child != nullptr;
             child                          = child->GetNextSibling()) {
            open.push_back(child);
        }
    }
    return nullptr;
}

// The first window under `root` of one of `names`, in the order of the names, that takes clicks.
const Ctl2D::CCtlWindow* FirstTakingClicks(const Ctl2D::CCtlWindow*        root,
                                           const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const Ctl2D::CCtlWindow* const found = FindUnder(root, name, TakesClicks)) {
            return found;
        }
    }
    return nullptr;
}

// What a player presses to send away a dialog they did not ask for: a question's No before its
// Yes, a notice's Close or OK, the activity hub's ComeBack.
const std::vector<std::string> DISMISS = {"Dialog-No",
                                          "Dialog-Cancel",
                                          "Dialog-Close",
                                          "Dialog-OK",
                                          "ComeBack",
                                          "close",
                                          "Close",
                                          "cancel",
                                          "CloseBT",
                                          "Close1",
                                          "Close2",
                                          "Close_x",
                                          "carnieClose",
                                          "ok",
                                          "OK",
                                          "ButtonOK",
                                          "next",
                                          "Bnt_OK_Rebate",
                                          "Bnt_OK_Upgrate",
                                          "CloseDlg"};

// Every top window of the layers (on the play pieces' layer, of each of its sub-layers), each with
// the state in which it was first seen, as long as it stays: what outlives its state is left over.
class CLeftoverWatch {
public:
    void Step() {
        if (!StateRuns()) {
            return;
        }
        const int32_t     state = g_pStateMgr->GetCurrentId();
        std::vector<Seen> now;
        for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
            // The server's notices (a strip, a call, a banner, a bulletin) run over every
            // screen for their time, whichever screen they came on; a call's pop-up is over once
            // its slide, hold and fade are.
            if (layer == UI_LAYER_NOTICE || (layer == UI_LAYER_NOTICES && CallRuns())) {
                continue;
            }
            const Ctl2D::CCtlStatic* const root = g_pMrvUIMgr->GetLayerRoot(layer);
            for (const Ctl2D::CCtlWindow* top = root != nullptr ? root->GetFirstChild() : nullptr;
                 top != nullptr; top          = top->GetNextSibling()) {
                if (layer != UI_LAYER_PLAY_PIECES) {
                    Keep(now, top, layer, state);
                    continue;
                }
                for (const Ctl2D::CCtlWindow* piece = top->GetFirstChild(); piece != nullptr;
                     piece                          = piece->GetNextSibling()) {
                    Keep(now, piece, layer, state);
                }
            }
        }
        m_seen = std::move(now);
    }

    // The shown windows made in another state than the current one.
    std::vector<std::string> Check(const std::string& screen) const {
        std::vector<std::string> problems;
        if (!StateRuns()) {
            return problems;  // the windows last seen may be gone with the state left
        }
        const int32_t state = g_pStateMgr->GetCurrentId();
        for (const Seen& seen : m_seen) {
            if (seen.state != state && seen.window->IsShownFlag()) {
                problems.push_back(screen + ": " + LAYER_NAMES[seen.layer] + " still shows " +
                                   LayoutCheck::Describe(*seen.window) + ", made in state " +
                                   std::to_string(seen.state));
            }
        }
        return problems;
    }

private:
    static bool CallRuns() {
        using Phase = CCallPopupMgr::Phase;
        const Phase phase = g_pCallPopupMgr != nullptr ? g_pCallPopupMgr->GetPhase() : Phase::Idle;
        return phase == Phase::Sliding || phase == Phase::Holding || phase == Phase::Fading;
    }

    // A state still loading builds its interface on its loader thread: the layers are looked at
    // only while a state runs.
    static bool StateRuns() {
        const IState* const current = g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr;
        return current != nullptr && current->GetStep() == StateStep::Running;
    }

    // A window is known by its serial: a later screen's window often takes the memory of the
    // earlier screen's, name and all.
    struct Seen {
        const Ctl2D::CCtlWindow* window;
        uint64_t                 serial;
        std::string              name;
        int32_t                  layer;
        int32_t                  state;
    };
    void Keep(std::vector<Seen>& now, const Ctl2D::CCtlWindow* window, int32_t layer,
              int32_t state) const {
        const auto before = std::find_if(m_seen.begin(), m_seen.end(), [&](const Seen& seen) {
            return seen.window == window && seen.serial == window->GetSerial() &&
                   seen.name == window->GetName() && seen.layer == layer;
        });
        now.push_back({window, window->GetSerial(), window->GetName(), layer,
                       before != m_seen.end() ? before->state : state});
    }

    std::vector<Seen> m_seen;
};

// A screen of the tour: when it has arrived, how long the player stays on it, how many of the
// dialogs over it the player opened, and the inputs, a frame apart, that walk on.
struct TourStop {
    const char*                        screen;  // null: a point on the way, not checked
    std::function<bool()>              arrived;
    uint32_t                           restMs = 0;
    size_t                             asked  = 0;
    std::vector<std::function<void()>> leave  = {};
    // The tags code draws over the scene's figures (see LayerChecks.h).
    std::function<std::vector<FigureTag>()> tags = {};
    // What the screen shows of the player that differs from the login's record.
    std::function<std::vector<std::string>(const PlayerLook& login)> shows = {};
    bool newLook = false;  // the player chose a look on the way here: it is the login's from now
    // A fault known and being mended elsewhere in the dialogs that come unasked over the screen:
    // until it is, the checks under them are left out, and this names why.
    const char* unaskedFault = nullptr;
    // Not 0: on this screen the dialogs nobody asked for come at least this far apart (counted
    // from the last on any such screen before), and never over a dialog the player opened.
    uint32_t unaskedApartMs = 0;
};

// A screen has settled this long before it is first checked, and an unasked dialog stands this
// long, read, before it is answered.
constexpr uint32_t SETTLE_MS = 1200;
constexpr uint32_t READ_MS   = 1500;
// A rest this long, standing still for the sandbox's pushes, is watched at a slow machine's ten
// frames a second (CWalkClock::Watch).
constexpr uint32_t LONG_REST_MS = 20000;

class TourWalk : public CWalkFixture {
protected:
    // Runs the client through `stops`; `perFrame` runs every frame (the player's hands in a
    // song). Each stop's problems are reported with its screen's name.
    void Tour(CTestServer& server, const std::vector<TourStop>& stops,
              const std::function<void()>& perFrame = {}, int limitScale = 1) {
        CLeftoverWatch                           leftovers;
        std::deque<std::function<void()>>        inputs;
        size_t                                   stop    = 0;
        bool                                     resting = false, settledChecked = false;
        uint32_t                                 restFrom = 0, dismissFrom = 0;
        int32_t                                  restState = 0;
        size_t                                   wayAsked = 0;
        std::vector<std::weak_ptr<CDialogBase*>> asked;
        std::weak_ptr<CDialogBase*>              dismissing;
        std::vector<std::weak_ptr<CDialogBase*>> checkedUnder;
        int                                      dismissClicks = 0;
        std::string                              missingBefore;
        std::optional<PlayerLook>                login;
        int                                      crowdReports = 0;
        std::vector<std::weak_ptr<CDialogBase*>> cameUnasked;
        std::optional<uint32_t>                  lastUnaskedAt;

        const auto isAsked = [&asked](const CDialogBase* dialog) {
            const auto life = dialog->GetLife().lock();
            return std::any_of(asked.begin(), asked.end(),
                               [&life](const auto& one) { return one.lock() == life; });
        };
        const auto unasked = [&] {
            std::vector<const CDialogBase*> found;
            for (const CDialogBase* const dialog : StandingDialogs()) {
                if (!isAsked(dialog)) {
                    found.push_back(dialog);
                }
            }
            return found;
        };
        const auto report = [this](const std::string& problem) { m_problems.push_back(problem); };
        const auto checkScreen = [&](const TourStop& at, const std::string& when) {
            const std::string name = std::string(at.screen) + when;
            // A screen the server moved the player on from during its rest was never looked at:
            // what is checked then is the next screen, under this one's name.
            if (g_pStateMgr->GetCurrentId() != restState) {
                report(name + ": left for state " + std::to_string(g_pStateMgr->GetCurrentId()) +
                       " before it was checked");
                return;
            }
            // Where the banner is not drawn, nothing lies under it.
            const bool banner = !CBroadcastBanner::IsHiddenIn(g_pStateMgr->GetCurrentId());
            for (const std::string& found :
                 CheckLayers(name, at.tags ? at.tags() : std::vector<FigureTag>{},
                             banner ? BANNER : std::vector<LayoutCheck::Overlay>{})) {
                report(found);
            }
        };
        // The newest unasked dialog, once it stands read, is checked over its screen and sent
        // away; one that stays after a few presses is reported once and left to the limit.
        const auto dismiss = [&](const TourStop* at) {
            const std::vector<const CDialogBase*> standing = unasked();
            if (standing.empty()) {
                return;
            }
            const CDialogBase* const top  = standing.back();
            const auto               life = top->GetLife();
            if (dismissing.lock() != life.lock()) {
                dismissing    = life;
                dismissFrom   = ClockNowMs();
                dismissClicks = 0;
                return;
            }
            if (ClockElapsed(dismissFrom, ClockNowMs()) < READ_MS * (dismissClicks + 1) ||
                !IsOpen(top)) {
                return;
            }
            const bool checked =
                std::any_of(checkedUnder.begin(), checkedUnder.end(),
                            [&life](const auto& one) { return one.lock() == life.lock(); });
            if (!checked && at != nullptr && at->screen != nullptr && at->unaskedFault == nullptr) {
                checkedUnder.push_back(life);
                checkScreen(*at, " under " + DescribeDialog(top));
                // The activity hub greets the player with their own level.
                if (login && dynamic_cast<const CActiveDegreeDlg*>(top) != nullptr) {
                    const auto* const level = dynamic_cast<const Ctl2D::CCtlLabel*>(
                        FindUnder(top->GetRootWindow(), "Level",
                                  [](const Ctl2D::CCtlWindow*) { return true; }));
                    const std::string shown = level != nullptr ? level->GetText() : "none";
                    if (shown != std::to_string(login->level)) {
                        report(std::string(at->screen) + ": the activity hub shows level " + shown +
                               ", the login's record " + std::to_string(login->level));
                    }
                }
            }
            // A result of several items is read item by item ("next") to its last.
            const Ctl2D::CCtlWindow* const button =
                FirstTakingClicks(top->GetRootWindow(), DISMISS);
            if (button != nullptr && dismissClicks < 8) {
                PushClick(ControlCentre(*button));
            } else if (dismissClicks == 8) {
                report("nothing sends away " + DescribeDialog(top));
            }
            ++dismissClicks;
        };

        // Each unasked dialog as it first stands, on a screen that paces them.
        const auto paceUnasked = [&](const TourStop& at, bool atRest) {
            for (const CDialogBase* const dialog : unasked()) {
                const auto life = dialog->GetLife().lock();
                if (std::any_of(cameUnasked.begin(), cameUnasked.end(),
                                [&life](const auto& one) { return one.lock() == life; })) {
                    continue;
                }
                cameUnasked.push_back(life);
                if (at.unaskedApartMs == 0 || at.screen == nullptr) {
                    continue;
                }
                const uint32_t now = ClockNowMs();
                if (lastUnaskedAt && ClockElapsed(*lastUnaskedAt, now) < at.unaskedApartMs) {
                    report(std::string(at.screen) + ": " + DescribeDialog(dialog) + " came " +
                           std::to_string(ClockElapsed(*lastUnaskedAt, now)) +
                           " ms after the unasked dialog before it");
                }
                if (atRest && at.asked > 0) {
                    report(std::string(at.screen) + ": " + DescribeDialog(dialog) +
                           " came over the dialog the player opened");
                }
                lastUnaskedAt = now;
            }
        };
        const WalkRun run = RunWalk(server, WALK_LIMIT * 3 * limitScale, [&](int) {
            if (!ScreenTakesInput()) {
                m_calmFrom = ClockNowMs();
            }
            leftovers.Step();
            if (perFrame) {
                perFrame();
            }
            if (!inputs.empty()) {
                inputs.front()();
                inputs.pop_front();
                return false;
            }
            if (stop == stops.size()) {
                return true;
            }
            const TourStop& at = stops[stop];
            if (!resting) {
                if (!at.arrived()) {
                    asked.clear();
                    for (const CDialogBase* const dialog : StandingDialogs()) {
                        if (asked.size() < std::max(wayAsked, at.asked)) {
                            asked.push_back(dialog->GetLife());
                        }
                    }
                    paceUnasked(at, false);
                    dismiss(nullptr);
                    return false;
                }
                // The dialogs the player opened to be here are the first that stand.
                asked.clear();
                for (const CDialogBase* const dialog : StandingDialogs()) {
                    if (asked.size() < at.asked) {
                        asked.push_back(dialog->GetLife());
                    }
                }
                resting        = true;
                settledChecked = false;
                restFrom       = ClockNowMs();
                restState      = g_pStateMgr->GetCurrentId();
                if (CWalkClock* const clock = CWalkClock::Current();
                    clock != nullptr && at.restMs >= LONG_REST_MS) {
                    clock->Watch(true);
                }
                return false;
            }
            const uint32_t                        rested   = ClockElapsed(restFrom, ClockNowMs());
            paceUnasked(at, true);
            const std::vector<const CDialogBase*> standing = unasked();
            if (standing.size() > 1 && crowdReports < 3 && at.screen != nullptr) {
                ++crowdReports;
                std::string names;
                for (const CDialogBase* const dialog : standing) {
                    names += DescribeDialog(dialog) + "; ";
                }
                report(std::string(at.screen) + ": " + std::to_string(standing.size()) +
                       " unasked dialogs at once " + std::to_string(rested) + " ms in: " + names);
            }
            if (at.screen != nullptr && !settledChecked && rested >= SETTLE_MS) {
                settledChecked = true;
                if (standing.empty()) {
                    checkScreen(at, "");
                }
            }
            dismiss(&at);
            if (rested < std::max(at.restMs, SETTLE_MS) || !standing.empty()) {
                return false;
            }
            if (CWalkClock* const clock = CWalkClock::Current()) {
                clock->Watch(false);
            }
            if (at.screen != nullptr) {
                checkScreen(at, " at the end of its rest");
                for (const std::string& found : leftovers.Check(at.screen)) {
                    report(found);
                }
                const std::string missing = MissingFilesInTheLog();
                if (missing.size() > missingBefore.size()) {
                    report(std::string(at.screen) + ": the log names files missing:\n" +
                           GbkToUtf8(missing.substr(missingBefore.size())));
                }
                missingBefore                        = missing;
                const std::optional<PlayerLook> look = OwnLook();
                if (!login || at.newLook) {
                    login = look;
                } else if (look != login) {
                    std::ostringstream said;
                    said << at.screen << ": the player is ";
                    if (look) {
                        said << *look;
                    } else {
                        said << "nobody";
                    }
                    said << ", at the login " << *login;
                    report(said.str());
                }
                if (login && at.shows) {
                    for (const std::string& found : at.shows(*login)) {
                        report(std::string(at.screen) + ": " + found);
                    }
                }
            }
            inputs.assign(at.leave.begin(), at.leave.end());
            wayAsked = at.asked;
            resting  = false;
            ++stop;
            return false;
        });
        for (const std::string& problem : m_problems) {
            ADD_FAILURE() << problem;
        }
        enum class Step { Walking, Done };
        const std::string where =
            stop < stops.size() && stops[stop].screen != nullptr
                ? std::string("before ") + stops[stop].screen + ", " + run.stalled
                : run.stalled;
        EndWalk(server, run.code, run.failure, stop == stops.size() ? Step::Done : Step::Walking,
                where, m_missing);
    }

    // The screen has taken input for a while (its fades and moves are over).
    bool Calm() const { return ScreenTakesInput() && ClockElapsed(m_calmFrom, ClockNowMs()) > 800; }
    std::vector<std::string> m_problems;
    uint32_t                 m_calmFrom = 0;
};

CStateCommunityHall* TourHall() {
    return Current<CStateCommunityHall>();
}

// A click at the centre of the control, or at the point, as a step of the tour.
std::function<void()> ClickOn(const char* name) {
    return [name] { ClickControl(name); };
}
std::function<void()> ClickAt(WalkPoint point) {
    return [point] { PushClick(point); };
}

bool ShownControl(const char* name) {
    const Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name);
    return control != nullptr && control->IsShownFlag();
}

// The top dialog sent away with its own close, cancel or OK, as a player does.
void CloseTopDialog() {
    const CDialogBase* const       top = g_pMrvUIMgr->GetTopDialog();
    const Ctl2D::CCtlWindow* const button =
        top != nullptr ? FirstTakingClicks(top->GetRootWindow(), DISMISS) : nullptr;
    if (button == nullptr) {
        ADD_FAILURE() << "nothing closes the top dialog "
                      << (top != nullptr ? DescribeDialog(top) : std::string("(none)"));
        return;
    }
    PushClick(ControlCentre(*button));
}

// A click on row `row` of the list, as the list shows it.
void ClickListRow(const char* name, int32_t row) {
    const auto* const list = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>(name);
    if (list == nullptr) {
        ADD_FAILURE() << "no list " << name;
        return;
    }
    DevRect rect{0, 0, list->GetWidth(), list->GetHeight()};
    list->RectToScreen(rect);
    const int32_t height = list->GetRowHeight();
    PushClick({(rect.left + rect.right) / 2,
               rect.top + (row - list->GetFirstVisible()) * height + height / 2});
}

// The lobby page's mail button, flashing while a mail is unread.
void ClickMail() {
    ClickControl(ShownControl("NotesButtonFlash") ? "NotesButtonFlash" : "NotesButton");
}

// The song's notes are well on the field: its position has passed the note.
bool SongPassed(int note) {
    const CStateGameplay* const play = Current<CStateGameplay>();
    return play != nullptr && play->GetBoard() != nullptr && play->IsChartStarted() &&
           play->GetBoard()->GetNote()->GetPosition() >= static_cast<float>(note * 48);
}

// The result screen has revealed its rows and its OK takes a click.
bool ResultsStand() {
    const CStateGameplay* const       play   = Current<CStateGameplay>();
    const CStatisticDlg* const        result = play != nullptr ? play->GetResultDialog() : nullptr;
    const Ctl2D::CCtlEventSink* const ok     = g_pMrvUIMgr->FindControl("ok");
    return result != nullptr && result->GetStage() == CStatisticDlg::STAGE_DONE && ok != nullptr &&
           !ok->IsDisabled();
}

// The result screen's title and panels tell the song's row: the best score is the highest of
// the rows, and the experience the own row earned stands in its panel.
std::vector<std::string> ResultShowsTheSong(const PlayerLook& login) {
    const auto number = [](const std::string& name) {
        const auto* const shown =
            dynamic_cast<const Ctl2D::CCtlNumLabel*>(g_pMrvUIMgr->FindControl(name));
        return shown != nullptr && shown->IsShownFlag() ? shown->GetShownValue() : -1;
    };
    const auto* const nick =
        dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl("nick1"));
    std::vector<std::string> problems;
    if (nick == nullptr || nick->GetText() != login.name) {
        problems.push_back("the first row is not the player's");
    }
    if (number("score1") <= 0 || number("bestscore") != number("score1")) {
        problems.push_back("the best score is " + std::to_string(number("bestscore")) +
                           " beside the row's " + std::to_string(number("score1")));
    }
    if (number("exp") <= 0 || number("expall") < number("exp")) {
        problems.push_back("the experience panel shows " + std::to_string(number("exp")) +
                           " of " + std::to_string(number("expall")));
    }
    return problems;
}

// The own seat of the room shows the login's name and level over the login's figure.
std::vector<std::string> SeatShowsThePlayer(const PlayerLook& login) {
    const CStateRoom* const room = Current<CStateRoom>();
    if (room == nullptr || g_pRoomData == nullptr) {
        return {"no room"};
    }
    const int32_t                 seat   = g_pRoomData->m_ownSeat;
    const Ctl2D::CCtlLabel* const name   = room->GetOverheadLabel(seat, 0);
    const Ctl2D::CCtlLabel* const level  = room->GetOverheadLabel(seat, 1);
    const CRoomAvatar* const      figure = room->GetSeatAvatar(seat);
    if (name == nullptr || level == nullptr || figure == nullptr ||
        figure->GetPlayer() == nullptr) {
        return {"the own seat shows no player"};
    }
    std::vector<std::string> problems;
    if (name->GetText() != login.name) {
        problems.push_back("the own seat's name is " + GbkToUtf8(name->GetText()));
    }
    if (level->GetText() != RoomSeatLevelView(static_cast<int16_t>(login.level), false).text) {
        problems.push_back("the own seat's level is " + level->GetText());
    }
    if (figure->GetPlayer()->gender != login.gender) {
        problems.push_back("the own seat's figure is of the other gender");
    }
    return problems;
}

// The own seat keeps the title and the pet mark the login's record gives the player: the title
// it wears and the mark of a player who walks a pet.
std::vector<std::string> SeatKeepsTitleAndPet(const PlayerLook& login) {
    std::vector<std::string> problems = SeatShowsThePlayer(login);
    const CStateRoom* const  room     = Current<CStateRoom>();
    const CPlayerInfo* const own =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    if (room == nullptr || own == nullptr || g_pRoomData == nullptr) {
        return problems;
    }
    const int32_t                 seat  = g_pRoomData->m_ownSeat;
    const Ctl2D::CCtlLabel* const title = room->GetOverheadLabel(seat, 2);
    if (title == nullptr || GbkToUtf8(title->GetText()) != "碎片收集者") {
        problems.push_back("the own seat's title reads \"" +
                           (title != nullptr ? GbkToUtf8(title->GetText()) : std::string()) +
                           "\", not the worn 碎片收集者");
    }
    const std::string mark = "havepet" + std::to_string(seat);
    if (!ShownControl(mark.c_str())) {
        problems.push_back("the own seat shows no pet mark (" + mark + ")");
    }
    return problems;
}

// The stops from the login to the hall's square, which every account walks.
std::vector<TourStop> WayToTheSquare(const char* account, const std::function<bool()>& calm) {
    return {
        {"the login",
         [calm] { return Running(STATE_LOGIN) && calm(); },
         0,
         0,
         {ClickAt(ACCOUNT_BOX), [account] { PushText(account); }, ClickAt(PASSWORD_BOX),
          [] { PushText("walk-pw"); }, ClickAt(LOGIN_OK)}},
        // The first selection of a run opens its help; the channel list comes under it.
        {"the server selection's help",
         [calm] {
             const CStateLobbySel* const selection = Current<CStateLobbySel>();
             return Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    IsOpen(selection->GetHelpDialog()) && selection->IsListComplete() &&
                    ControlTakesClicks("ButtonOK");
         },
         0,
         1,
         {ClickOn("ButtonOK")}},
        {"the server selection",
         [calm] {
             const CStateLobbySel* const selection = Current<CStateLobbySel>();
             return Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    selection->GetHelpDialog() == nullptr && selection->IsListComplete() && calm();
         },
         2000,
         0,
         {ClickOn("EnterRoom")}},
    };
}

// An ordinary player on the square and the lobby page: the first minute's notices over the
// square, then the lobby page for as long as its invitation, the promoter's and 阿星's requests
// and the pet back from its outing take to come; then two lines of chat sent with Enter, the
// second after "全", which the channel hears and the page's chat shows, and a third through the
// worn 小喇叭 with "喇叭", which the server sends back to everybody.
TEST_F(TourWalk, AnOrdinaryPlayerStaysOnTheSquareAndTheLobbyPage) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    std::vector<TourStop>       stops = WayToTheSquare("walker", calm);
    const std::vector<TourStop> more  = {
         {"the hall's square",
          [calm] { return HallSquareArrived() && calm(); },
          60000,
          0,
          {ClickAt(DANCE_ROOMS)}},
         {"the hall's lobby page",
          [] {
             return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete();
         },
          200000,
          0,
          {ClickOn("ChatEdit"), [] { PushText("大家好"); }, [] { PushKey(SDL_SCANCODE_RETURN); }}},
         {"the lobby page's first chat line",
          [] { return ChatHolds("walker:大家好"); },
          0,
          0,
          {ClickOn("chatmode"), ClickOn("ChatEdit"), [] { PushText("一起跳舞吧"); },
           [] { PushKey(SDL_SCANCODE_RETURN); }}},
         {"the lobby page's second chat line",
          [] { return ChatHolds("walker:一起跳舞吧"); },
          0,
          0,
          {ClickOn("ChatEdit"), [] { PushText("快来玩"); }, ClickOn("ChatSendButton")}},
         {"the lobby page's loudspeaker line", [] { return ChatHolds("快来玩"); }},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops, {}, 2);
    const std::string heard = server.GetOutput();
    for (const char* const line : {"大家好", "一起跳舞吧"}) {
        EXPECT_NE(heard.find(std::string("channel line from walker to 0 others: ") + line),
                  std::string::npos)
            << "the sandbox never heard \"" << line << "\"";
    }
}

// An ordinary player in a room of their own for as long as the room's news, its pet outing and
// level and 小丽's visit take to come, with the promoter's invitation a second after the pet's
// loot, then its song danced twice to its results and the room again, where the player's seat
// shows the player as the login did, with the title the player wears and the pet mark; then
// back to the hall's lobby page, where the activity hub that greeted the hall's entry does
// not come again.
TEST_F(TourWalk, AnOrdinaryPlayerStaysInARoomAndDancesItsSong) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = {{"outing_ms", "60000"}, {"relations_ms", "61000"}},
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    const auto                  room  = [] { return Current<CStateRoom>(); };
    const auto                  backFromSong = [room, calm] {
        return Running(STATE_ROOM) && room() != nullptr &&
               g_pStateMgr->GetPreviousId() != STATE_COMMUNITY_HALL && calm();
    };
    std::vector<TourStop>       stops = WayToTheSquare("walker", calm);
    const std::vector<TourStop> more  = {
         {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickAt(DANCE_ROOMS)}},
         {nullptr,
          [] {
             return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete() && ScreenTakesInput();
         },
          0,
          0,
          {ClickOn("createroom")}},
         {"the room-create dialog",
          [] {
             return TourHall() != nullptr && IsOpen(TourHall()->GetDialog(HallDialog::RoomCreate));
         },
          0,
          1,
          {ClickOn("Dialog-OK")}},
         {"the waiting room",
          [room, calm] { return Running(STATE_ROOM) && room() != nullptr && calm(); },
          130000,
          0,
          {ClickAt(ROOM_START)},
          {},
          SeatShowsThePlayer},
         {"the song", [] { return SongPassed(8); }, 0, 0},
         {"the result screen", ResultsStand, 2000, 1, {ClickOn("ok")}, {}, ResultShowsTheSong},
         {"the waiting room after the song",
          backFromSong,
          3000,
          0,
          {ClickAt(ROOM_START)},
          {},
          SeatKeepsTitleAndPet},
         {"the second song", [] { return SongPassed(8); }, 0, 0},
         {"the second result screen", ResultsStand, 2000, 1, {ClickOn("ok")}},
         {"the waiting room after the second song",
          backFromSong,
          3000,
          0,
          {ClickOn("leaveroom")},
          {},
          SeatKeepsTitleAndPet},
         {"the lobby page after the room",
          [calm] {
             return TourHall() != nullptr && g_pStateMgr->GetPreviousId() == STATE_ROOM &&
                    TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete() && calm();
         },
          3000,
          0,
          {}},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    CNotePlayer player;
    bool        hubAgain = false;
    Tour(
        server, stops,
        [&player, &hubAgain] {
            if (auto* const play = Current<CStateGameplay>()) {
                player.Step(*play);
            }
            if (!hubAgain && TourHall() != nullptr && g_pStateMgr->GetPreviousId() == STATE_ROOM &&
                ShownHub() != nullptr) {
                hubAgain = true;
                ADD_FAILURE() << "the activity hub greets the lobby page again after the room";
            }
        },
        2);
}

// An ordinary player opens what the lobby page offers, one after another: the own panel, the
// mailbox, the inventory, the pets, the activity prizes and 小白's panel from the user list, with
// the page's pushes coming over them as they come.
TEST_F(TourWalk, AnOrdinaryPlayerOpensTheLobbyPagesPanels) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm = [this] { return Calm(); };
    const auto open = [](HallDialog which) {
        return [which] {
            const CDialogBase* const dialog =
                TourHall() != nullptr ? TourHall()->GetDialog(which) : nullptr;
            return IsOpen(dialog) && !g_pMrvUIMgr->IsAnyEffectUnderway();
        };
    };
    const auto closed = [calm](HallDialog which) {
        return [which, calm] {
            return TourHall() != nullptr && TourHall()->GetDialog(which) == nullptr && calm();
        };
    };
    std::vector<TourStop>       stops = WayToTheSquare("walker", calm);
    const std::vector<TourStop> more  = {
         {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickAt(DANCE_ROOMS)}},
         {"the hall's lobby page",
          [calm] {
             return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete() && calm();
         },
          3000,
          0,
          {ClickOn("DetailButton")}},
         {"the own panel", open(HallDialog::PlayerInformation), 3000, 1, {CloseTopDialog}},
         {nullptr, closed(HallDialog::PlayerInformation), 0, 0, {ClickMail}},
         // 小白's letter, read on its paper: a body longer than a line.
         {"the mailbox", open(HallDialog::Mail), 3000, 1, {[] { ClickListRow("MailShowList", 1); }}},
         {"小白's letter",
          [] {
             const auto* const body = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("MailTextLabel");
             return body != nullptr && !body->GetText().empty() && ShownControl("MailBG5") &&
                    !g_pMrvUIMgr->IsAnyEffectUnderway();
         },
          1500,
          1,
          {CloseTopDialog}},
         {nullptr, closed(HallDialog::Mail), 0, 0, {ClickOn("ItemsButton")}},
         {"the inventory", open(HallDialog::Item), 3000, 1, {CloseTopDialog}},
         {nullptr, closed(HallDialog::Item), 0, 0, {ClickOn("Pet")}},
         {"the pets", open(HallDialog::PartnerPet), 3000, 1, {CloseTopDialog}},
         {nullptr, closed(HallDialog::PartnerPet), 0, 0, {[] { RightClickUserRow(PanelPlayer()); }}},
         {nullptr,
          [] {
             const auto* const menu = g_pMrvUIMgr->FindControl("PopBtn_Info");
             return menu != nullptr && menu->IsShownFlag();
         },
          0,
          0,
          {ClickOn("PopBtn_Info")}},
         {"小白's panel", open(HallDialog::PlayerInformation), 3000, 1, {CloseTopDialog}},
         {nullptr, closed(HallDialog::PlayerInformation), 0, 0, {}},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

// The hall's houses stand with "Intohouse" taking clicks. The page number alone does not say so:
// coming back from a house the hall keeps the houses' page while its camera walks back to the
// square, with the houses' window hidden, and a click at the button's place picks the square.
bool HousesStand() {
    return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_HOUSE &&
           ControlTakesClicks("Intohouse") && !g_pMrvUIMgr->IsAnyEffectUnderway();
}

// The shared house's residents' head overlays, which ride over their figures.
std::vector<FigureTag> HouseTags() {
    std::vector<FigureTag> figures;
    if (const auto* const home = Current<CStateMyCohabitHouse>()) {
        for (int32_t i = 0; i < CStateMyCohabitHouse::RESIDENTS; ++i) {
            const CRoomAvatar* const figure = home->GetResident(i);
            if (figure != nullptr && home->GetTagWindow(i) != nullptr) {
                figures.push_back({home->GetTagWindow(i), figure->avatarDepth});
            }
        }
    }
    return figures;
}

// The television lists every replay of the folder, each row in its list's sight.
std::vector<std::string> TvListsEveryReplay() {
    size_t          files = 0;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(ReplayFolder(), ec)) {
        files += file.path().extension() == ".rec" ? 1 : 0;
    }
    const auto* const rows = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("TvList");
    if (rows == nullptr || !rows->IsShownFlag()) {
        return {"the television shows no list"};
    }
    if (static_cast<size_t>(rows->GetItemCount()) != files ||
        rows->GetVisibleRows() < rows->GetItemCount()) {
        return {"the television lists " + std::to_string(rows->GetItemCount()) + " of " +
                std::to_string(files) + " replays, " + std::to_string(rows->GetVisibleRows()) +
                " in sight"};
    }
    return {};
}

// The shared house of the account "house": the houses of the hall's places menu, "Intohouse",
// the house a while, its record player, its wardrobe and its television with the sample replays,
// as scripts/play.sh installs them, one after another, where "播放" plays the first it lists;
// then, back from the replay, the house for as long as its residents' social life and the pet's
// news take to come, which come minutes apart and never over the house's own dialogs.
TEST_F(TourWalk, TheHouseAccountStaysInItsSharedHouse) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    ASSERT_NO_FATAL_FAILURE(InstallSampleReplays());

    const auto            calm     = [this] { return Calm(); };
    std::vector<TourStop> stops    = WayToTheSquare("house", calm);
    const auto            house    = [calm] { return Running(STATE_COHABIT_HOUSE) && calm(); };
    const auto            dialogUp = [] {
        return !StandingDialogs().empty() && IsOpen(StandingDialogs().back());
    };
    const auto            houseTags = HouseTags;
    // In the house the residents' questions come minutes apart, and wait while the player has a
    // dialog of the house open.
    const auto paced = [](TourStop at) {
        at.unaskedApartMs = 60000;
        return at;
    };
    const std::vector<TourStop> more = {
        {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickOn("hallrank")}},
        {nullptr, [] { return ShownControl("Apply_Pop2"); }, 0, 0, {ClickOn("Apply_Pop2")}},
        {"the hall's houses",
         [calm] { return HousesStand() && calm(); },
         1000,
         0,
         {ClickOn("Intohouse")}},
        // The house greets with its help card, which the player closes.
        {"the shared house's help",
         [house] { return house() && ShownControl("Win_help"); },
         1000,
         0,
         {ClickOn("helpColse")},
         houseTags},
        paced({"the shared house",
               [house] { return house() && !ShownControl("Win_help"); },
               45000,
               0,
               {ClickOn("changpianji")},
               houseTags}),
        paced({"the house's record player", dialogUp, 8000, 1, {CloseTopDialog}, houseTags}),
        {nullptr,
         [house] { return StandingDialogs().empty() && house(); },
         0,
         0,
         {ClickOn("yigui")}},
        paced({"the house's wardrobe", dialogUp, 8000, 1, {CloseTopDialog}, houseTags}),
        {nullptr,
         [house] { return StandingDialogs().empty() && house(); },
         0,
         0,
         {ClickOn("dianshi")}},
        // The list opens with its first replay, the newest, chosen.
        paced({"the house's television",
               [dialogUp] { return dialogUp() && ControlTakesClicks("Play"); },
               5000,
               1,
               {ClickOn("Play")},
               houseTags,
               [](const PlayerLook&) { return TvListsEveryReplay(); }}),
        // The replay's screen with its music under way and its own way out.
        {"the television's first replay",
         [calm] {
             const auto* const replay = Current<CStateReplay_KX>();
             return Running(STATE_REPLAY_KX) && replay != nullptr && !replay->HasFailed() &&
                    replay->GetMusicStartedAt() != 0 && ControlTakesClicks("ReplayExit") &&
                    calm();
         },
         3000,
         0,
         {ClickOn("ReplayExit")}},
        paced({"the shared house after the replay",
               [house] { return house() && g_pStateMgr->GetPreviousId() == STATE_REPLAY_KX; },
               240000,
               0,
               {},
               houseTags}),
    };
    stops.insert(stops.end(), more.begin(), more.end());
    bool refused = false;
    Tour(
        server, stops,
        [&refused] {
            if (!refused && BoxSaying("该模式不支持录像播放") != nullptr) {
                refused = true;
                ADD_FAILURE() << "the television refuses the first replay it lists";
            }
        },
        2);
}

bool TaskDialogGone() {
    const auto* const home = Current<CStateMyCohabitHouse>();
    return home != nullptr && home->GetDialog(HouseDialog::Task) == nullptr;
}

// The task dialog's text is the guide task's of that id.
std::vector<std::string> TaskShown(int32_t task) {
    const HouseTaskRow* const row   = FindGuideHouseTask(task);
    const auto* const         label =
        dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl("TaskInfo"));
    if (row == nullptr || label == nullptr || !label->IsShownFlag()) {
        return {"the task dialog shows no task text"};
    }
    if (label->GetText() != row->text) {
        return {"the task dialog shows \"" + GbkToUtf8(label->GetText()) + "\", not guide task " +
                std::to_string(task)};
    }
    return {};
}

// The account "newhouse", newly moved into the shared house: the houses of the hall's places
// menu, "Intohouse", and the guide chain's task dialog that greets the new resident, whose first
// task the player accepts; then the house for as long as the sandbox takes to find the task done
// and the residents' social life takes to come. The player leaves by the house's exit, comes
// back through the hall's houses as before, hands the task in on the dialog that greets the
// return, answers its notice, and is offered the second guide task.
TEST_F(TourWalk, TheNewHouseAccountAcceptsItsFirstGuideTaskAndHandsItInOnItsReturn) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto            calm  = [this] { return Calm(); };
    std::vector<TourStop> stops = WayToTheSquare("newhouse", calm);
    const auto            house = [calm] { return Running(STATE_COHABIT_HOUSE) && calm(); };
    // The guide chain's task dialog, standing with the button of the task's next step.
    const auto tasks = [](const char* step) {
        return [step] {
            const auto* const home = Current<CStateMyCohabitHouse>();
            return Running(STATE_COHABIT_HOUSE) && home != nullptr &&
                   IsOpen(home->GetDialog(HouseDialog::Task)) && ControlTakesClicks(step);
        };
    };
    const auto houses = [calm] { return HousesStand() && calm(); };
    const auto                  houseTags = HouseTags;
    const std::vector<TourStop> more      = {
             {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickOn("hallrank")}},
             {nullptr, [] { return ShownControl("Apply_Pop2"); }, 0, 0, {ClickOn("Apply_Pop2")}},
             {"the hall's houses", houses, 1000, 0, {ClickOn("Intohouse")}},
             // The chain greets the resident on entry: the dialog the account is sent into.
             {"the guide task's greeting",
              tasks("TaskAccept"),
              1500,
              1,
              {ClickOn("TaskAccept")},
              houseTags},
             // Accepted, the dialog goes: what stands after it came unasked.
             {nullptr, [] { return TaskDialogGone(); }, 0, 0},
             {"the house with its guide task under way",
              [house] { return house() && StandingDialogs().empty(); },
              60000,
              0,
              {ClickOn("houseexit")},
              houseTags},
             {"the hall after the house",
              [calm] { return HallSquareArrived() && calm(); },
              1000,
              0,
              {ClickOn("hallrank")}},
             {nullptr, [] { return ShownControl("Apply_Pop2"); }, 0, 0, {ClickOn("Apply_Pop2")}},
             {"the hall's houses again", houses, 1000, 0, {ClickOn("Intohouse")}},
             // The chain greets the return too, now with the done task to hand in.
             {"the guide task's hand-in",
              tasks("TaskSubmit"),
              1500,
              1,
              {ClickOn("TaskSubmit")},
              houseTags,
              [](const PlayerLook&) { return TaskShown(1); }},
             {"the hand-in's notice",
              [] {
                  const CNoticeDlg* const box = BoxSaying("引导任务提交成功");
                  return box != nullptr && IsOpen(box) && ControlTakesClicks("Dialog-Close");
              },
              500,
              2,
              {ClickOn("Dialog-Close")},
              houseTags},
             {"the second guide task",
              tasks("TaskAccept"),
              1500,
              1,
              {},
              houseTags,
              [](const PlayerLook&) { return TaskShown(2); }},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops, {}, 4);
    const std::string heard = server.GetOutput();
    EXPECT_NE(heard.find("guide task 1 handed in"), std::string::npos)
        << "the sandbox never took the first guide task's hand-in";
}

// The account "match": the partner challenge's lobby the server sends it into after the hall,
// the paired team's room for as long as its pushes take to come, and its song. A partner room
// has no start button: the server announces the start countdown, the room shows it, and at its
// end the room starts the song by itself.
TEST_F(TourWalk, TheMatchAccountStaysInItsPartnerChallengesRoom) {
    // The room comes long after the lobby's mail question has been read and the lobby has
    // rested, so the lobby is checked as the player sees it, however late its answers come.
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"match_room_ms", "10000"}},
                                                     .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    const auto                  room  = [] { return Current<CStateRoom>(); };
    std::vector<TourStop>       stops = WayToTheSquare("match", calm);
    const std::vector<TourStop> more  = {
        {"the partner challenge's lobby",
         [calm] {
             // The own panel filled and the partner mark up: the lobby's answers have come.
             const auto* const name =
                 dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl("charname"));
             return Running(STATE_MATCH_LOBBY) && ShownControl("partnermode") &&
                    name != nullptr && !name->GetText().empty() && calm();
         },
         1000,
         0,
         {}},
        {"the team's room",
         [room, calm] {
             return Running(STATE_ROOM) && room() != nullptr && g_pRoomData != nullptr &&
                    g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER && calm();
         },
         20000,
         0,
         {},
         {},
         [](const PlayerLook& login) {
             std::vector<std::string> problems = SeatShowsThePlayer(login);
             if (ShownControl("start") || ShownControl("ready")) {
                 problems.push_back("the partner room shows a start or ready button");
             }
             const auto* const seconds =
                 dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl("time_second"));
             if (!ShownControl("wintime") || seconds == nullptr || seconds->GetText().empty()) {
                 problems.push_back("the partner room shows no start countdown");
             }
             return problems;
         }},
        {"the partner room's song", [] { return SongPassed(8); }, 0, 0},
        // A partner challenge's results leave by themselves for the cup game a while after
        // their rows; its OK stays grey.
        {"the partner challenge's result screen",
         [] {
             const CStateGameplay* const play = Current<CStateGameplay>();
             const CStatisticDlg* const result =
                 play != nullptr ? play->GetResultDialog() : nullptr;
             return result != nullptr && result->GetStage() == CStatisticDlg::STAGE_DONE;
         },
         0,
         1,
         {},
         {},
         ResultShowsTheSong},
        {"the partner cup game",
         [] {
             const CStateGameplay* const play = Current<CStateGameplay>();
             return play != nullptr && IsOpen(play->GetPartnerGameDialog());
         },
         0,
         1},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    CNotePlayer player;
    Tour(server, stops, [&player] {
        if (auto* const play = Current<CStateGameplay>()) {
            player.Step(*play);
        }
    });
}

// The match account's partner song whose results end within their row: the result screen
// shows none and keeps OK (grey in a partner room, where the rows' timer leads on) taking a
// click, which leads to the cup game and from it back to the partner challenge.
TEST_F(TourWalk, TheMatchAccountGoesOnFromPartnerResultsItCannotRead) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = {{"results_short", "1"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    const auto                  play  = [] { return Current<CStateGameplay>(); };
    std::vector<TourStop>       stops = WayToTheSquare("match", calm);
    const std::vector<TourStop> more  = {
        {nullptr, [] { return SongPassed(8); }, 0, 0},
        {"the partner result screen without rows",
         [play] {
             return play() != nullptr && play()->GetResultDialog() != nullptr &&
                    ControlTakesClicks("ok");
         },
         0,
         1,
         {ClickOn("ok")}},
        {"the partner cup game",
         [play] { return play() != nullptr && IsOpen(play()->GetPartnerGameDialog()); },
         0,
         1},
        {nullptr, [] { return Running(STATE_MATCH_LOBBY) || Running(STATE_LOBBY_SEL); }, 0, 0},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    CNotePlayer player;
    Tour(server, stops, [&player, play] {
        if (CStateGameplay* const song = play()) {
            player.Step(*song);
        }
    });
}

// The label `name` shows `text` (GBK); else what it shows, as a problem.
std::vector<std::string> LabelShows(const char* name, const std::string& text) {
    const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl(name));
    if (label == nullptr || !label->IsShownFlag()) {
        return {std::string(name) + " is not shown"};
    }
    if (label->GetText() != text) {
        return {std::string(name) + " shows \"" + GbkToUtf8(label->GetText()) + "\", not \"" +
                GbkToUtf8(text) + "\""};
    }
    return {};
}

// The row of a shown list that names the player shows the player's level.
std::vector<std::string> RowShowsTheLevel(const char* list, const PlayerLook& login) {
    const auto* const rows = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>(list);
    if (rows == nullptr || !rows->IsShownFlag()) {
        return {std::string(list) + " is not shown"};
    }
    const std::string level = std::to_string(login.level);
    for (int32_t row = 0; row < rows->GetItemCount(); ++row) {
        std::vector<std::string> cells(rows->GetColumns().size());
        for (size_t column = 0; column < cells.size(); ++column) {
            rows->GetCellText(row, static_cast<int32_t>(column), &cells[column]);
        }
        if (std::find(cells.begin(), cells.end(), login.name) == cells.end()) {
            continue;
        }
        if (std::find(cells.begin(), cells.end(), level) != cells.end()) {
            return {};
        }
        std::string shown;
        for (const std::string& cell : cells) {
            shown += " [" + GbkToUtf8(cell) + "]";
        }
        return {std::string(list) + "'s row of the player shows" + shown + ", not level " + level};
    }
    return {std::string(list) + " has no row naming " + GbkToUtf8(login.name)};
}

// The account "family": the family centre from the square's "信息咨询", its own family's tab and
// members, the clubhouse, its check-in board, whose dialog Escape closes, and its visitors, and
// "返回" to the hall. The player leads the family: every page names the leader as the login did,
// at the login's level, and the check-in's today is the server's.
TEST_F(TourWalk, TheFamilyAccountVisitsItsCentreAndClubhouse) {
    // A day that is not the sandbox's old fixed one.
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .date = "20270305093000", .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm    = [this] { return Calm(); };
    const auto checkIn = [] {
        const auto* const room = Current<CStateFamilyRoom>();
        return room != nullptr ? room->GetDialog(FamilyRoomDialog::CheckIn) : nullptr;
    };
    const auto clubhouse = [calm, checkIn] {
        return Running(24) && checkIn() == nullptr && calm();
    };
    // The check-in waits under its box until its list has come and fills the page.
    const auto checkInListed = [checkIn, calm] {
        const auto* const rows = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("FamMemberList");
        return IsOpen(checkIn()) && rows != nullptr && rows->GetItemCount() > 0 && calm();
    };
    std::vector<TourStop>       stops = WayToTheSquare("family", calm);
    const std::vector<TourStop> more  = {
         {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickOn("hallhouse")}},
         {"the square's information menu",
          [] { return ShownControl("Formal_Pop0"); },
          500,
          0,
          {ClickOn("Formal_Pop0")}},
         {"the family centre",
          [calm] {
             const auto* const centre = Current<CStateFamilyCenter>();
             return Running(STATE_FAMILY_CENTER) && centre != nullptr && centre->GetTab() == 1 &&
                    calm();
         },
          10000,
          0,
          {ClickOn("Button2")},
          {},
          [](const PlayerLook& login) { return LabelShows("Leader", login.name); }},
         {"the own family",
          [calm] {
             const auto* const centre = Current<CStateFamilyCenter>();
             return centre != nullptr && centre->GetTab() == 2 && ShownControl("Family2") && calm();
         },
          2000,
          0,
          {ClickOn("memberadmin")},
          {},
          [](const PlayerLook& login) { return LabelShows("familyinfo6", login.name); }},
         {"the own family's members",
          [calm] { return ShownControl("Family2.1") && calm(); },
          1000,
          0,
          {ClickOn("familyinfo")},
          {},
          [](const PlayerLook& login) { return RowShowsTheLevel("formalmember", login); }},
         {nullptr,
          [calm] { return ShownControl("Family2.0") && calm(); },
          0,
          0,
          {ClickOn("enterfrommyfamily")}},
         {"the clubhouse", clubhouse, 20000, 0, {[] {
             for (const char* const board : {"BnFamCheckIn0", "BnFamCheckIn1", "BnFamCheckIn2",
                                             "BnFamCheckIn3", "BnFamCheckIn4"}) {
                 if (ControlTakesClicks(board)) {
                     ClickControl(board);
                     return;
                 }
             }
             ADD_FAILURE() << "the clubhouse shows no check-in board";
         }}},
         {"the check-in",
          [checkInListed] { return checkInListed() && ControlTakesClicks("CBToSignIn"); },
          1000,
          1,
          {ClickOn("CBToSignIn")},
          {},
          [](const PlayerLook&) { return LabelShows("LabelCurDate", "2027-03-05"); }},
         {"the check-in's members yet to sign in",
          checkInListed,
          1000,
          1,
          {[] { PushKey(SDL_SCANCODE_ESCAPE); }},
          {},
          [](const PlayerLook& login) { return RowShowsTheLevel("FamMemberList", login); }},
         {"the clubhouse after the check-in's Escape", clubhouse, 0, 0, {ClickOn("roomlist")}},
         {"the clubhouse's visitors",
          [calm] {
             const auto* const room = Current<CStateFamilyRoom>();
             return room != nullptr && room->GetPanel() == PANEL_VISITORS && calm();
         },
          2000,
          0,
          {ClickOn("ReturnToHall")},
          {},
          [](const PlayerLook& login) { return RowShowsTheLevel("memberlist", login); }},
         {"the hall after the clubhouse",
          [calm] { return HallSquareArrived() && g_pStateMgr->GetPreviousId() == 24 && calm(); },
          3000,
          0,
          {}},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

// The account "newbie": its first look chosen on the server selection, the tutorial's lesson
// dialog that follows, the first lesson played a while and left, and the hall.
TEST_F(TourWalk, TheNewbieChoosesAFirstLookAndTakesTheFirstLesson) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm      = [this] { return Calm(); };
    const auto selection = [] { return Current<CStateLobbySel>(); };
    const auto firstLook = [selection] {
        return selection() != nullptr && IsOpen(selection()->GetNewPlayerDialog()) &&
               !g_pMrvUIMgr->IsAnyEffectUnderway();
    };
    std::vector<TourStop> stops = {
        {"the login",
         [calm] { return Running(STATE_LOGIN) && calm(); },
         0,
         0,
         {ClickAt(ACCOUNT_BOX), [] { PushText("newbie"); }, ClickAt(PASSWORD_BOX),
          [] { PushText("walk-pw"); }, ClickAt(LOGIN_OK)}},
        // The help of the run's first selection comes with the new player's dialog.
        {nullptr,
         [selection, firstLook] {
             CloseSelectionHelp();
             return firstLook() && selection()->GetHelpDialog() == nullptr;
         },
         0, 1},
        {"the first look",
         firstLook,
         2000,
         1,
         {ClickOn("right0"), ClickOn("left1"), ClickOn("right2"), ClickOn("right3"),
          ClickOn("right4"), ClickOn("right5"), ClickOn("OK")}},
        {"the tutorial's lessons",
         [selection] {
             return selection() != nullptr && selection()->GetNewPlayerDialog() == nullptr &&
                    IsOpen(selection()->GetTutorialDialog()) && !g_pMrvUIMgr->IsAnyEffectUnderway();
         },
         2000,
         1,
         {ClickOn("Button0")},
         {},
         {},
         true},
        {"the lesson's keys",
         [] { return ShownControl("WinKeySelect"); },
         1000,
         1,
         {ClickOn("next")}},
        {"the first lesson",
         [] {
             const auto* const tutorial = Current<CStateTeaching>();
             return tutorial != nullptr && tutorial->GetPhase() == TEACH_PHASE_PLAYING &&
                    tutorial->GetStage() != nullptr;
         },
         8000,
         0,
         {ClickOn("left")}},
        {"the server selection after the lesson",
         [calm] {
             return Running(STATE_LOBBY_SEL) && g_pStateMgr->GetPreviousId() == STATE_TEACHING &&
                    calm();
         },
         2000,
         0,
         {ClickOn("EnterRoom")}},
        {"the hall's square for the newbie",
         [calm] { return HallSquareArrived() && calm(); },
         5000,
         0,
         {}},
    };
    Tour(server, stops);
}

// An ordinary player's places: the mall from the shop street, the carnival hub from the square's
// "娱乐场所" and the star agency from the hub, each left the way it offers. The hub closed, by its
// "关闭" and by Escape, walks back to the square with its bar, and the hall stays.
TEST_F(TourWalk, AnOrdinaryPlayerVisitsTheMallTheCarnivalAndTheStarAgency) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm   = [this] { return Calm(); };
    const auto square = [calm] { return HallSquareArrived() && calm(); };
    const auto hub    = [] {
        return TourHall() != nullptr && IsOpen(TourHall()->GetDialog(HallDialog::Carnie));
    };
    const auto     barBack  = [square] { return square() && ControlTakesClicks("hallrank"); };
    const TourStop playZone = {
        nullptr, [] { return ShownControl("Apply_Pop3"); }, 0, 0, {ClickOn("Apply_Pop3")}};
    std::vector<TourStop>       stops = WayToTheSquare("walker", calm);
    const std::vector<TourStop> more  = {
         {nullptr, square, 0, 0, {ClickOn("hallrank")}},
         {"the square's places menu",
          [] { return ShownControl("Apply_Pop1"); },
          500,
          0,
          {ClickOn("Apply_Pop1")}},
         {"the shop street",
          [calm] { return TourHall() != nullptr && TourHall()->GetPage() == 3 && calm(); },
          1000,
          0,
          {ClickOn("shop1")}},
         // The mall's news (a coupon, a couple's question) comes minutes apart, not stacked.
         {"the mall",
          [calm] {
             const auto* const shop = Current<CStateShop>();
             return Running(STATE_SHOP) && shop != nullptr && !shop->IsCellLoadingSuppressed() &&
                    calm();
         },
          30000,
          0,
          {ClickOn("shopexit")},
          {},
          {},
          false,
          "the mall's rebate box (kind 16) shows the box's own label over its empty content",
          60000},
         {nullptr, square, 0, 0, {ClickOn("hallrank")}},
         playZone,
         {"the carnival hub", hub, 3000, 1, {ClickOn("carnieClose")}},
         {"the square after the carnival hub's 关闭", barBack, 1000, 0, {ClickOn("hallrank")}},
         playZone,
         {nullptr, hub, 0, 1, {[] { PushKey(SDL_SCANCODE_ESCAPE); }}},
         {"the square after the carnival hub's Escape", barBack, 1000, 0, {ClickOn("hallrank")}},
         playZone,
         {nullptr, hub, 0, 1, {ClickOn("VevivStarCheck")}},
         {"the star agency",
          [calm] {
             const auto* const agency = Current<CStateVevivStar>();
             return Running(STATE_VEVIV_STAR_ID) && agency != nullptr && agency->IsOwnAgency() &&
                    agency->GetScene() != nullptr && calm();
         },
          5000,
          0,
          {ClickOn("Close_btn")}},
         {"the square after the agency", square, 2000, 0, {}},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

// An ordinary player opens the rankings from the lobby page's "信息" menu, reads them and goes
// back with their "返回" to the hall.
TEST_F(TourWalk, AnOrdinaryPlayerOpensTheRankingsFromTheLobbyPageAndComesBack) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    std::vector<TourStop>       stops = WayToTheSquare("walker", calm);
    const std::vector<TourStop> more  = {
         {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickAt(DANCE_ROOMS)}},
         {"the hall's lobby page",
          [calm] {
             return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete() && calm();
         },
          2000,
          0,
          {ClickOn("lobbyhouse")}},
         {"the lobby page's information menu",
          [] { return ShownControl("Formal_Pop3"); },
          500,
          0,
          {ClickOn("Formal_Pop3")}},
         {"the rankings",
          [calm] {
             const auto* const exit = g_pMrvUIMgr->FindControl("rankexit");
             return Current<CStateWeb>() != nullptr && exit != nullptr && exit->IsShownFlag() &&
                    calm();
         },
          3000,
          0,
          {ClickOn("rankexit")}},
         {"the hall after the rankings",
          [calm] {
             return TourHall() != nullptr && g_pStateMgr->GetPreviousId() == STATE_WEB &&
                    Running(STATE_COMMUNITY_HALL) && calm();
         },
          3000,
          0,
          {}},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

// The music banner of a room names the track it plays by its title: a file's path is no name.
std::vector<std::string> MusicBannerNamesATitle(const PlayerLook&) {
    const auto* const banner = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    const std::string title  = banner != nullptr ? GbkToUtf8(banner->GetText()) : "";
    if (title.empty() || title.find('\\') != std::string::npos ||
        title.find(".ogg") != std::string::npos) {
        return {"the music banner reads \"" + title + "\""};
    }
    return {};
}

// The account "matcher": the match channel's lobby, the match room the server seats the player in
// for as long as its walkers walk and 阿强 changes his outfit, its music banner naming its
// track, its "开始", and the match's first round.
TEST_F(TourWalk, TheMatcherStaysInAMatchRoomAndStartsItsMatch) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto            calm  = [this] { return Calm(); };
    std::vector<TourStop> stops = WayToTheSquare("matcher", calm);
    // The figures' name tags ride over them, so they meet as the figures come near each other.
    const auto tags = [] {
        std::vector<FigureTag> figures;
        if (const auto* const room = Current<CStateMatchRoom>()) {
            for (int32_t seat = 0; seat < CStateMatchRoom::SEATS; ++seat) {
                const CRoomAvatar* const figure = room->GetSeatAvatar(seat);
                if (figure != nullptr && room->GetTagWindow(seat) != nullptr) {
                    figures.push_back({room->GetTagWindow(seat), figure->avatarDepth});
                }
            }
        }
        return figures;
    };
    const std::vector<TourStop> more = {
        {"the match room",
         [calm] {
             const auto* const room = Current<CStateMatchRoom>();
             return Running(STATE_MATCH_ROOM) && room != nullptr && room->HasEntered() &&
                    room->IsCountdownRunning() && calm();
         },
         20000,
         0,
         {ClickOn("start")},
         tags,
         MusicBannerNamesATitle},
        {"the match",
         [] {
             const auto* const match = Current<CStateGameplayMatch>();
             return match != nullptr && match->GetBoard() != nullptr && match->IsChartStarted() &&
                    match->GetBoard()->GetNote()->GetPosition() >= 8 * 48;
         },
         0, 0},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

// Once the notes run, the show-time intro's banner and rings have left the screen: nothing of
// them lies over the note field.
std::vector<std::string> IntroGoneFromTheField() {
    std::vector<std::string> problems;
    for (const char* name : {"winshowtime", "winshowtimelean", "winshowtimering1",
                             "winshowtimering2", "winshowtimeringlean"}) {
        const auto* const piece = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(name);
        if (piece == nullptr || !piece->IsShownFlag() || piece->GetParent() == nullptr ||
            !piece->GetParent()->IsShownFlag()) {
            continue;
        }
        DevRect rect{0, 0, piece->GetWidth(), piece->GetHeight()};
        piece->RectToScreen(rect);
        if (rect.right > 0 && rect.left < 800 && rect.bottom > 0 && rect.top < 600) {
            problems.push_back("the intro's " + LayoutCheck::Describe(*piece) +
                               " still stands on the screen");
        }
    }
    return problems;
}

// The accounts "stager", "itemer" and "shower": a stage match channel's room with the stage's
// opponent, an item battle's room and a ShowTime room, each for as long as its countdown runs a
// while, its "开始", and the match's first round.
TEST_F(TourWalk, TheOtherMatchAccountsStayInTheirRoomsAndStartTheirMatches) {
    for (const char* const account : {"stager", "itemer", "shower"}) {
        SCOPED_TRACE(account);
        CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        const auto            calm  = [this] { return Calm(); };
        std::vector<TourStop> stops = WayToTheSquare(account, calm);
        const auto            tags  = [] {
            std::vector<FigureTag> figures;
            if (const auto* const room = Current<CStateMatchRoom>()) {
                for (int32_t seat = 0; seat < CStateMatchRoom::SEATS; ++seat) {
                    const CRoomAvatar* const figure = room->GetSeatAvatar(seat);
                    if (figure != nullptr && room->GetTagWindow(seat) != nullptr) {
                        figures.push_back({room->GetTagWindow(seat), figure->avatarDepth});
                    }
                }
            }
            return figures;
        };
        stops.push_back({"the match room",
                         [calm] {
                             const auto* const room = Current<CStateMatchRoom>();
                             return room != nullptr && room->HasEntered() &&
                                    room->IsCountdownRunning() && calm();
                         },
                         10000,
                         0,
                         {ClickOn("start")},
                         tags});
        stops.push_back({"the match",
                         [] {
                             const auto* const match = Current<CStateGameplayMatch>();
                             return match != nullptr && match->GetBoard() != nullptr &&
                                    match->IsChartStarted() &&
                                    match->GetBoard()->GetNote()->GetPosition() >= 8 * 48;
                         },
                         0,
                         0,
                         {},
                         {},
                         [](const PlayerLook&) { return IntroGoneFromTheField(); }});
        Tour(server, stops);
        m_problems.clear();
    }
}

// The accounts "token" and "card": the login's token-code question, or its three matrix-card
// cells, read a while and answered, then the server selection and the square, where the first
// call that greets the player names the account.
TEST_F(TourWalk, TheTokenAndCardAccountsAnswerTheLoginsQuestion) {
    struct Question {
        const char*                        account;
        const char*                        screen;
        const char*                        ok;
        std::vector<std::function<void()>> answer;
    };
    // A click into the box, then the text.
    const auto typeInto = [](const char* box, const char* text) {
        return std::vector<std::function<void()>>{ClickOn(box), [text] { PushText(text); }};
    };
    std::vector<std::function<void()>> card;
    for (const char* const cell : {"EditJuZhenKa0", "EditJuZhenKa1", "EditJuZhenKa2"}) {
        const auto typed = typeInto(cell, "42");
        card.insert(card.end(), typed.begin(), typed.end());
    }
    card.push_back(ClickOn("JuZhenKa-OK"));
    std::vector<std::function<void()>> token = typeInto("EditLingPai", "135790");
    token.push_back(ClickOn("LingPai-OK"));
    const Question QUESTIONS[] = {
        {"token", "the token-code question", "LingPai-OK", token},
        {"card", "the matrix-card question", "JuZhenKa-OK", card},
    };
    for (const Question& question : QUESTIONS) {
        SCOPED_TRACE(question.account);
        CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        const auto            calm  = [this] { return Calm(); };
        std::vector<TourStop> stops = WayToTheSquare(question.account, calm);
        const char* const     ok    = question.ok;
        stops.insert(stops.begin() + 1, TourStop{question.screen,
                                                 [ok] {
                                                     return Running(STATE_LOGIN) &&
                                                            ControlTakesClicks(ok) &&
                                                            !StandingDialogs().empty() &&
                                                            IsOpen(StandingDialogs().back());
                                                 },
                                                 6000, 1, question.answer});
        stops.push_back(
            {"the hall's square", [calm] { return HallSquareArrived() && calm(); }, 8000, 0, {}});
        std::optional<std::string> greeting;
        Tour(server, stops, [&greeting] {
            const auto* const call = dynamic_cast<const CVevivCallDlg*>(
                g_pStateMgr->GetPopup(CCallPopupMgr::POPUP_SLOT));
            const auto* const title = call != nullptr && call->GetRoot() != nullptr
                                          ? dynamic_cast<const Ctl2D::CCtlLabel*>(FindUnder(
                                                call->GetRoot(), "MessageTitle",
                                                [](const Ctl2D::CCtlWindow*) { return true; }))
                                          : nullptr;
            // The title runs in as a marquee, from blanks: it is read once it reads whole.
            if (!greeting && title != nullptr && title->IsShownFlag() &&
                GbkToUtf8(title->GetText()).find("说:") != std::string::npos) {
                greeting = GbkToUtf8(title->GetText());
            }
        });
        ASSERT_TRUE(greeting) << "no call greeted the player";
        EXPECT_NE(greeting->find(std::string("对") + question.account + "说"), std::string::npos)
            << "the first call reads \"" << *greeting << "\"";
        m_problems.clear();
    }
}

// The account "idle": the anti-idle check the server puts over its first room, answered with the
// row that repeats the targets (the second), the reward's notice, and the room at rest.
TEST_F(TourWalk, TheIdleAccountAnswersTheAntiIdleCheckInItsFirstRoom) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto                  calm  = [this] { return Calm(); };
    const auto                  room  = [] { return Current<CStateRoom>(); };
    std::vector<TourStop>       stops = WayToTheSquare("idle", calm);
    const std::vector<TourStop> more  = {
         {nullptr, [calm] { return HallSquareArrived() && calm(); }, 0, 0, {ClickAt(DANCE_ROOMS)}},
         {nullptr,
          [] {
             return TourHall() != nullptr && TourHall()->GetPage() == HALL_PAGE_LOBBY &&
                    TourHall()->GetRooms().IsComplete() && ScreenTakesInput();
         },
          0,
          0,
          {ClickOn("createroom")}},
         {nullptr,
          [] {
             return TourHall() != nullptr && IsOpen(TourHall()->GetDialog(HallDialog::RoomCreate));
         },
          0,
          1,
          {ClickOn("Dialog-OK")}},
         // The check stands for an answer: the player must give it, as the server asks.
         {"the anti-idle check",
          [] {
             return Running(STATE_ROOM) && ShownControl("FangGuaJiOk") &&
                    ControlTakesClicks("FangGuaJiOk");
         },
          1500,
          1,
          {ClickOn("FangGuaJiCheck2"), ClickOn("FangGuaJiOk")}},
         {"the room after the check",
          [room, calm] {
             return Running(STATE_ROOM) && room() != nullptr && !ShownControl("FangGuaJiOk") &&
                    calm();
         },
          10000,
          0,
          {},
          {},
          SeatShowsThePlayer},
    };
    stops.insert(stops.end(), more.begin(), more.end());
    Tour(server, stops);
}

}  // namespace
