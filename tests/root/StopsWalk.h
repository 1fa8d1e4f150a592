#pragma once

// A walk of stops: the whole client, headless, against the sandbox, resting on each screen of
// the way until it has come to rest, where the layout check looks at every layer that holds
// controls (a dialog apart from the screen under it) and the stop's own checks look at what it
// shows; then the stop's inputs, a frame apart, walk on to the next.

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LayerChecks.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "WalkSupport.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "state/matchroom/StateMatchRoom.h"
#include "system/UIPicMgr.h"
#include "testserver/TestServerProcess.h"

inline bool DialogOpen(const CDialogBase* dialog) {
    return dialog != nullptr && dialog->IsOpened();
}

inline bool Shown(const char* control) {
    const Ctl2D::CCtlEventSink* const found = g_pMrvUIMgr->FindControl(control);
    return found != nullptr && found->IsShownFlag();
}

// The match room's name tags, which ride over its figures and so meet as the figures come near
// each other.
inline std::vector<FigureTag> MatchRoomTags() {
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
}

// A screen of the walk (none: a pause the walk does not check): when it has come to rest, and
// the inputs, a frame apart, that walk on.
struct Stop {
    const char*                        screen;
    std::function<bool()>              rested;
    std::vector<std::function<void()>> leave;
    std::function<std::string()>       says = {};  // a text the screen shows at rest
    // The tags code draws over the scene's figures, each with its figure's depth (the larger,
    // the farther): they may meet as the figures do, the nearer drawn over the farther.
    std::function<std::vector<FigureTag>()> tags = {};
    // What a player sees on it at rest, as expectations: a dialog's title, recipient, fields.
    std::function<void()> check = {};
};

// How long a screen takes input before it counts as at rest: its fades and moves are over.
constexpr auto REST = std::chrono::milliseconds(800);

class CStopsWalk : public CWalkFixture {
protected:
    // Runs the client (`more` after the launcher's tokens) through `stops`, after `approach`
    // says the way to the first has been walked, and checks each stop's layers at rest.
    void WalkStops(CTestServer& server, const std::vector<Stop>& stops,
                   const std::function<bool(int)>& approach = {},
                   const std::vector<std::string>& more = {}) {
        // The pictures the screens ask for that no loaded set has, until the next stop says them;
        // the loading threads ask too.
        std::set<std::string>             missing;
        std::mutex                        missingLock;
        bool                              watching = false;
        bool                              arrived  = !approach;
        size_t                            stop     = 0;
        std::deque<std::function<void()>> inputs;
        std::vector<std::string>          problems;
        const WalkRun                     run = RunWalk(server, WALK_LIMIT, [&](int settled) {
            if (!watching && g_pUIPicMgr != nullptr) {
                g_pUIPicMgr->SetLookupWatch([&](const std::string& name, bool found) {
                    if (!found && !name.empty() && name.back() != '\\') {
                        const std::lock_guard guard(missingLock);
                        missing.insert(name);
                    }
                });
                watching = true;
            }
            if (!ScreenTakesInput()) {
                m_calmSince = Clock::now();
            }
            if (g_pMrvUIMgr->GetMessageBox() == nullptr) {
                m_boxSince = Clock::now();
            }
            if (!arrived) {
                arrived = approach(settled);
            } else if (!inputs.empty()) {
                inputs.front()();
                inputs.pop_front();
            } else if (stop < stops.size() && stops[stop].rested()) {
                if (stops[stop].screen != nullptr) {
                    const std::vector<std::string> found = CheckLayers(
                        stops[stop].screen,
                        stops[stop].tags ? stops[stop].tags() : std::vector<FigureTag>{});
                    problems.insert(problems.end(), found.begin(), found.end());
                    if (stops[stop].says) {
                        const std::string said = stops[stop].says();
                        const std::vector<std::string> shown =
                            LayoutCheck::ShownTexts(*g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN));
                        if (std::find(shown.begin(), shown.end(), said) == shown.end()) {
                            problems.push_back(std::string(stops[stop].screen) + ": \"" + said +
                                               "\" is not shown");
                        }
                    }
                    if (stops[stop].check) {
                        stops[stop].check();
                    }
                    const std::lock_guard guard(missingLock);
                    for (const std::string& name : missing) {
                        problems.push_back(std::string(stops[stop].screen) + ": the picture " +
                                           name + " was asked for, and no loaded picture set has it");
                    }
                    missing.clear();
                }
                inputs.assign(stops[stop].leave.begin(), stops[stop].leave.end());
                ++stop;
            }
            return stop == stops.size() && inputs.empty();
        }, WalkDevice::Recording, more);
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->SetLookupWatch({});
        }
        for (const std::string& problem : problems) {
            ADD_FAILURE() << problem;
        }
        enum class Step { Walking, Done };
        const std::string where =
            stop < stops.size() && stops[stop].screen != nullptr
                ? std::string("before ") + stops[stop].screen + ", " + run.stalled
            : stop < stops.size()
                ? "before stop " + std::to_string(stop) + " (unchecked), " + run.stalled
                : run.stalled;
        EndWalk(server, run.code, run.failure, stop == stops.size() ? Step::Done : Step::Walking,
                where, m_missing);
    }

    using Clock = ClientClock;
    // The screen has taken input for a while.
    bool Calm() const { return ScreenTakesInput() && Clock::now() - m_calmSince > REST; }
    // A message box has been open for a while.
    bool Boxed() const {
        return g_pMrvUIMgr->GetMessageBox() != nullptr && Clock::now() - m_boxSince > REST;
    }
    static std::function<void()> Click(const char* name) {
        return [name] { ClickControl(name); };
    }

    Clock::time_point m_calmSince = Clock::now();  // since the screen has taken input
    Clock::time_point m_boxSince  = Clock::now();  // since a message box has been open
};
