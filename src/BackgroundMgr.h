#pragma once

// The 2D background of the current state (UI layer 0). It follows every state request beside
// the state manager and, on a change, replaces the background object of the old state id by
// the one of the new id, which fills the back layer from its layout.

#include <cstdint>
#include <memory>
#include <string>

// A background object; both hooks are empty for every background the game has.
class IBackground {
public:
    virtual ~IBackground() = default;

    virtual void Update() {}  // once a frame
    virtual void Refresh() {}
};

// A background with a picture folder and a layout in the back layer.
class CPictureBackground : public IBackground {
public:
    CPictureBackground(std::string folder, const char* layout);
    ~CPictureBackground() override;
    CPictureBackground(const CPictureBackground&)            = delete;
    CPictureBackground& operator=(const CPictureBackground&) = delete;

    const std::string& GetFolder() const { return m_folder; }

private:
    std::string m_folder;
};

class CBackgroundMgr;
inline CBackgroundMgr* g_pBackgroundMgr = nullptr;

class CBackgroundMgr {
public:
    CBackgroundMgr();
    ~CBackgroundMgr();
    CBackgroundMgr(const CBackgroundMgr&)            = delete;
    CBackgroundMgr& operator=(const CBackgroundMgr&) = delete;

    // Dropped while disconnected (except the login screen, and the web pages from it), as the
    // state manager drops it.
    void RequestState(int32_t id);
    void Start() { RequestState(1); }
    void Update();   // once a frame, before the state manager
    void Release();  // deletes the old and the current object

    int32_t      GetCurrentId() const { return m_currentId; }
    int32_t      GetRequestedId() const { return m_requestedId; }
    int32_t      GetPreviousId() const { return m_previousId; }
    IBackground* GetBackground() const { return m_current.get(); }

    // The background of a state id; null for ids without one.
    static std::unique_ptr<IBackground> MakeBackground(int32_t id);

private:
    std::unique_ptr<IBackground> m_current;
    int32_t                      m_currentId   = 0;
    int32_t                      m_requestedId = 0;
    int32_t                      m_previousId  = 0;
    std::unique_ptr<IBackground> m_old;
};
