// The house television's lists, pages, screenshot view, deletes and the replay hand-over. Both
// lists share one page counter; a row's index in its list is (page - 1) * 10 + the list row.

#include "dialog/house/HouseTvDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <tuple>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/house/HouseLabelText.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "system/PackFile.h"

namespace {

// Turns two folders on disk into date-sorted lists that the player can page through, view, delete
// from or start a replay from. Create scans both folders once; after that the vectors stand for
// the disk, and paging, tab clicks and deletes adjust m_page and the list's selected index before
// FillList draws the rows again. FillList selects a row and calls OnListSelect, which works the
// index out anew from the row and m_page, so m_page has to be right before it runs. Playing and
// capturing leave a file name and a flag for the owner, then close the dialog.
constexpr uint32_t TV_DATE_COLOUR    = 0xFF7B0B42;
// Byte offsets into the replay header, read through HeaderInt. The date starts at TV_AT_YEAR and
// takes six 32-bit values in a row, as EntryOfHeader reads them.
constexpr size_t   TV_AT_MUSIC_ID    = 24;
constexpr size_t   TV_AT_YEAR        = REPLAY_INFO_DATE;
// Play kinds that SongStillOffered tells apart. The third kind it knows, the beat battle, has its
// own constant in the replay code.
constexpr uint8_t  TV_PLAY_DANCE     = 0;
constexpr uint8_t  TV_PLAY_KEY_MUSIC = 2;
// 64 << 20 is 67,108,864 bytes. ShowScreenshot compares the file's size with this before it
// allocates the buffer, so an oversized file costs no memory.
constexpr uintmax_t TV_MAX_SCREENSHOT_BYTES = 64u << 20;  // a 4K screen as a BMP is 25 MB
// Team modes a replay cannot be played back in.
constexpr uint8_t TV_REFUSED_MODES[] = {1, 3, 7};

// Only the file's own extension is lowered, so the argument must be lower case and carry its dot:
// "A.REC" matches ".rec", but nothing would match ".REC".
bool HasExtension(const std::filesystem::path& path, const char* extension) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == extension;
}

// The plain names of a folder's files with an extension; nothing for a missing folder.
std::vector<std::string> ListFolder(const std::filesystem::path& folder, const char* extension) {
    // The error_code overloads keep a missing or unreadable folder from throwing. If opening
    // fails, the loop never starts and the result is empty; if a later step fails, the names
    // gathered so far are returned.
    std::vector<std::string> names;
    std::error_code          ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        std::error_code              typeError;
        // A file whose type cannot be read counts as not regular and is skipped; its error goes
        // into typeError, so it does not end the loop the way an error in ec would.
        if (!it->is_regular_file(typeError) || !HasExtension(path, extension)) {
            continue;
        }
        std::string name = path.filename().string();
        // Names are filtered here because they are later joined to the folder for opening and
        // deleting. The order is whatever the file system gives, so both scans sort afterwards.
        if (IsPlainFileName(name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// The offset must leave four bytes inside the header. The unsigned value is reinterpreted as
// signed to fit the entry's fields and the song ids.
int32_t HeaderInt(const ReplayHeader& header, size_t at) {
    return static_cast<int32_t>(ReplayGetU32(header.data(), at));
}

// The six date values lie four bytes apart, from the year at TV_AT_YEAR to the second at
// TV_AT_YEAR + 20. They are taken as stored, without a range check, so an odd header only sorts
// and prints oddly.
CTvListEntry EntryOfHeader(std::string name, const ReplayHeader& header) {
    CTvListEntry entry;
    entry.name   = std::move(name);
    entry.year   = HeaderInt(header, TV_AT_YEAR);
    entry.month  = HeaderInt(header, TV_AT_YEAR + 4);
    entry.day    = HeaderInt(header, TV_AT_YEAR + 8);
    entry.hour   = HeaderInt(header, TV_AT_YEAR + 12);
    entry.minute = HeaderInt(header, TV_AT_YEAR + 16);
    entry.second = HeaderInt(header, TV_AT_YEAR + 20);
    return entry;
}

// The page count both lists use: an empty list has one page.
int32_t PagesOf(size_t n) {
    // Ten rows to a page: 10 entries give (10 - 1) / 10 + 1 = 1 page, 11 give 2. Zero is handled
    // apart because n is unsigned and n - 1 would wrap round to a huge number.
    return n == 0 ? 1 : static_cast<int32_t>((n - 1) / CHouseTvDlg::ROWS_PER_PAGE + 1);
}

// Looks the replay's music id up in the list of songs now available for its kind. With anyKind
// false the kind in the header is ignored and the normal dance list is searched, which is how a
// capture asks; OnPlay passes true. Without a song manager the answer is false, so the song is
// treated as withdrawn.
bool SongStillOffered(const ReplayHeader& header, bool anyKind) {
    if (g_pSongListMgr == nullptr) {
        return false;
    }
    const int32_t music = HeaderInt(header, TV_AT_MUSIC_ID);
    const uint8_t kind  = anyKind ? ReplayPlayKind(header) : TV_PLAY_DANCE;
    switch (kind) {
        case TV_PLAY_DANCE:
            return FindSongById(music, g_pSongListMgr->GetMode(SongMode::Normal).available) !=
                   nullptr;
        case REPLAY_PLAY_KIND_BEAT_BATTLE:
            // The beat-battle list is searched by key and the other two by id, though the number
            // comes from the same place in the header.
            return FindSongByKey(music, g_pSongListMgr->GetKx().available) != nullptr;
        case TV_PLAY_KEY_MUSIC:
            return FindSongById(music, g_pSongListMgr->GetMode(SongMode::Nuvo).available) !=
                   nullptr;
        default:
            return true;  // a kind without a list of its own is not checked
    }
}

// The literals in this file are UTF-8, so they are converted to GBK on their way to the message
// box.
void TvMessage(const char* utf8) {
    GameMessageBox(1, Gbk(utf8));
}

}  // namespace

bool IsTvEntryNewer(const CTvListEntry& a, const CTvListEntry& b) {
    // The tuples compare the year first and go on to the next field only on a tie. Equal times
    // give false both ways, which std::sort needs from its ordering; such entries may come out in
    // either order.
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

// Both folders are worked out once, here, and every later scan, read and delete joins a name to
// one of these two paths.
CHouseTvDlg::CHouseTvDlg()
    : m_replayDir(ReplayFolder()), m_shotDir(UserDirPath(UserDir::Data) / SCREENSHOT_DIR) {
    SetEffectFlags(true, true, true);
}

// The picture goes first: ReleasePicture can detach the texture from LabelPhoto only while the
// layout still exists. The layout is closed only if it was created and the UI is still there.
CHouseTvDlg::~CHouseTvDlg() {
    ReleasePicture();
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// --- scanning ---------------------------------------------------------------------------------

std::vector<CTvListEntry> CHouseTvDlg::ScanReplays(const std::filesystem::path& folder) {
    std::vector<CTvListEntry> entries;
    // Tags 1-13, or none: an untagged file starts with the game-info block.
    constexpr ReplayTagSet accepted = REPLAY_TAGS_DANCE | 1u;
    for (std::string& name : ListFolder(folder, ".rec")) {
        const ReplayHeaderResult read = ReadReplayHeader(folder / name, accepted);
        if (read.status == ReplayReadStatus::Read) {
            // The name is moved out of the folder listing. A file whose header was not read gets
            // no entry, so each row of the replay list had a readable header at the time of the
            // scan.
            entries.push_back(EntryOfHeader(std::move(name), read.header));
        }
    }
    std::sort(entries.begin(), entries.end(), IsTvEntryNewer);
    return entries;
}

std::vector<CTvListEntry> CHouseTvDlg::ScanScreenshots(const std::filesystem::path& folder) {
    std::vector<CTvListEntry> entries;
    for (std::string& name : ListFolder(folder, ".bmp")) {
        // A name of another pattern keeps 0 in the fields it does not give, so sorts as oldest.
        CTvListEntry entry;
        // The widths split a run of digits: a name ending in "_073005.bmp" gives hour 7, minute 30
        // and second 5. Scanning stops at the first mismatch, so "photo.bmp" leaves all six fields
        // at 0 but is still listed.
        std::sscanf(name.c_str(), "%4d%2d%2d_%2d%2d%2d", &entry.year, &entry.month, &entry.day,
                    &entry.hour, &entry.minute, &entry.second);
        entry.name = std::move(name);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), IsTvEntryNewer);
    return entries;
}

// --- building ---------------------------------------------------------------------------------

void CHouseTvDlg::Create() {
    LoadUIPictures(PICTURES, "television");
    // Cleared before the layout is loaded, so an owner sees no play request even when loading
    // fails and Create returns early.
    m_playRequested = 0;
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    // May be null when the layout has no such list; every use of m_list in this file checks for
    // that first.
    m_list           = UI()->FindControlAs<Ctl2D::CCtlReportList>("TvList");
    BindUIClick("Movie", [this] { FillListFromTab(LIST_REPLAYS); });
    BindUIClick("Photo", [this] { FillListFromTab(LIST_SCREENSHOTS); });
    BindUIClick("Play", [this] { OnPlay(); });
    BindUIClick("Avi", [this] { OnAviClick(); });
    BindUIClick("Delete", [this] { OnDelete(); });
    BindUIClick("PageLeft", [this] { OnPage(false); });
    BindUIClick("PageRight", [this] { OnPage(true); });
    BindUIClick("CloseDlg", [this] { Close(); });
    SetCancelControl(FindUIControl("CloseDlg"));
    if (auto* const photo = dynamic_cast<Ctl2D::CCtlStatic*>(FindUIControl("LabelPhoto"))) {
        photo->m_stretch = 1;  // a screenshot of any size fills the screen
    }
    if (m_list != nullptr) {
        const CPicFolderScope folder(PICTURES);
        m_list->SetHighlightPicture("tv_sel.an");  // a pale bar the dates stay readable on
        m_list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnListSelect(); }));
    }

    m_replays   = ScanReplays(m_replayDir);
    // The newest entry starts selected; -1 stands for no selection, which is the only value an
    // empty list may have.
    m_selReplay = m_replays.empty() ? -1 : 0;
    EnableUIControl("Play", !m_replays.empty());
    ShowUIControl("Avi", true);
    ShowUIControl("WinPhoto", false);
    SetUIButtonPressed("Movie", true);
    SetUIButtonPressed("Photo", false);
    m_tab = LIST_REPLAYS;

    m_screenshots = ScanScreenshots(m_shotDir);
    m_selShot     = m_screenshots.empty() ? -1 : 0;

    // The first view holds every replay; a page's worth comes with the first tab or page click.
    for (const CTvListEntry& entry : m_replays) {
        AddRow(entry, true);
    }
    // Does by hand what OnListSelect does for a replay, as index 0 is already set. The Avi button
    // is enabled first because CheckBeatBattle can only switch it off.
    if (m_selReplay >= 0) {
        if (m_list != nullptr) {
            m_list->SelectItem(0);
        }
        EnableUIControl("Avi", true);
        CheckBeatBattle();
    }
    m_page      = 1;
    m_pageCount = PagesOf(m_replays.size());
    ShowPageLabel();
}

// --- lists ------------------------------------------------------------------------------------

void CHouseTvDlg::FillListFromTab(int32_t code) {
    // A tab click starts on the page of the list's selected entry.
    const bool                       replays  = code == LIST_REPLAYS;
    const std::vector<CTvListEntry>& list     = replays ? m_replays : m_screenshots;
    const int32_t                    selected = replays ? m_selReplay : m_selShot;
    // An empty list has selected -1, and -1 / 10 is 0 in C++, so the page is still 1. With entry
    // 23 selected the list opens on page 3.
    m_page                                    = selected / ROWS_PER_PAGE + 1;
    m_pageCount                               = PagesOf(list.size());
    ShowPageLabel();
    FillList(code);
}

void CHouseTvDlg::FillList(int32_t code) {
    SetUIButtonPressed("Movie", false);
    SetUIButtonPressed("Photo", false);
    // With m_tab at 0 neither MovieTab nor PhotoTab holds, so an unknown code leaves an empty list
    // on which selecting, paging, playing and deleting do nothing.
    m_tab = 0;
    if (m_list != nullptr) {
        m_list->DeleteAllItems();
    }
    const bool replays = code == LIST_REPLAYS;
    if (!replays && code != LIST_SCREENSHOTS) {
        return;
    }
    m_tab = code;
    SetUIButtonPressed(replays ? "Movie" : "Photo", true);
    const std::vector<CTvListEntry>& list     = replays ? m_replays : m_screenshots;
    const int32_t                    selected = replays ? m_selReplay : m_selShot;
    // On page 3 the first index is 20 and the loop draws entries 20 to 29, or fewer when the list
    // ends sooner.
    const size_t first = static_cast<size_t>(std::max(m_page - 1, 0)) * ROWS_PER_PAGE;
    for (size_t i = first; i < list.size() && i < first + ROWS_PER_PAGE; ++i) {
        AddRow(list[i], replays);
    }
    if (selected >= 0 && m_list != nullptr) {
        // The row is the index within the page: entry 23 becomes row 3. OnListSelect then computes
        // 3 + (3 - 1) * 10 = 23 again, which holds only while m_page is the page of the selected
        // entry.
        m_list->SelectItem(selected % ROWS_PER_PAGE);
        OnListSelect();
    }
    if (replays) {
        EnableUIControl("Play", !m_replays.empty());
        ShowUIControl("Play", true);
        ShowUIControl("WinPhoto", false);
    } else {
        if (selected >= 0) {
            ShowUIControl("LabelPhoto", true);
        }
        // Set after OnListSelect has run, so a screenshot never leaves the play and capture
        // buttons usable.
        EnableUIControl("Play", false);
        ShowUIControl("WinPhoto", true);
        EnableUIControl("Avi", false);
    }
}

void CHouseTvDlg::AddRow(const CTvListEntry& entry, bool replay) {
    if (m_list == nullptr) {
        return;
    }
    // The row is added with empty text and the date is written into column 1.
    const int32_t row = m_list->AddItem("");
    m_list->SetItemText(row, 1, DateText(entry, replay).c_str(), 0, TV_DATE_COLOUR);
}

std::string CHouseTvDlg::DateText(const CTvListEntry& e, bool replay) {
    // A replay's year is its header's two digits after a literal "20".
    const auto two = [](int32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d", value);
        return std::string(text);
    };
    // Two digits a place, so a list of times reads as a clock and lines up.
    char time[48];
    // The hour, minute and second come from a file, so the buffer leaves room for three full-width
    // integers and not just two digits each.
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", e.hour, e.minute, e.second);
    // "%02d" sets a minimum width, not a maximum: a replay's year 9 becomes "2009", while a
    // screenshot's four-digit year prints whole and takes no prefix.
    return (replay ? "20" : "") + two(e.year) + Gbk("年") + two(e.month) + Gbk("月") + two(e.day) +
           Gbk("日") + time;
}

void CHouseTvDlg::ShowPageLabel() {
    FormatLabelText(FindUIControl("lblPage"), "%d / %d", m_page, m_pageCount);
}

// --- selection and paging ---------------------------------------------------------------------

void CHouseTvDlg::OnListSelect() {
    const int32_t row = m_list != nullptr ? m_list->GetCurSel() : -1;
    if (row < 0) {
        return;
    }
    // The first view holds all replays with m_page at 1, so there the row is the index itself,
    // even beyond row 9.
    const int32_t index = row + (m_page - 1) * ROWS_PER_PAGE;
    if (MovieTab()) {
        m_selReplay = index;
        EnableUIControl("Avi", true);
        CheckBeatBattle();
    } else if (PhotoTab()) {
        m_selShot = index;
        ShowScreenshot();
    }
}

// Reads the file's header again with only the beat-battle tags accepted. It can disable the
// capture button but never enables it, so callers enable it before calling; a file that cannot be
// read leaves it enabled.
void CHouseTvDlg::CheckBeatBattle() {
    if (m_selReplay < 0 || static_cast<size_t>(m_selReplay) >= m_replays.size()) {
        return;
    }
    const ReplayHeaderResult read =
        ReadReplayHeader(m_replayDir / m_replays[m_selReplay].name, REPLAY_TAGS_BEAT_BATTLE);
    if (read.status == ReplayReadStatus::Read &&
        ReplayPlayKind(read.header) == REPLAY_PLAY_KIND_BEAT_BATTLE) {
        EnableUIControl("Avi", false);  // a beat-battle replay cannot be captured
    }
}

void CHouseTvDlg::ShowScreenshot() {
    if (m_selShot < 0 || static_cast<size_t>(m_selShot) >= m_screenshots.size() ||
        g_pTextureMgr == nullptr) {
        return;
    }
    // The old picture is dropped before the new file is examined, so when one of the checks below
    // fails the frame stays empty and does not show a picture that no longer matches the
    // selection.
    ReleasePicture();
    // The user's own file: read here, as the game's file layer reads only the installation.
    const std::string&          name = m_screenshots[m_selShot].name;
    const std::filesystem::path path = m_shotDir / name;
    std::error_code             ec;
    const uintmax_t             size = std::filesystem::file_size(path, ec);
    if (ec || size > TV_MAX_SCREENSHOT_BYTES) {
        MRV_LOG_WARNING("screenshot %s cannot be shown: %s", name.c_str(),
                        ec ? ec.message().c_str() : "too large");
        return;
    }
    std::string   bytes(static_cast<size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    // This also catches a file that did not open, since reading from a failed stream fails, and
    // one that became shorter after its size was taken.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        MRV_LOG_WARNING("screenshot %s cannot be read", name.c_str());
        return;
    }
    m_shown = g_pTextureMgr->LoadFrameFromMemory(std::string(SCREENSHOT_DIR) + "\\" + name,
                                                 reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size());
    if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(FindUIControl("LabelPhoto"))) {
        const DevRect rect{m_shown.left, m_shown.top, m_shown.right, m_shown.bottom};
        picture->SetPicture(m_shown.texture, &rect, m_shown.flag != 0);
    }
}

// The control is made to forget the texture before the texture is released, or it could go on
// drawing a freed one. Clearing m_shown afterwards makes a second call do nothing.
void CHouseTvDlg::ReleasePicture() {
    if (m_shown.texture != 0 && g_pTextureMgr != nullptr) {
        if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(
                UI() != nullptr && IsCreated() && !IsClosed() ? FindUIControl("LabelPhoto")
                                                                     : nullptr)) {
            picture->SetPicture(0, nullptr, false);
        }
        g_pTextureMgr->Release(m_shown.texture);
    }
    m_shown = TexFrame{};
}

void CHouseTvDlg::OnPage(bool right) {
    if (right && m_page < m_pageCount) {
        ++m_page;
    } else if (!right && m_page > 1) {
        --m_page;
    }
    ShowPageLabel();
    // At either end the page stays and its first entry is chosen.
    if (MovieTab()) {
        // The page lies between 1 and m_pageCount, so (m_page - 1) * 10 is a valid index whenever
        // the list has entries.
        m_selReplay = m_replays.empty() ? -1 : (m_page - 1) * ROWS_PER_PAGE;
        FillList(LIST_REPLAYS);
    } else if (PhotoTab()) {
        m_selShot = m_screenshots.empty() ? -1 : (m_page - 1) * ROWS_PER_PAGE;
        FillList(LIST_SCREENSHOTS);
    }
}

// --- play, capture, delete --------------------------------------------------------------------

void CHouseTvDlg::OnPlay() {
    if (!MovieTab() || m_list == nullptr || m_list->GetCurSel() < 0 || m_selReplay < 0 ||
        static_cast<size_t>(m_selReplay) >= m_replays.size()) {
        return;
    }
    const std::string& name = m_replays[m_selReplay].name;
    m_replayName            = name;
    if (g_pGameConfig != nullptr) {
        // The name is stored both in the dialog and in the settings record before the checks. The
        // flag, not the name, tells the owner whether to start, which is why the refusals below
        // take the flag back.
        g_pGameConfig->m_replayName = name;
    }
    m_playRequested               = 1;
    const ReplayHeaderResult read = ReadReplayHeader(m_replayDir / name, REPLAY_TAGS_DANCE | 1u);
    if (read.status == ReplayReadStatus::Read) {
        const uint8_t mode = read.header[REPLAY_INFO_TEAM_MODE];
        // A refused mode returns before Close, so the dialog stays open and another replay can be
        // chosen.
        if (std::find(std::begin(TV_REFUSED_MODES), std::end(TV_REFUSED_MODES), mode) !=
            std::end(TV_REFUSED_MODES)) {
            TvMessage("该模式不支持录像播放");
            m_playRequested = 0;
            return;
        }
        if (!SongStillOffered(read.header, true)) {
            m_playRequested = 0;
            TvMessage("对不起，这首歌曲已经下架");
        }
    }
    Close();
}

void CHouseTvDlg::OnAviClick() {
    if (!MovieTab() || m_list == nullptr || m_list->GetCurSel() < 0 || m_selReplay < 0 ||
        static_cast<size_t>(m_selReplay) >= m_replays.size()) {
        return;
    }
    const std::string& name = m_replays[m_selReplay].name;
    m_replayName            = name;
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_replayName = name;
    }
    const ReplayHeaderResult read = ReadReplayHeader(m_replayDir / name, REPLAY_TAGS_DANCE | 1u);
    if (read.status == ReplayReadStatus::Read && !SongStillOffered(read.header, false)) {
        TvMessage("对不起，这首歌曲已经下架");
        return;
    }
    // Raised only after the song check, so unlike OnPlay there is nothing to take back when the
    // song is gone.
    m_playRequested = 1;
    Close();
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetRecordVideo(1);
    }
}

void CHouseTvDlg::OnDelete() {
    const int32_t row = m_list != nullptr ? m_list->GetCurSel() : -1;
    if (row < 0) {
        return;
    }
    const bool replays = MovieTab();
    if (!replays && !PhotoTab()) {
        return;
    }
    std::vector<CTvListEntry>& list     = replays ? m_replays : m_screenshots;
    // A reference to the member of the current tab, so the assignments below move the dialog's own
    // selection.
    int32_t&                   selected = replays ? m_selReplay : m_selShot;
    if (selected < 0 || static_cast<size_t>(selected) >= list.size()) {
        return;
    }
    // Only a name this dialog listed, in its own folder; a failed delete is not reported.
    const std::filesystem::path folder = replays ? m_replayDir : m_shotDir;
    if (IsPlainFileName(list[selected].name)) {
        std::error_code ec;
        std::filesystem::remove(folder / list[selected].name, ec);
        if (ec) {
            MRV_LOG_WARNING("the television could not delete %s: %s", list[selected].name.c_str(),
                            ec.message().c_str());
        }
    }
    // The entry leaves the list even when the file could not be removed; a later scan would list
    // that file again.
    list.erase(list.begin() + selected);
    m_list->RemoveItem(row);
    m_pageCount = PagesOf(list.size());
    // With 11 entries and the last one deleted on page 2, ten remain: the page count falls to 1,
    // the page follows, and the selection moves from 10 to 9. FillList then selects row 9 of page
    // 1. An emptied list ends with selection -1.
    m_page      = std::min(m_page, m_pageCount);
    ShowPageLabel();
    selected = std::min(selected, static_cast<int32_t>(list.size()) - 1);
    if (selected >= 0) {
        FillList(replays ? LIST_REPLAYS : LIST_SCREENSHOTS);
    } else if (!replays) {
        ReleasePicture();
        ShowUIControl("LabelPhoto", false);
    } else {
        EnableUIControl("Play", false);
    }
}

// --- controls ---------------------------------------------------------------------------------
