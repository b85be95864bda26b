// Form1: the borderless main window with its two panels, the skinned main
// panel (Picture2) and the settings panel (Frame1), as real child controls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "backend/win32/handles.h"
#include "platform/main_window_view.h"
#include "platform/platform.h"

namespace velmora::win32 {

// What the window's own events start; wired to the rules by the caller.
struct MainWindowEvents {
    std::function<void()> exitProgram;       // Label3, WM_CLOSE
    std::function<void()> showSettings;      // LabelSettings
    std::function<void()> saveSettings;      // Command1
    std::function<void()> hideSettings;      // Command2
    std::function<void(int)> timer;          // WM_TIMER, the timer id
    std::function<void(uint32_t, velmora::Point)> mouse;  // the mouse hook's posted events, with their points
    std::function<void()> forgetLearned;     // "忘记学习"
    std::function<void(int)> hotkey;         // WM_HOTKEY, the hotkey id
    std::function<void()> saveReport;        // "诊断报告"
    std::function<void(uint64_t, bool)> fileWritten;  // the writer's end of a write: its ticket, written
    std::function<void(uint64_t, bool, const std::vector<uint8_t>&)> fileRead;  // the writer's read: ticket, read, bytes
    std::function<void()> marksOff;          // the overlay's marks off the screen for a refused read
    std::function<void(uint64_t)> workDone;  // the end of work handed to the writer: its ticket
};

class MainWindow : public MainWindowView {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window hidden, 400 x 250, centred, both panels outside it.
    bool create();
    void setEvents(MainWindowEvents events) { events_ = std::move(events); }
    // Shows it for the first time, activated.
    void showFirstTime();
    HWND hwnd() const { return hwnd_; }

    // --- MainWindowView ---
    int triggerMode() const override;
    void selectTriggerMode(int index) override;
    int nudgeMode() const override;
    void selectNudgeMode(int index) override;
    bool showGuides() const override;
    void setShowGuides(bool on) override;
    bool moveCursor() const override;
    void setMoveCursor(bool on) override;
    int comboSelection() const override;
    bool tableOption(TableOption option) const override;
    void setTableOption(TableOption option, bool on) override;
    void setStatus(const std::string& utf8) override;
    std::string status() const override;
    void setLearningStatus(const std::string& utf8) override;
    void setNotice(const std::string& utf8) override;
    bool isActive() const override;
    void setPanelX(Panel panel, int x) override;
    int panelX(Panel panel) const override;
    void setVisible(bool visible) override;
    void minimise() override;

private:
    // The one window procedure of the window and its two panels: it finds
    // the object the window was created for and hands the message on.
    static LRESULT CALLBACK forward(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT onMain(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT onSkinPanel(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT onSettingsPanel(UINT msg, WPARAM wParam, LPARAM lParam);

    bool registerClasses();
    void createFont();
    void createMainPanel();
    void createSettingsPanel();
    void createTableOptions();
    void swapTableOptionPages();
    void addTip(HWND parent, HWND control, const char* utf8);
    void renderPanel();
    HWND child(HWND parent, const wchar_t* cls, const char* utf8Text, DWORD style, int x, int y, int w, int h,
               int id);
    void sizeToText(HWND label, int maxWidth);
    bool overChild(HWND panel, POINT p, HWND ignore) const;
    void startWindowDrag();
    void run(const std::function<void()>& action);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    MainWindowEvents events_;
    GdiObject<HFONT> font_;
    GdiObject<HFONT> titleFont_;
    GdiObject<HFONT> smallFont_;
    IconHandle iconBig_, iconSmall_;
    HCURSOR hand_ = nullptr;

    // Main panel: the skin with its texts, pre-rendered once; the same picture
    // is the brush its transparent children paint their background with.
    HWND picture2_ = nullptr, label1_ = nullptr, label2_ = nullptr, label3_ = nullptr, labelSettings_ = nullptr;
    HWND notice_ = nullptr;
    DibSurface panel_;
    GdiObject<HBRUSH> panelBrush_;
    HWND tooltip_ = nullptr;

    // Settings panel.
    HWND frame1_ = nullptr, frame1Box_ = nullptr, frame2_ = nullptr, frame3_ = nullptr;
    HWND option1_[3] = {}, option2_[2] = {};
    HWND check2_ = nullptr, check3_ = nullptr, label8_ = nullptr, label4_ = nullptr, label6_ = nullptr;
    HWND command1_ = nullptr, command2_ = nullptr, combo1_ = nullptr;
    HWND learnStatus_ = nullptr, forgetLearned_ = nullptr, saveReport_ = nullptr;
    HWND tableOptions_[TableOptionCount] = {};
    HWND moreChoices_ = nullptr;
    bool shotOptionsShown_ = false;

    int mainX_ = MainPanelStartX;
    int settingsX_ = SettingsPanelStartX;
};

}  // namespace velmora::win32
