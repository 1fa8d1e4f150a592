#include "system/UIPicMgr.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/MemFile.h"
#include "system/PackFile.h"
#include "system/PackRead_local.h"
#include "system/UIPicPreloader.h"
#include "system/UIPicSet.h"

const char* const UI_PICTURE_PACK = "datas\\ui.bin";
CUIPicMgr*        g_pUIPicMgr     = nullptr;

namespace {

constexpr const char* COMMON_SETS[] = {
    "expressions\\",    "PetExpr\\",        "lobbydlg\\",     "logindlg\\",
    "maildlg\\",        "itemdlg\\",        "tips\\",         "Item2D_Pack\\",
    "Item2D_PackUse\\", "Emblem\\",         "levelEmblem\\",  "PlayerInformationDlg\\",
    "OptionDlg\\",      "MatchItems\\",     "DailyTaskDlg\\", "RainbowDlg\\",
    "TheBossDlg\\",     "virus\\",          "PetInfoDlg\\",   "angel\\",
    "RefineDlg\\",      "CertificateDlg\\", "PiecesDlg\\",    "TreasureHouse\\",
    "RightsGame\\",     "ChibangDlg\\",     "BangleSystem\\", "LoveTreeSys\\",
};

constexpr const char* SHUTDOWN_SETS[] = {
    "Emblem\\",         "DailyTaskDlg\\", "CohabitDlg\\",   "levelEmblem\\",
    "angel\\",          "PiecesDlg\\",    "RainbowDlg\\",   "TheBossDlg\\",
    "CertificateDlg\\", "ChibangDlg\\",   "BangleSystem\\", "LoveTreeSys\\",
};

std::string AsciiLower(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Selects the UI pack for this thread for a scope; the thread goes back to the default pack.
class CUIPackScope {
public:
    CUIPackScope() { SetCurrentPack(UI_PICTURE_PACK); }
    ~CUIPackScope() { ResetCurrentPack(); }
    CUIPackScope(const CUIPackScope&)            = delete;
    CUIPackScope& operator=(const CUIPackScope&) = delete;
};

// A set's folder as the failure box names it: "tips", not "tips\" before the "!".
std::string FolderName(const std::string& folder) {
    const size_t end = folder.find_last_not_of("\\/");
    return end == std::string::npos ? std::string() : folder.substr(0, end + 1);
}

std::string ExtensionLower(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : GbkToLower(path.substr(dot + 1));
}

}  // namespace

std::recursive_mutex& GetPicLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

CUIPicMgr::CUIPicMgr() {
    g_pUIPicMgr = this;
}

CUIPicMgr::~CUIPicMgr() {
    // The textures belong to the texture manager, which releases them on its own.
    std::unique_lock lock(m_mapLock);
    m_anims.clear();
    m_lists.clear();
    if (g_pUIPicMgr == this) {
        g_pUIPicMgr = nullptr;
    }
}

bool CUIPicMgr::LoadPics(const std::string& folder, int32_t preloadGroup) {
    std::lock_guard<std::recursive_mutex> picLock(GetPicLock());
    std::vector<uint8_t>                  pid, ani, ann;
    {
        CUIPackScope pack;
        CPackFile    annFile, aniFile, pidFile;
        const bool opened = annFile.Open(folder + "ann.dat") && aniFile.Open(folder + "ani.dat") &&
                            pidFile.Open(folder + "pid.dat");
        if (!opened || !ReadWhole(pidFile, &pid) || !ReadWhole(aniFile, &ani) ||
            !ReadWhole(annFile, &ann)) {
            annFile.Close();
            aniFile.Close();
            pidFile.Close();
            ResetCurrentPack();
            ThrowError("system/UIPicMngr", __LINE__, "CUIPicMgr::LoadPics",
                       "Fail to Load CUIPics %s!", FolderName(folder).c_str());
        }
    }
    const std::vector<std::string> textures =
        ReadPicSetTextures(pid.data(), pid.size(), folder.c_str());
    const std::vector<PicSetAnimRecord> anims =
        ReadPicSetAnims(ani.data(), ani.size(), folder.c_str());
    CUIPackScope pack;  // the textures resolve against the UI pack too
    for (const PicSetAnimRecord& anim : anims) {
        if (preloadGroup != 0 && g_pUIPicPreloader != nullptr &&
            g_pUIPicPreloader->ShouldStopLoad(preloadGroup)) {
            return false;  // between two textures: a state change or the end of the run
        }
        if (HasAnim(anim.name)) {
            continue;  // a set loaded twice keeps its first frames
        }
        const std::vector<PicSetFrameRecord> records =
            ReadPicSetFrames(ann.data(), ann.size(), anim, folder.c_str());
        std::vector<TexFrame> frames;
        frames.reserve(records.size());
        for (const PicSetFrameRecord& record : records) {
            if (record.texture >= textures.size()) {
                MRV_LOG_WARNING("%s animation %s names texture %u of %zu", folder.c_str(),
                                anim.name.c_str(), record.texture, textures.size());
                continue;
            }
            TexFrame frame;
            frame.texture =
                g_pTextureMgr ? g_pTextureMgr->Load(textures[record.texture], 1, true, false) : 0;
            frame.flag = 1;
            if (record.flag != 0) {
                frame.left   = record.left;
                frame.top    = record.top;
                frame.right  = record.right;
                frame.bottom = record.bottom;
            } else if (g_pTextureMgr) {
                frame.right  = static_cast<int32_t>(g_pTextureMgr->GetImageWidth(frame.texture));
                frame.bottom = static_cast<int32_t>(g_pTextureMgr->GetImageHeight(frame.texture));
            }
            frames.push_back(frame);
        }
        std::unique_lock lock(m_mapLock);
        m_anims.emplace(anim.name, std::move(frames));
    }
    return true;
}

void CUIPicMgr::UnloadPics(const std::string& folder) {
    std::vector<uint8_t> ani;
    {
        CUIPackScope pack;
        CPackFile    aniFile;
        if (!aniFile.Open(folder + "ani.dat") || !ReadWhole(aniFile, &ani)) {
            aniFile.Close();
            ResetCurrentPack();
            ThrowError("system/UIPicMngr", __LINE__, "CUIPicMgr::UnloadPics",
                       "Fail to Unload CUIPics %s!", FolderName(folder).c_str());
        }
    }
    for (const PicSetAnimRecord& anim : ReadPicSetAnims(ani.data(), ani.size(), folder.c_str())) {
        std::vector<TexFrame> frames;
        {
            std::unique_lock lock(m_mapLock);
            const auto       it = m_anims.find(anim.name);
            if (it == m_anims.end()) {
                continue;
            }
            frames = std::move(it->second);
            m_anims.erase(it);
        }
        if (g_pTextureMgr) {
            for (const TexFrame& frame : frames) {
                g_pTextureMgr->Release(frame.texture);
            }
        }
    }
}

void CUIPicMgr::SetLookupWatch(LookupWatch watch) {
    const std::unique_lock lock(m_mapLock);
    const std::lock_guard  watching(m_watchLock);
    m_watch = std::move(watch);
}

TexFrame CUIPicMgr::GetAnim(const std::string& name, std::vector<TexFrame>* frames) const {
    std::shared_lock lock(m_mapLock);
    const auto       it = m_anims.find(AsciiLower(name));
    if (m_watch) {
        const std::lock_guard watching(m_watchLock);
        m_watch(name, it != m_anims.end());
    }
    if (it == m_anims.end() || it->second.empty()) {
        if (frames) {
            frames->clear();
        }
        return {};
    }
    if (frames) {
        *frames = it->second;
    }
    return it->second.front();
}

TexFrame CUIPicMgr::GetAnimF(std::vector<TexFrame>* frames, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string name(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0) {
        std::vsnprintf(name.data(), name.size() + 1, format, args);
    }
    va_end(args);
    return GetAnim(name, frames);
}

TexFrame CUIPicMgr::GetAnimSize(const std::string& name, int32_t* width, int32_t* height) const {
    const TexFrame frame = GetAnim(name);
    int32_t        w = 0, h = 0;
    if (frame.flag != 0) {
        w = frame.right - frame.left;
        h = frame.bottom - frame.top;
    } else if (g_pTextureMgr) {
        w = static_cast<int32_t>(g_pTextureMgr->GetImageWidth(frame.texture));
        h = static_cast<int32_t>(g_pTextureMgr->GetImageHeight(frame.texture));
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return frame;
}

TexFrame CUIPicMgr::GetAnimList(const std::string& path, std::vector<TexFrame>* frames) {
    std::lock_guard<std::recursive_mutex> picLock(GetPicLock());
    {
        std::shared_lock lock(m_mapLock);
        const auto       it = m_lists.find(path);
        if (it != m_lists.end()) {
            if (frames) {
                *frames = it->second;
            }
            return it->second.empty() ? TexFrame{} : it->second.front();
        }
    }
    if (ExtensionLower(path) != "an") {
        return {};
    }
    if (frames) {
        frames->clear();
    }
    CPackFile            file;
    std::vector<uint8_t> bytes;
    if (!file.Open(path)) {
        MRV_LOG_MISSING_PACK_FILE("picture list", path);
        return {};
    }
    if (!ReadWhole(file, &bytes)) {
        return {};
    }
    bytes.push_back(0);
    CMemFile text;
    text.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const size_t      slash = path.find_last_of("/\\");
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::vector<TexFrame> list;
    TexFrame              last;
    char                  line[MEMFILE_LINE_BYTES];
    while (text.ReadLine(line)) {
        last = g_pTextureMgr ? g_pTextureMgr->LoadFrame(folder + line, 1, true, false) : TexFrame{};
        list.push_back(last);
    }
    if (frames) {
        *frames = list;
    }
    std::unique_lock lock(m_mapLock);
    m_lists.emplace(path, std::move(list));
    return last;
}

void CUIPicMgr::ReleaseAnimLists() {
    FrameMap lists;
    {
        std::unique_lock lock(m_mapLock);
        lists.swap(m_lists);
    }
    if (g_pTextureMgr) {
        for (const auto& [path, frames] : lists) {
            for (const TexFrame& frame : frames) {
                g_pTextureMgr->Release(frame.texture);
            }
        }
    }
}

void CUIPicMgr::LoadCommonPics() {
    for (const char* folder : COMMON_SETS) {
        LoadPics(folder, 0);
    }
}

void CUIPicMgr::UnloadCommonPics() {
    for (const char* folder : SHUTDOWN_SETS) {
        UnloadPics(folder);
    }
}

bool CUIPicMgr::HasAnim(const std::string& name) const {
    std::shared_lock lock(m_mapLock);
    return m_anims.count(name) != 0;
}

size_t CUIPicMgr::GetAnimCount() const {
    std::shared_lock lock(m_mapLock);
    return m_anims.size();
}

// --- CPicAnimation --------------------------------------------------------------------------

void CPicAnimation::SetFrames(std::vector<TexFrame> frames) {
    m_frames = std::move(frames);
    Rewind();
}

void CPicAnimation::SetAnimation(const std::string& name) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr) {
        g_pUIPicMgr->GetAnim(name, &frames);
    }
    SetFrames(std::move(frames));
}

void CPicAnimation::Rewind() {
    m_start    = ClockNowMs();
    m_index    = 0;
    m_paused   = false;
    m_finished = false;
}

void CPicAnimation::SetPaused(bool paused) {
    if (paused == m_paused) {
        return;
    }
    const uint32_t now = ClockNowMs();
    if (paused) {
        m_pausedAt = now;
    } else {
        m_start += ClockElapsed(m_pausedAt, now);  // the pause does not count
    }
    m_paused = paused;
}

const TexFrame& CPicAnimation::Update() {
    if (m_frames.empty()) {
        return m_none;
    }
    if (!m_paused && !m_finished) {
        const uint64_t step  = ClockElapsed(m_start, ClockNowMs()) / m_frameTime;
        const uint64_t count = m_frames.size();
        if (m_repeat >= 0 && step >= count * static_cast<uint64_t>(m_repeat)) {
            m_finished = true;
            m_index    = static_cast<uint32_t>(count - 1);
        } else {
            m_index = static_cast<uint32_t>(step % count);
        }
    }
    return m_frames[m_index];
}

std::vector<TexFrame> LoadUiAnimFrames(const char* file) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr != nullptr) {
        SetCurrentPack("Datas\\UI.bin");
        g_pUIPicMgr->GetAnim(file, &frames);
        ResetCurrentPack();
    }
    if (frames.empty()) {
        frames.emplace_back();
    }
    return frames;
}
