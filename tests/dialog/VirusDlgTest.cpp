#include "dialog/notice/VirusDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"

namespace {

namespace fs = std::filesystem;

TEST(ScanOutput, OnlyOkAndFoundLinesCountAndThePathIsUpToTheLastSeparator) {
    const struct {
        const char*    line;
        ScanLine::Kind kind;
        const char *   path, *name;
        bool           trojan;
    } cases[] = {
        {"/a/b: OK", ScanLine::Kind::Ok, "/a/b", "", false},
        {"/a/b: Win.Trojan.Agent-1 FOUND", ScanLine::Kind::Found, "/a/b", "Win.Trojan.Agent-1",
         true},
        {"/a/b: Eicar-Signature FOUND\r", ScanLine::Kind::Found, "/a/b", "Eicar-Signature", false},
        {"/a: x/b: c: Unix.Virus FOUND", ScanLine::Kind::Found, "/a: x/b: c", "Unix.Virus", false},
        {"/a/b: Empty file", ScanLine::Kind::None, "", "", false},
        {"----------- SCAN SUMMARY -----------", ScanLine::Kind::None, "", "", false},
        {": OK", ScanLine::Kind::None, "", "", false},
        {" FOUND", ScanLine::Kind::None, "", "", false},
        {"x:  FOUND", ScanLine::Kind::None, "", "", false},
        {"", ScanLine::Kind::None, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ScanLine line = ParseScanLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.path, c.path);
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.IsTrojan(), c.trojan);
    }
}

// The dialog on its sample layout against a stand-in scanner: a shell script that records its
// arguments and answers as the test tells it.
class VirusScan : public CNoticeFixture {
protected:
    VirusScan() {
        PrepareSet("virus");
        PrepareLayout("virus/virusDlg.xml");
        m_files = m_home.Path() / "files";
        fs::create_directories(m_files);
    }

    // `body` runs after the arguments are recorded; $1.. are the arguments.
    void Open(const std::string& body) {
        const fs::path script = m_home.Path() / "scanner.sh";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                << (m_home.Path() / "args").string() << "'\n"
                << body << "\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        VirusScanSettings settings;
        settings.scanner = script.string();
        settings.picker  = (m_home.Path() / "no-picker").string();
        settings.folders = {m_files.string()};
        Open(std::move(settings));
    }
    void Open(VirusScanSettings settings) {
        m_dlg = std::make_unique<CVirusDlg>(std::move(settings));
        m_dlg->Run();
    }
    // Frames until `done`, or a generous while for a loaded machine.
    bool Pump(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            m_dlg->Run();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool WaitIdle() {
        return Pump([this] { return !m_dlg->IsBusy(); });
    }
    std::string Text() const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("ScanningFilename");
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    int32_t Rows(const char* list) const {
        const auto* const control = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>(list);
        return control != nullptr ? control->GetItemCount() : -1;
    }
    bool Enabled(const char* name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::vector<std::string> Args() const {
        std::ifstream            in(m_home.Path() / "args");
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) {
            args.push_back(line);
        }
        return args;
    }
    fs::path Touch(const std::string& name) const {
        const fs::path path = m_files / name;
        std::ofstream(path) << "x";
        return path;
    }

    CTempDir                   m_home;
    fs::path                   m_files;
    std::unique_ptr<CVirusDlg> m_dlg;
};

TEST_F(VirusScan, TheSummaryCountsWhatTheScannerFoundAndAFailureIsNotCleanness) {
    const struct {
        const char* name;
        const char* body;
        const char* text;
        int32_t     trojans, infected;
    } cases[] = {
        {"two trojans",
         "echo \"$4/a: OK\"\necho \"$4/b: Win.Trojan.Agent-1 FOUND\"\n"
         "echo 'noise that is neither'\necho \"$4/c: Unix.Trojan.Mirai FOUND\"\nexit 1",
         "扫描完成  发现2个木马, 发现0个可疑文件.", 2, 0},
        {"one infected", "echo \"$4/d: Eicar-Signature FOUND\"\nexit 1",
         "扫描完成  发现0个木马, 发现1个可疑文件.", 0, 1},
        {"clean", "echo \"$4/a: OK\"\nexit 0", "扫描完成 未发现任何威胁!", 0, 0},
        {"no signatures", "exit 2", "病毒扫描程序无法完成扫描（没有病毒库？）。", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_home.Path() / "args");
        Open(c.body);
        m_dlg->OnScan();
        EXPECT_TRUE(m_dlg->IsBusy());
        EXPECT_FALSE(Enabled("Scan"));
        EXPECT_TRUE(Enabled("Stop"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(m_dlg->GetTrojanCount(), c.trojans);
        EXPECT_EQ(Rows("TrojanList"), c.trojans);
        EXPECT_EQ(Rows("InfactedList"), c.infected);
        EXPECT_TRUE(Enabled("Scan"));
        EXPECT_EQ(Args(), (std::vector<std::string>{"--no-summary", "-r", "--", m_files.string()}));
        m_dlg.reset();
    }
}

TEST_F(VirusScan, WithoutAScannerOrAPickerItSaysSoAndStaysUsable) {
    VirusScanSettings settings;
    settings.scanner = (m_home.Path() / "no-clamscan").string();
    settings.picker  = (m_home.Path() / "no-zenity").string();
    settings.folders = {m_files.string()};
    Open(std::move(settings));
    m_dlg->OnScan();
    EXPECT_FALSE(m_dlg->IsBusy());
    EXPECT_EQ(Text(), "没有安装病毒扫描程序，无法扫描。");
    EXPECT_TRUE(Enabled("Scan"));
    m_dlg->OnScanSingle();
    EXPECT_EQ(Text(), "没有安装文件选择程序，无法选择文件。");
    m_dlg->OnKill();
    m_dlg->OnStop();
    m_dlg->OnReport();
    EXPECT_FALSE(m_dlg->IsBusy());
}

TEST_F(VirusScan, AFileNamedLikeAnOptionComesAfterTheEndOfOptions) {
    Open("exit 0");
    m_dlg->ScanSingleFile("-r");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Args(), (std::vector<std::string>{"--no-summary", "--", "-r"}));
    EXPECT_EQ(Text(), "扫描完成 未检测到威胁!");
}

// A single check that finds its file infected makes Kill act on that file alone, after a fresh
// check of it; a link is never deleted, and a list row forged by a name with a newline in it
// names a file that the fresh check finds clean.
TEST_F(VirusScan, KillDeletesOnlyARegularFileItsOwnCheckFindsInfected) {
    const fs::path bad    = Touch("bad.txt");
    const fs::path listed = Touch("listed.txt");
    const fs::path target = Touch("target.txt");
    const fs::path link   = m_files / "link.txt";
    fs::create_symlink(target, link);
    // Infected: bad.txt and link.txt; the full scan's forged row names listed.txt.
    Open(
        "last=\"\"; for a in \"$@\"; do last=\"$a\"; done\n"
        "if [ \"$2\" = \"-r\" ]; then printf '%s\\n' \"" +
        listed.string() +
        ": Eicar FOUND\"; exit 1; fi\n"
        "case \"$last\" in *bad.txt|*link.txt) echo \"$last: Eicar FOUND\"; exit 1;; esac\n"
        "exit 0");
    m_dlg->OnScan();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Rows("InfactedList"), 1);

    const struct {
        fs::path    path;
        const char* box;
        bool        gone;
    } cases[] = {{bad, "感染文件已经删除!", true}, {link, "感染文件已经删除失败!", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        m_dlg->ScanSingleFile(c.path.string());
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Text(), "扫描完成 文件已受感染,请使用杀毒功能清除感染文件!!");
        EXPECT_EQ(m_dlg->GetInfectedFile(), c.path.string());
        m_dlg->OnKill();
        ASSERT_TRUE(WaitIdle());
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(GbkToUtf8(m_ui.GetMessageBox()->GetText()), c.box);
        m_ui.CloseMessageBox();
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.gone);
        EXPECT_TRUE(m_dlg->GetInfectedFile().empty());
        EXPECT_TRUE(fs::exists(listed)) << "the list is not touched";
        EXPECT_EQ(Rows("InfactedList"), 1);
    }
    EXPECT_TRUE(fs::exists(target));

    // Now the list: its row's file is clean when checked again, so it stays.
    m_dlg->OnKill();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(fs::exists(listed));
}

TEST_F(VirusScan, StopEndsTheScannerAndDeletingTheDialogMidScanStopsAndJoins) {
    Open("echo \"$4/a: OK\"\nsleep 60\nexit 0");
    m_dlg->OnScan();
    ASSERT_TRUE(Pump([this] { return Text() == m_files.string() + "/a"; }));
    m_dlg->OnStop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Text(), "扫描已停止。");
    EXPECT_EQ(m_dlg->GetTrojanCount(), 0);

    m_dlg->OnScan();
    ASSERT_TRUE(Pump([this] { return Text() == m_files.string() + "/a"; }));
    m_dlg.reset();  // stops the child and joins its reader first
}

}  // namespace
