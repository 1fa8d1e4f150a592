/*
 * Runs an external virus scanner as a child process and turns its output into list rows, status
 * text and file deletions. A button handler starts the scanner or the file picker, whose callbacks
 * only queue reports; Update takes the queue and hands each report to Apply. At most one scanner
 * job is meant to run at a time: m_job says which, m_busy refuses new ones, and OnJobExit closes
 * the job and picks the follow-up. A kill is a chain of such jobs, one rescan per file, with the
 * next started when the last has exited.
 */
#include "dialog/notice/VirusDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/SettingsStore.h"
#include "platform/UserDirs.h"
#include "system/PackFile.h"

namespace {

// The controls switched off while a scanner job runs. "Stop" is bound in Create but not listed
// here, so it stays usable during the job.
constexpr const char* kVirusButtons[] = {"Report", "Close", "Kill", "Scan", "ScanSingle"};
// The scanner's exit codes: 0 clean, 1 something found; anything else is its own failure
// (no signatures, a bad option, a file it cannot read).
constexpr int kScanClean = 0;
constexpr int kScanFound = 1;

Ctl2D::CCtlEventSink* VirusControl(const char* name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

// The cast turns a missing control and a control of another type into the same null, so callers
// need just one check.
Ctl2D::CCtlListCtrl* VirusList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlListCtrl*>(VirusControl(name));
}

// A file-system name as the controls draw it: GBK, or the bytes as they are when it has none.
std::string ShownScanPath(const std::string& path) {
    return Utf8ToGbk(path).value_or(path);
}

// Compares without regard to ASCII case. The casts to unsigned char are needed because tolower is
// undefined for negative char values, which bytes above 127 are where char is signed.
bool ScanNameContains(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

}  // namespace

// --- the scanner's lines ------------------------------------------------------------------------

bool ScanLine::IsTrojan() const {
    return ScanNameContains(name, "trojan");
}

// Splits one line by its ending. "/a/x.exe: OK" gives Ok with path "/a/x.exe", and "/a/x.exe:
// Win.Trojan.Y FOUND" gives Found with that path and name "Win.Trojan.Y". A line that fits neither
// form keeps the default kind None.
ScanLine ParseScanLine(std::string_view line) {
    ScanLine result;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    constexpr std::string_view ok    = ": OK";
    constexpr std::string_view found = " FOUND";
    // The strict size comparison refuses a bare ": OK", which would give an empty path.
    if (line.size() > ok.size() && line.ends_with(ok)) {
        result.kind = ScanLine::Kind::Ok;
        result.path = std::string(line.substr(0, line.size() - ok.size()));
        return result;
    }
    if (!line.ends_with(found)) {
        return result;
    }
    const std::string_view head  = line.substr(0, line.size() - found.size());
    // Searches from the right because a path may itself hold ": ". In "/a/b: c.exe: Worm FOUND"
    // the last one splits the path "/a/b: c.exe" from the name "Worm".
    const size_t           colon = head.rfind(": ");
    // Refuses a line with no separator, with an empty path, or with nothing left for the name
    // after the two separator characters.
    if (colon == std::string_view::npos || colon == 0 || colon + 2 >= head.size()) {
        return result;
    }
    result.kind = ScanLine::Kind::Found;
    result.path = std::string(head.substr(0, colon));
    result.name = std::string(head.substr(colon + 2));
    return result;
}

VirusScanSettings VirusScanSettings::FromSettings() {
    VirusScanSettings settings;
    CSettingsStore    store;
    store.Load();
    // The fallbacks passed here are the member defaults, so a setting the store lacks leaves the
    // field as it was constructed.
    settings.scanner          = store.GetOr(SCANNER_SETTING, settings.scanner);
    settings.picker           = store.GetOr(PICKER_SETTING, settings.picker);
    const std::string folders = store.GetOr(FOLDERS_SETTING, "");
    size_t            start   = 0;
    // Splits at ';' and skips empty pieces: "/a;;/b" gives "/a" and "/b". The min turns "not
    // found" into the end of the string, so the last folder needs no closing ';'.
    while (start < folders.size()) {
        const size_t end = std::min(folders.find(';', start), folders.size());
        if (end > start) {
            settings.folders.push_back(folders.substr(start, end - start));
        }
        start = end + 1;
    }
    // Also reached when the setting is present but holds only separators, so the scan is not left
    // without a folder.
    if (settings.folders.empty()) {
        settings.folders.push_back(GetGameRoot().string());
        settings.folders.push_back(UserDirPath(UserDir::Data).string());
    }
    return settings;
}

// --- the dialog ---------------------------------------------------------------------------------

CVirusDlg::CVirusDlg(VirusScanSettings settings) : m_settings(std::move(settings)) {}

// Both children are told to stop before either is waited for, so they wind down side by side. The
// waits come before the layout is closed because the callbacks hold this dialog's pointer.
CVirusDlg::~CVirusDlg() {
    m_scanner.Stop();
    m_picker.Stop();
    m_scanner.Wait();
    m_picker.Wait();
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CVirusDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    // A layout that fails to load is logged and closes the dialog here, before a button is looked
    // up or bound.
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadOwnDialogLayout(*this, LAYOUT, true);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the trojan-scan tool has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    // A control missing from the layout is skipped, leaving the other buttons working.
    const auto bind = [](const char* name, auto work) {
        if (Ctl2D::CCtlEventSink* const button = VirusControl(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [work](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
        }
    };
    bind("Close", [this] { MarkClosed(); });
    bind("Scan", [this] { OnScan(); });
    bind("Stop", [this] { OnStop(); });
    bind("Report", [this] { OnReport(); });
    bind("ScanSingle", [this] { OnScanSingle(); });
    bind("Kill", [this] { OnKill(); });
    SetCancelControl(VirusControl("Close"));
}

void CVirusDlg::SetScanningText(const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(VirusControl("ScanningFilename"))) {
        label->SetText(gbk);  // outside text: never a format
    }
}

// Called only after RunScanner has succeeded, since the buttons come back through OnScanEnd when
// the child's exit report arrives.
void CVirusDlg::OnScanStart() {
    m_busy = true;
    for (const char* name : kVirusButtons) {
        if (Ctl2D::CCtlEventSink* const button = VirusControl(name)) {
            button->Enable(false);
        }
    }
}

// Clears m_job, so a caller that still needs to know which job ended must copy it first, as
// OnJobExit does. The summary is written only for a folder scan that finished.
void CVirusDlg::OnScanEnd(bool summary) {
    m_busy = false;
    m_job  = Job::None;
    if (summary) {
        std::string text = Gbk("扫描完成 ");
        if (m_trojanCount > 0 || m_infectedCount > 0) {
            text += Gbk(" 发现") + std::to_string(m_trojanCount) + Gbk("个木马,") + Gbk(" 发现") +
                    std::to_string(m_infectedCount) + Gbk("个可疑文件.");
        } else {
            text += Gbk("未发现任何威胁!");
        }
        SetScanningText(text);
    }
    for (const char* name : kVirusButtons) {
        if (Ctl2D::CCtlEventSink* const button = VirusControl(name)) {
            button->Enable(true);
        }
    }
}

// Builds the arguments and starts the child; a recursive scan of "/a" and "/b" runs as: clamscan
// --no-summary -r -- /a /b. It returns false when the start fails and leaves m_job and m_busy to
// the caller.
bool CVirusDlg::RunScanner(std::vector<std::string> paths, bool recursive) {
    std::vector<std::string> argv{m_settings.scanner, "--no-summary"};
    if (recursive) {
        argv.emplace_back("-r");
    }
    // Every path after "--": a file named like an option stays a file.
    argv.emplace_back("--");
    for (std::string& path : paths) {
        argv.push_back(std::move(path));
    }
    // These callbacks do no more than Post, because they do not run on the main thread.
    return m_scanner.Start(
        argv,
        [this](std::string_view line) {
            Post({Report::Kind::Line, std::string(line)});
        },
        [this](int code) {
            Post({Report::Kind::Exit, {}, code});
        });
}

void CVirusDlg::OnScan() {
    if (m_busy) {
        return;
    }
    // The old results go before the start is tried, so a failed start leaves empty lists and zero
    // counts.
    m_trojanCount   = 0;
    m_infectedCount = 0;
    for (const char* name : {"TrojanList", "InfactedList"}) {
        if (Ctl2D::CCtlListCtrl* const list = VirusList(name)) {
            list->DeleteAllItems();
            list->UpdateScrollRange();
        }
    }
    if (!RunScanner(m_settings.folders, true)) {
        SetScanningText(Gbk("没有安装病毒扫描程序，无法扫描。"));
        return;
    }
    // Setting the job after the start loses no output: the child's reports wait in the queue until
    // Update runs on this same thread.
    m_job = Job::Scan;
    OnScanStart();
    SetScanningText(Gbk("开始扫描........"));
}

void CVirusDlg::OnStop() {
    // Only the child is told to stop. The job ends, and the buttons return, when its exit report
    // reaches OnJobExit.
    m_scanner.Stop();
}

void CVirusDlg::OnReport() {
    MRV_LOG_INFO("the trojan-scan tool's report has nowhere to go");
}

void CVirusDlg::OnScanSingle() {
    // The picker does not set m_busy, so its own running state is tested to keep a second one from
    // opening.
    if (m_busy || m_picker.IsRunning()) {
        return;
    }
    // Apply keeps a picked line only while this is empty, so an earlier path must not remain.
    m_singlePath.clear();
    const bool started = m_picker.Start(
        {m_settings.picker, "--file-selection"},
        [this](std::string_view line) {
            Post({Report::Kind::Picked, std::string(line)});
        },
        [this](int code) {
            Post({Report::Kind::PickerExit, {}, code});
        });
    if (!started) {
        SetScanningText(Gbk("没有安装文件选择程序，无法选择文件。"));
    }
}

// Refuses when busy because a folder scan can be started while the picker is still open; the
// picked file is then dropped.
void CVirusDlg::ScanSingleFile(const std::string& path) {
    if (m_busy || path.empty()) {
        return;
    }
    // Kept for OnJobExit, which takes the path from here once the exit code is known.
    m_singlePath = path;
    if (!RunScanner({path}, false)) {
        SetScanningText(Gbk("没有安装病毒扫描程序，无法扫描。"));
        return;
    }
    m_job = Job::Single;
    OnScanStart();
}

void CVirusDlg::OnKill() {
    if (m_busy) {
        return;
    }
    m_kills.clear();
    // An infected file from a single check goes first and alone; without one, each row of the list
    // is queued. The path is cleared as it is queued, so the next press turns to the list.
    if (!m_infectedFile.empty()) {
        m_kills.push_back({m_infectedFile, false});
        m_infectedFile.clear();
    } else if (Ctl2D::CCtlListCtrl* const list = VirusList("InfactedList")) {
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            m_kills.push_back({list->GetItemKey(row), true});
        }
    }
    StartNextKill();
}

// Each file is checked afresh before it goes: a list row or a picked name is only a claim.
void CVirusDlg::StartNextKill() {
    // Either a child starts and the method returns, or the start fails and the whole queue is
    // dropped, which ends the loop. The rest of a started queue is resumed by OnJobExit.
    while (!m_kills.empty()) {
        if (RunScanner({m_kills.front().path}, false)) {
            m_job = Job::Kill;
            OnScanStart();
            return;
        }
        SetScanningText(Gbk("没有安装病毒扫描程序，无法扫描。"));
        m_kills.clear();
    }
}

// --- the reports --------------------------------------------------------------------------------

void CVirusDlg::Post(Report report) {
    const std::lock_guard<std::mutex> guard(m_reportLock);
    m_reports.push_back(std::move(report));
}

// The lock is held only for the swap, so the runners can post while reports are applied. Apply may
// start a new child; its reports go into m_reports and do not disturb the vector being walked.
void CVirusDlg::Update() {
    {
        const std::lock_guard<std::mutex> guard(m_reportLock);
        m_applying.swap(m_reports);
    }
    for (const Report& report : m_applying) {
        Apply(report);
    }
    m_applying.clear();
}

void CVirusDlg::Apply(const Report& report) {
    switch (report.kind) {
        case Report::Kind::Line: {
            const ScanLine line = ParseScanLine(report.text);
            // Only a folder scan uses the lines. Single checks and kills are decided by the exit
            // code alone.
            if (m_job == Job::Scan && line.kind == ScanLine::Kind::Ok) {
                SetScanningText(ShownScanPath(line.path));
            } else if (m_job == Job::Scan && line.kind == ScanLine::Kind::Found) {
                AddScanResult(line);
            }
            return;
        }
        case Report::Kind::Exit:
            OnJobExit(report.code);
            return;
        case Report::Kind::Picked:
            // Keeps the first non-empty line the picker prints and ignores later ones.
            if (m_singlePath.empty()) {
                m_singlePath = report.text;
            }
            return;
        case Report::Kind::PickerExit: {
            // Cancelled (1) or failed: nothing to check.
            const std::string path = std::exchange(m_singlePath, {});
            if (report.code == 0) {
                ScanSingleFile(path);
            }
            return;
        }
    }
}

void CVirusDlg::AddScanResult(const ScanLine& line) {
    // Sorted by the threat's name: one holding "trojan" in any case goes to the trojan list, any
    // other to "InfactedList". The count rises even when the list control is missing.
    const bool                 trojan = line.IsTrojan();
    Ctl2D::CCtlListCtrl* const list   = VirusList(trojan ? "TrojanList" : "InfactedList");
    ++(trojan ? m_trojanCount : m_infectedCount);
    if (list == nullptr) {
        return;
    }
    const std::string shown = ShownScanPath(line.path);
    const int32_t     row   = list->AddItem(shown.c_str());
    list->SetCellText(row, 1, shown.c_str());
    list->SetItemKey(row, line.path);  // the bytes the file system knows it by
    list->UpdateScrollRange();
}

void CVirusDlg::OnSingleResult(const std::string& path, bool clean) {
    if (clean) {
        SetScanningText(Gbk("扫描完成 ") + Gbk("未检测到威胁!"));
        return;
    }
    m_infectedFile = path;
    SetScanningText(Gbk("扫描完成 ") + Gbk("文件已受感染,请使用杀毒功能清除感染文件!!"));
}

void CVirusDlg::OnJobExit(int code) {
    // Copied first because OnScanEnd resets m_job. OnScanEnd also runs before the follow-up, which
    // may start the next child and set the busy state anew.
    const Job  job     = m_job;
    const bool failure = code != kScanClean && code != kScanFound;
    if (job == Job::Scan) {
        OnScanEnd(!failure);
        if (failure) {
            // Killed by Stop, or the scanner could not work (no signatures): not a clean result.
            SetScanningText(code > 128 ? Gbk("扫描已停止。")
                                       : Gbk("病毒扫描程序无法完成扫描（没有病毒库？）。"));
        }
        return;
    }
    if (job == Job::Single) {
        const std::string path = std::exchange(m_singlePath, {});
        OnScanEnd(false);
        if (failure) {
            SetScanningText(Gbk("病毒扫描程序无法完成扫描（没有病毒库？）。"));
        } else {
            OnSingleResult(path, code == kScanClean);
        }
        return;
    }
    if (job != Job::Kill || m_kills.empty()) {
        OnScanEnd(false);
        return;
    }
    // A copy, since pop_front destroys the queued element that the rest of the method still needs.
    const KillTarget target = m_kills.front();
    m_kills.pop_front();
    OnScanEnd(false);
    // -1 nothing done (clean now, or the check failed), 0 deleted, 2 deleting failed.
    int result = -1;
    if (code == kScanFound) {
        struct stat info {};
        // lstat does not follow symbolic links, so a link is not a regular file here and is kept,
        // as is a directory.
        const bool  regular = lstat(target.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        result              = regular && unlink(target.path.c_str()) == 0 ? 0 : 2;
        MRV_LOG_INFO("infected file %s %s", target.path.c_str(), result == 0 ? "deleted" : "kept");
    }
    if (target.fromList) {
        Ctl2D::CCtlListCtrl* const list = VirusList("InfactedList");
        // The row is found by its key, the path's original bytes, not by its shown text. Results 0
        // and 2 both remove it; -1 leaves it in the list.
        if (list != nullptr && result >= 0) {
            for (int32_t row = 0; row < list->GetItemCount(); ++row) {
                if (list->GetItemKey(row) == target.path) {
                    list->RemoveItem(row);
                    break;
                }
            }
        }
    } else if (result >= 0 && UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(
            Gbk(result == 0 ? "感染文件已经删除!" : "感染文件已经删除失败!"));
    }
    // Goes on with the rest of the queue whatever became of this file; an empty queue ends the
    // chain.
    StartNextKill();
}
