#pragma once

// The base of every game state. A state comes to life in a fixed order: its picture folders
// load on the main thread, its 2D interface is built on a loading thread of its own while the
// main thread keeps drawing the loading screen, then it is initialised and stepped every frame,
// and finally it runs its exit step before it is deleted.
//
// A state is never deleted while its loading thread runs: the manager owns states through
// StatePtr, whose deleter waits for the loader first (the thread calls into the whole object,
// so the wait must come before any destructor runs).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialog/DialogBase.h"
#include "platform/RenderDevice.h"
#include "state/IStateMgrHost.h"

class CMsg;
class IPopupRequests;

enum class StateStep : int32_t { Loading = 0, Loaded = 1, Running = 2, Leaving = 3, Left = 4 };

// Where the loading screen is laid: the corners of the picture on the 800x600 screen and the
// part of its texture it shows.
struct LoadingQuad {
    float left, top, right, bottom;
    float u, v;  // the texture coordinates of the bottom-right corner
};

// Horizontal and vertical placement of a loading picture; other values centre it.
constexpr int32_t LOADING_ALIGN_LEFT   = 0;
constexpr int32_t LOADING_ALIGN_RIGHT  = 2;
constexpr int32_t LOADING_ALIGN_TOP    = 0;
constexpr int32_t LOADING_ALIGN_BOTTOM = 8;

class IState {
public:
    // The UI manager the dialogs reach too; null without one (tests).
    static IUIHost* UI() { return CDialogBase::UI(); }
    // The state manager, which registers itself while it lives; null without one (tests).
    static IStateMgrHost* States() { return s_states; }
    static void           SetStateHost(IStateMgrHost* host) { s_states = host; }
    // The state manager's open pop-up that asks the screen for something (the activity hub), or
    // null; `asked` is then its requests.
    static CDialogBase* AskingPopup(IPopupRequests*& asked);

    IState() = default;
    virtual ~IState();
    IState(const IState&)            = delete;
    IState& operator=(const IState&) = delete;

    virtual void LoadPics() {}         // main thread
    virtual void Load2DInterface() {}  // on the loading thread
    virtual void Initialize() = 0;     // once, on the main thread, after loading
    virtual void Exit()       = 0;     // once, when the state is left
    virtual void MainStep()   = 0;     // every frame while running
    virtual void OnEscape() {}
    // The connection has gone: whatever runs on the server's time stops here, once.
    virtual void OnServerLost() {}
    virtual void OnMessage(CMsg& /*msg*/) {}
    virtual void Render3D()     = 0;  // inside the 3D pass
    virtual void RenderOverUI() = 0;  // after the main UI layers
    virtual bool IsLoading() const { return m_loadingThread.joinable(); }
    virtual bool IsBusy() const { return IsLoading(); }
    virtual void WaitLoading() {}  // every frame while the loader runs: the loading screen

    // The step machine; the state manager calls it every frame, and once more with the step
    // set to leaving for a state that is being left.
    void Update();

    // Draws one loading picture full screen at once; nothing for an index past the end.
    void DrawLoadingPicture(size_t index, int32_t horizontal, int32_t vertical);
    // The same picture as all the frame being drawn shows, on black: for a state whose loading
    // screen still stands once its scene and screen are built.
    void CoverFrameWithLoadingPicture(size_t index, int32_t horizontal, int32_t vertical);

    // Waits for the loading thread, if one runs; its error, if any, stays in the error text.
    void JoinLoader();

    StateStep GetStep() const { return m_step; }
    void      SetStep(StateStep step) { m_step = step; }

    static void LoaderThread(IState* state);

protected:
    // Loads a picture of "Datas\\Loading.bin" as the next loading picture; false when it is
    // missing or no texture manager runs.
    bool AddLoadingPicture(const std::string& name);
    // One of the four small loading pictures ("LoadingS_1" to "_4", by `draw` % 4), drawn at
    // once in the screen's bottom right corner.
    void ShowSmallLoadingPicture(uint32_t draw);

    std::vector<uint32_t> m_loadingPics;  // texture handles, released with the state

private:
    // A loading picture's texture and its place on the screen; none past the end.
    std::optional<std::pair<TextureId, LoadingQuad>> LoadingPictureAt(size_t index,
                                                                      int32_t horizontal,
                                                                      int32_t vertical) const;

    void UpdateLoading();

    static inline IStateMgrHost* s_states = nullptr;

    std::thread       m_loadingThread;
    std::atomic<bool> m_loaderDone{false};
    StateStep         m_step = StateStep::Loading;
};

struct StateDeleter {
    void operator()(IState* state) const;
};
using StatePtr = std::unique_ptr<IState, StateDeleter>;

// The error text of the last loading thread, empty when it ended without one. Kept to 127
// bytes, cut on a whole GBK character.
constexpr size_t STATE_LOAD_ERROR_MAX = 127;
void             SetStateLoadError(const std::string& text);
std::string      GetStateLoadError();

LoadingQuad LayLoadingPicture(uint32_t imageWidth, uint32_t imageHeight, uint32_t textureWidth,
                              uint32_t textureHeight, int32_t horizontal, int32_t vertical);
// Puts the picture on the screen at once, in a frame of its own: a state shows it from its
// constructor or a loading step, before the frames that would draw it.
void PresentLoadingQuad(CRenderDevice& device, TextureId texture, const LoadingQuad& quad);
// Draws the picture into the scene under way.
void DrawLoadingQuad(CRenderDevice& device, TextureId texture, const LoadingQuad& quad);

// The main thread's pause in each frame a state spends loading: 50 ms, which leaves the
// processor to the loader; under the manual clock, until the loader is `done` (at most a few
// seconds), so that a load takes the same frames in every run.
void LoadingFramePause(const std::atomic<bool>& done);

// A state's own second loader (a song, a lesson): 1 while it runs, 0 once it has ended or none
// runs. A load error it stored is raised here, once, on the main thread; `where` names the
// state's step in the error.
int32_t PollSideLoader(std::thread& loader, const std::atomic<bool>& done, const char* where);
