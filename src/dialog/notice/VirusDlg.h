#pragma once

// The trojan-scan tool: scans folders or one picked file with the system's virus scanner
// (clamscan where installed), lists the trojans and infected files it reports, and deletes them
// on request. There is no engine in the client: the scanner runs as a child process with an
// argument vector, its output read on the runner's thread.
//
// The one rule: the runner's threads never touch a control. They queue what they read; Update
// applies it on the main thread. The destructor stops the children and joins their threads
// before anything they write to goes.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"
#include "platform/ChildProcess.h"

// One line of the scanner's output; anything but "path: OK" and "path: NAME FOUND" is None.
struct ScanLine {
    enum class Kind : uint8_t { None, Ok, Found };
    Kind        kind = Kind::None;
    std::string path;  // the file-system bytes
    std::string name;  // the threat's name for Found
    bool        IsTrojan() const;
};
ScanLine ParseScanLine(std::string_view line);

struct VirusScanSettings {
    static constexpr const char* SCANNER_SETTING = "virus_scanner";
    static constexpr const char* FOLDERS_SETTING = "virus_scan_folders";  // ';' between folders
    static constexpr const char* PICKER_SETTING  = "file_picker";

    std::string              scanner = "clamscan";
    std::string              picker  = "zenity";
    std::vector<std::string> folders;  // the installation and data folders by default
    // From the settings store, with the defaults for what it lacks.
    static VirusScanSettings FromSettings();
};

class CVirusDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "virus\\virusDlg.xml";

    explicit CVirusDlg(VirusScanSettings settings = VirusScanSettings::FromSettings());
    ~CVirusDlg() override;

    void Create() override;
    void Update() override;

    // The buttons.
    void OnScan();
    void OnStop();
    void OnReport();
    void OnScanSingle();  // the file picker, then the check of the picked file
    void OnKill();
    // The check of one file, as the picker's answer starts it.
    void ScanSingleFile(const std::string& path);

    bool               IsBusy() const { return m_busy; }
    int32_t            GetTrojanCount() const { return m_trojanCount; }
    int32_t            GetInfectedCount() const { return m_infectedCount; }
    const std::string& GetInfectedFile() const { return m_infectedFile; }

private:
    enum class Job : uint8_t { None, Scan, Single, Kill };
    struct Report {
        enum class Kind : uint8_t { Line, Exit, Picked, PickerExit } kind;
        std::string text;
        int         code = 0;
    };

    void Post(Report report);  // from the runner's threads
    void Apply(const Report& report);
    void OnScanStart();
    void OnScanEnd(bool summary);
    void OnJobExit(int code);
    void AddScanResult(const ScanLine& line);
    void OnSingleResult(const std::string& path, bool clean);
    void SetScanningText(const std::string& gbk);
    void StartNextKill();
    bool RunScanner(std::vector<std::string> paths, bool recursive);

    VirusScanSettings m_settings;
    int32_t           m_trojanCount   = 0;
    int32_t           m_infectedCount = 0;
    std::string       m_infectedFile;  // of the last single check; file-system bytes
    Job               m_job  = Job::None;
    bool              m_busy = false;
    std::string       m_singlePath;
    struct KillTarget {
        std::string path;
        bool        fromList;
    };
    std::deque<KillTarget> m_kills;
    std::mutex             m_reportLock;
    std::vector<Report>    m_reports;  // guarded by m_reportLock
    std::vector<Report>    m_applying;
    // Last, so they are stopped and joined before the queue they write to goes.
    CChildProcess m_scanner;
    CChildProcess m_picker;
};
