/*
 * Swaps the background object when the requested state id changes. RequestState only notes an id;
 * the next Update deletes the old object and has MakeBackground build the new one. A picture
 * background loads its pictures and layout when constructed and gives both up when destroyed, so
 * the lifetime of the object is what fills and empties the back layer.
 */
#include "BackgroundMgr.h"

#include "MrvUIMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* LOBBY_FOLDER       = "BG\\BG_Lobby\\";
constexpr const char* LOBBY_LAYOUT       = "BG\\BG_Lobby\\BG_Lobby.xml";
constexpr const char* MATCH_LOBBY_FOLDER = "BG\\BG_MatchLobby\\";
constexpr const char* MATCH_LOBBY_LAYOUT = "BG\\BG_MatchLobby\\BG_Match.xml";
constexpr const char* TEACHING_FOLDER    = "BG\\BG_Teaching\\";
constexpr const char* TEACHING_LAYOUT    = "BG\\BG_Teaching\\BG_Teaching.xml";
constexpr const char* SHOP_FOLDER        = "BG\\BG_Shop\\";
constexpr const char* SHOP_LAYOUT        = "BG\\BG_Shop\\BG_Shop.xml";

}  // namespace

// The folder is kept so that the destructor unloads the same pictures. A manager that is null has
// its step skipped.
CPictureBackground::CPictureBackground(std::string folder, const char* layout)
    : m_folder(std::move(folder)) {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(m_folder);
    }
    SetCurrentPack("Datas\\UI.bin");
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->LoadBackLayer(layout);
    }
}

// Undoes the constructor in reverse: the layer is cleared before the pictures are unloaded.
CPictureBackground::~CPictureBackground() {
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->ClearBackLayer();
    }
    if (g_pUIPicMgr != nullptr) {
        // A destructor is noexcept by default, so an exception leaving it would terminate the
        // program.
        try {
            g_pUIPicMgr->UnloadPics(m_folder);
        } catch (const CMrvException&) {
            // Already in the log; a background going away must not end the frame.
        }
    }
}

CBackgroundMgr::CBackgroundMgr() {
    g_pBackgroundMgr = this;
}

CBackgroundMgr::~CBackgroundMgr() {
    Release();
    // The global is reset only if it still names this object; a manager constructed later keeps
    // its place.
    if (g_pBackgroundMgr == this) {
        g_pBackgroundMgr = nullptr;
    }
}

std::unique_ptr<IBackground> CBackgroundMgr::MakeBackground(int32_t id) {
    switch (id) {
        case 2:
        case 6:
        case 7:
        case 23:
        case 24:
            // A plain object draws nothing from here but is not null, unlike the result for an id
            // not listed.
            return std::make_unique<IBackground>();
        case 3:
            return std::make_unique<CPictureBackground>(LOBBY_FOLDER, LOBBY_LAYOUT);
        case 4: {
            const uint16_t kind = g_pRoomData != nullptr ? g_pRoomData->m_channelKind : 0;
            if (kind == CHANNEL_KIND_MATCH || kind == CHANNEL_KIND_PARTNER) {
                return std::make_unique<CPictureBackground>(MATCH_LOBBY_FOLDER, MATCH_LOBBY_LAYOUT);
            }
            if (kind == CHANNEL_KIND_STAGE_MATCH) {
                return std::make_unique<CPictureBackground>(LOBBY_FOLDER, LOBBY_LAYOUT);
            }
            return std::make_unique<IBackground>();
        }
        case 9:
            return std::make_unique<CPictureBackground>(TEACHING_FOLDER, TEACHING_LAYOUT);
        case 14:
            return std::make_unique<CPictureBackground>(SHOP_FOLDER, SHOP_LAYOUT);
        default:
            return nullptr;
    }
}

// The last accepted request before an Update wins. With 3 current and 9 waiting, a request for 3
// cancels the change.
void CBackgroundMgr::RequestState(int32_t id) {
    if (IsGameConnected() || id == 1) {
        m_requestedId = id;
    }
    // The current id moves only in Update, so while disconnected a request for 17 is dropped until
    // 1 has become current there.
    if (id == 17 && m_currentId == 1) {
        m_requestedId = 17;
    }
}

void CBackgroundMgr::Update() {
    // Zero stands for no request. Going from 3 to 9 leaves previous 3, current 9 and requested 0.
    if (m_requestedId != 0 && m_requestedId != m_currentId) {
        m_previousId  = m_currentId;
        m_currentId   = m_requestedId;
        m_requestedId = 0;
        // The old background leaves the back layer before the new one fills it.
        m_old = std::move(m_current);
        // Assigning the new object straight to m_current would construct it first and then delete
        // the old one, whose destructor would clear the layer just filled.
        m_old.reset();
        m_current = MakeBackground(m_currentId);
    }
    if (m_current != nullptr) {
        m_current->Update();
    }
}

// The ids stay as they were, so requesting the current id afterwards does not build its background
// again.
void CBackgroundMgr::Release() {
    m_old.reset();
    m_current.reset();
}
