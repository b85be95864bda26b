// Form1. The main window holds two child panels at the same place, of which
// the rules show one and park the other; every control is a real Windows
// control, so its text and state can be read by accessibility tools and by
// the test bench's inspector.
#include "shell/win32/main_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "assets/skin.h"
#include "platform/control_ids.h"
#include "backend/win32/rect.h"
#include "backend/win32/utf.h"
#include "backend/win32/win32_platform.h"
#include "model/texts.h"

namespace velmora::win32 {

namespace {

constexpr wchar_t SkinPanelClass[] = L"VelmoraSkinPanel";
constexpr wchar_t SettingsPanelClass[] = L"VelmoraSettingsPanel";

constexpr int WindowWidth = 400, WindowHeight = 250;
constexpr int SettingsPanelWidth = 405, SettingsPanelHeight = 249;

// Frame2 and Frame3 positions inside Frame1; their controls are placed
// relative to them.
constexpr POINT Frame2At{36, 60};
constexpr POINT Frame3At{36, 124};
// The learning line and its button, in the room between the panel's caption
// and Frame2 (x 36 to 338, y 20 to 56).
constexpr POINT LearnStatusAt{36, 30};
constexpr POINT ForgetLearnedAt{266, 26};
constexpr POINT SaveReportAt{340, 172};
// The whole-table check boxes: a column in the free strip right of "瞄准方式"
// (three) and of the two buttons (two), inside the visible 400 pixels. The
// column has two pages: the five guide choices, and the shots found on the
// table in the same places; the button between the two parts swaps them.
constexpr int TableOptionX = 342, TableOptionWidth = 57, TableOptionHeight = 16;
constexpr int TableOptionY[TableOptionCount] = {62, 80, 98, 136, 154, 62, 80, 98, 136, 154};
constexpr int TableOptionIds[TableOptionCount] = {IDC_TABLE_CUELINE,    IDC_TABLE_CUEAFTER,   IDC_TABLE_POTMARKS,
                                                  IDC_TABLE_TWOCUSHION, IDC_TABLE_SMARTPOCKET, IDC_TABLE_KICKS,
                                                  IDC_TABLE_COMBOS,     IDC_TABLE_BESTSHOTS,  IDC_TABLE_SCRATCHWARN,
                                                  IDC_TABLE_KICKSALWAYS};
constexpr RECT MoreChoicesAt{342, 116, 399, 134};

constexpr COLORREF Red = RGB(255, 0, 0);
// The notice line: below the status field, above the first hint box, in amber.
constexpr RECT NoticeAt{100, 88, 392, 127};
constexpr COLORREF Amber = RGB(255, 196, 72);
constexpr WPARAM AnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;

// The preferred CJK faces, best first; the last is the one Linux/Wine setups have.
constexpr const wchar_t* FontFaces[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei"};

bool fontInstalled(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const WindowDc dc;
    EnumFontFamiliesExW(
        dc.get(), &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

COLORREF colourRef(uint32_t bgr) { return static_cast<COLORREF>(bgr & 0x00FFFFFFu); }


// A control with a tip shows the tooltip the mouse over it through a window
// procedure of ours put before its own. The tooltip's own way (TTF_SUBCLASS)
// looks its data up among the window's properties at every message the control
// gets, two trips to the window server under Wine; the aim reads the
// whole-table check boxes at each trigger, which cost a tenth of a millisecond
// apiece that way.
struct TipRelay {
    WNDPROC original;
    HWND tooltip;
};

LRESULT CALLBACK tipRelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* relay = reinterpret_cast<TipRelay*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const WNDPROC original = relay->original;
    switch (msg) {
        // What the tooltip takes from a relay: the mouse's moves and buttons.
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: {
            MSG relayed{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
            const DWORD at = GetMessagePos();
            relayed.pt = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
            SendMessageW(relay->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
            break;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            delete relay;
            break;
        default:
            break;
    }
    return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {}

// The windows go first; fonts, brush, surface and icons are released after
// them, by their owners.
MainWindow::~MainWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (tooltip_) DestroyWindow(tooltip_);
}

bool MainWindow::registerClasses() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    const int bigSize = GetSystemMetrics(SM_CXICON), smallSize = GetSystemMetrics(SM_CXSMICON);
    iconBig_.reset(static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_VELMORA), IMAGE_ICON, bigSize, bigSize, LR_DEFAULTCOLOR)));
    iconSmall_.reset(static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_VELMORA), IMAGE_ICON, smallSize, smallSize, LR_DEFAULTCOLOR)));
    hand_ = LoadCursorW(instance_, MAKEINTRESOURCEW(IDC_HAND_CURSOR));
    if (!hand_) hand_ = LoadCursorW(nullptr, IDC_HAND);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = forward;
    wc.hInstance = instance_;
    wc.hIcon = iconBig_.get();
    wc.hIconSm = iconSmall_.get();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = VELMORA_MAIN_CLASS;
    if (!RegisterClassExW(&wc)) return false;

    wc.hIcon = wc.hIconSm = nullptr;
    wc.hbrBackground = nullptr;  // the skin covers it
    wc.lpszClassName = SkinPanelClass;
    if (!RegisterClassExW(&wc)) return false;

    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = SettingsPanelClass;
    return RegisterClassExW(&wc) != 0;
}

void MainWindow::createFont() {
    const wchar_t* face = L"MS Shell Dlg 2";
    for (const wchar_t* candidate : FontFaces)
        if (fontInstalled(candidate)) {
            face = candidate;
            break;
        }
    // 9 pt at 96 dpi, in pixels like the whole layout: the window is
    // per-monitor aware and keeps its pixel sizes at any scaling, so a font
    // grown with the DPI would no longer fit its controls.
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    font_.reset(CreateFontIndirectW(&lf));

    // The second page of the whole-table column: four characters in its width.
    lf.lfHeight = -10;
    smallFont_.reset(CreateFontIndirectW(&lf));

    lf.lfHeight = -15;
    lf.lfWeight = FW_BOLD;
    titleFont_.reset(CreateFontIndirectW(&lf));
}

bool MainWindow::create() {
    if (!registerClasses()) return false;
    createFont();

    // Borderless popup: the window is its client area. The minimise box and
    // system menu only let the taskbar minimise and restore it.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - WindowWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - WindowHeight) / 2;
    hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, VELMORA_MAIN_CLASS, widen(text::MainWindowTitle).c_str(),
                            WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_SYSMENU, x, y, WindowWidth,
                            WindowHeight, nullptr, nullptr, instance_, this);
    if (!hwnd_) return false;
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_.get()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_.get()));

    renderPanel();
    createMainPanel();
    createSettingsPanel();
    return true;
}

void MainWindow::showFirstTime() {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    SetForegroundWindow(hwnd_);
}

HWND MainWindow::child(HWND parent, const wchar_t* cls, const char* utf8Text, DWORD style, int x, int y, int w,
                       int h, int id) {
    HWND control = CreateWindowExW(0, cls, utf8Text ? widen(utf8Text).c_str() : L"", WS_CHILD | WS_VISIBLE | style,
                                   x, y, w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
}

// Draws the skin and its texts once into one bitmap: Picture2 paints from
// it, and its transparent children fill their background with it.
void MainWindow::renderPanel() {
    const Image skin = renderSkin();
    if (!panel_.make(SkinWidth, SkinHeight)) return;
    uint32_t* bits = panel_.bits();
    for (int y = 0; y < SkinHeight; ++y)
        for (int x = 0; x < SkinWidth; ++x) {
            const int32_t c = skin.pixelAt(x, y);
            const uint32_t v = c < 0 ? 0u : static_cast<uint32_t>(c);
            bits[y * SkinWidth + x] = swapRedBlue(v);
        }

    HDC dc = panel_.dc();
    SetBkMode(dc, TRANSPARENT);
    auto draw = [&](HFONT font, uint32_t colour, const char* utf8, const Box& where, UINT format) {
        const Selection selected(dc, font);
        SetTextColor(dc, colourRef(colour));
        RECT r = toRect(where);
        const std::wstring text = widen(utf8);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    };
    draw(titleFont_.get(), SkinTitleTextColour, text::LogoText, SkinTitleText, DT_LEFT);
    draw(font_.get(), SkinHintTextColour, text::HintShadow, SkinHintTexts[0], DT_LEFT);
    draw(font_.get(), SkinHintTextColour, text::HintCloth, SkinHintTexts[1], DT_LEFT);
    draw(font_.get(), SkinButtonTextColour, text::SettingsButton, SkinSettingsText, DT_CENTER);
    GdiFlush();
    panelBrush_.reset(CreatePatternBrush(panel_.bitmap()));
}

void MainWindow::createMainPanel() {
    picture2_ = CreateWindowExW(0, SkinPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, mainX_, 0,
                                SkinWidth, SkinHeight, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICTURE2)), instance_, this);

    label1_ = child(picture2_, WC_STATICW, text::StatusInitial, SS_LEFT | SS_NOPREFIX, 108, 60, 36, 12, IDC_LABEL1);
    sizeToText(label1_, SkinWidth - 108);
    // Hotspots: empty notifying statics over the painted buttons.
    label2_ = child(picture2_, WC_STATICW, nullptr, SS_NOTIFY, 308, 4, 29, 13, IDC_LABEL2);
    label3_ = child(picture2_, WC_STATICW, nullptr, SS_NOTIFY, 368, 4, 29, 13, IDC_LABEL3);
    labelSettings_ = child(picture2_, WC_STATICW, nullptr, SS_NOTIFY, 4, 224, 68, 15, IDC_LABELSETTINGS);
    // Empty while nothing is refused; a line per refusal, wrapped at the field's width.
    notice_ = child(picture2_, WC_STATICW, nullptr, SS_LEFT | SS_NOPREFIX, NoticeAt.left, NoticeAt.top,
                    NoticeAt.right - NoticeAt.left, NoticeAt.bottom - NoticeAt.top, IDC_NOTICE);

    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_,
                               nullptr);
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    const std::pair<HWND, const char*> tips[] = {
        {label2_, text::TipMinimise}, {label3_, text::TipExit}, {labelSettings_, text::TipSettings}};
    for (const auto& [spot, tip] : tips) addTip(picture2_, spot, tip);
}

void MainWindow::addTip(HWND parent, HWND control, const char* utf8) {
    std::wstring wide = widen(utf8);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND;
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = wide.data();  // copied by the tooltip
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // The controls with tips (statics and buttons) leave their user data unused.
    auto* relay = new TipRelay{reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)), tooltip_};
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(relay));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tipRelayProc));
}

// Unticked at first; each tells what it does in its tip. The first page shows.
void MainWindow::createTableOptions() {
    for (int i = 0; i < TableOptionCount; ++i) {
        tableOptions_[i] = child(frame1_, WC_BUTTONW, text::TableOptionTexts[i],
                                 BS_AUTOCHECKBOX | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), TableOptionX,
                                 TableOptionY[i], TableOptionWidth, TableOptionHeight, TableOptionIds[i]);
        // Four characters do not fit the column's width in the panel's font.
        if (i >= FirstShotOption && smallFont_) {
            SendMessageW(tableOptions_[i], WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_.get()), FALSE);
        }
        addTip(frame1_, tableOptions_[i], text::TableOptionTips[i]);
        if (i >= FirstShotOption) ShowWindow(tableOptions_[i], SW_HIDE);
    }
    moreChoices_ = child(frame1_, WC_BUTTONW, text::MoreChoices, BS_PUSHBUTTON | WS_TABSTOP, MoreChoicesAt.left,
                         MoreChoicesAt.top, MoreChoicesAt.right - MoreChoicesAt.left,
                         MoreChoicesAt.bottom - MoreChoicesAt.top, IDC_TABLE_MORE);
}

void MainWindow::swapTableOptionPages() {
    shotOptionsShown_ = !shotOptionsShown_;
    for (int i = 0; i < TableOptionCount; ++i)
        ShowWindow(tableOptions_[i], (i >= FirstShotOption) == shotOptionsShown_ ? SW_SHOWNA : SW_HIDE);
    SetWindowTextW(moreChoices_, widen(shotOptionsShown_ ? text::FewerChoices : text::MoreChoices).c_str());
}

void MainWindow::createSettingsPanel() {
    frame1_ = CreateWindowExW(WS_EX_CONTROLPARENT, SettingsPanelClass, L"", WS_CHILD | WS_VISIBLE,
                              settingsX_, 0, SettingsPanelWidth, SettingsPanelHeight, hwnd_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FRAME1)), instance_, this);
    const LONG f2x = Frame2At.x, f2y = Frame2At.y, f3x = Frame3At.x, f3y = Frame3At.y;
    const DWORD radio = BS_AUTORADIOBUTTON, check = BS_AUTOCHECKBOX, label = SS_LEFT | SS_NOPREFIX;

    // Creation order is the z-order and the grouping: WS_GROUP starts a group
    // of option buttons and the next WS_GROUP ends it.
    option1_[0] = child(frame1_, WC_BUTTONW, text::TriggerAuto, radio | WS_GROUP | WS_TABSTOP, f2x + 15, f2y + 20, 56,
                        26, IDC_OPTION1_0);
    option1_[1] = child(frame1_, WC_BUTTONW, text::TriggerRight, radio, f2x + 85, f2y + 20, 56, 26, IDC_OPTION1_1);
    option1_[2] = child(frame1_, WC_BUTTONW, text::TriggerKey, radio, f2x + 150, f2y + 20, 82, 26, IDC_OPTION1_2);
    check2_ = child(frame1_, WC_BUTTONW, text::CheckGuides, check | WS_GROUP | WS_TABSTOP, f3x + 20, f3y + 25, 81,
                    16, IDC_CHECK2);
    check3_ = child(frame1_, WC_BUTTONW, text::CheckAim, check | WS_TABSTOP, f3x + 120, f3y + 25, 53, 16, IDC_CHECK3);
    label8_ = child(frame1_, WC_STATICW, text::HideHint, label, f3x + 20, f3y + 48, 186, 12, IDC_LABEL8);
    option2_[0] = child(frame1_, WC_BUTTONW, text::Nudge1, radio | WS_GROUP | WS_TABSTOP, f3x + 16, f3y + 72, 76, 21,
                        IDC_OPTION2_0);
    option2_[1] = child(frame1_, WC_BUTTONW, text::Nudge2, radio, f3x + 101, f3y + 72, 76, 21, IDC_OPTION2_1);
    label4_ = child(frame1_, WC_STATICW, text::KeysHint, label | WS_GROUP, f3x + 20, f3y + 96, 198, 12, IDC_LABEL4);
    command1_ = child(frame1_, WC_BUTTONW, text::Save, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 280, 132, 57, 29,
                      IDC_COMMAND1);
    command2_ = child(frame1_, WC_BUTTONW, text::Close, BS_PUSHBUTTON | WS_TABSTOP, 280, 164, 57, 29, IDC_COMMAND2);
    // The drop-down height includes the list.
    combo1_ = child(frame1_, WC_COMBOBOXW, nullptr, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_GROUP | WS_TABSTOP,
                    280, 196, 81, 160, IDC_COMBO1);
    label6_ = child(frame1_, WC_STATICW, text::ManualKindHint, label | WS_GROUP, 276, 216, 113, 29, IDC_LABEL6);
    // Above "瞄准方式": which picture of the empty table is in use, and the
    // button that forgets a learned one.
    learnStatus_ = child(frame1_, WC_STATICW, text::PictureNoKind, label | SS_ENDELLIPSIS | WS_GROUP, LearnStatusAt.x,
                         LearnStatusAt.y, 226, 16, IDC_LEARNSTATUS);
    forgetLearned_ = child(frame1_, WC_BUTTONW, text::ForgetLearned, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP,
                           ForgetLearnedAt.x, ForgetLearnedAt.y, 72, 24, IDC_FORGETLEARNED);
    createTableOptions();
    // Below the whole-table choices: the diagnostics report a player can send.
    saveReport_ = child(frame1_, WC_BUTTONW, text::SaveReport, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, SaveReportAt.x,
                        SaveReportAt.y, 60, 22, IDC_SAVEREPORT);
    addTip(frame1_, saveReport_, text::TipSaveReport);
    frame2_ = child(frame1_, WC_BUTTONW, text::FrameTrigger, BS_GROUPBOX | WS_GROUP, f2x, f2y, 302, 56, IDC_FRAME2);
    frame3_ = child(frame1_, WC_BUTTONW, text::FrameOther, BS_GROUPBOX | WS_GROUP, f3x, f3y, 230, 119, IDC_FRAME3);
    frame1Box_ = child(frame1_, WC_BUTTONW, text::FrameSettings, BS_GROUPBOX | WS_GROUP, 0, 0, SettingsPanelWidth,
                       SettingsPanelHeight, 0);
    // Frames at the bottom of the z-order, so they never paint over the
    // controls they surround.
    for (HWND frame : {frame2_, frame3_, frame1Box_})
        SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    sizeToText(label8_, SettingsPanelWidth);
    sizeToText(label4_, SettingsPanelWidth);

    // Initial states: "自动", ticked check boxes, "微调方式1"; the combo box
    // shows "斯诺克小" with no entry selected.
    SendMessageW(option1_[0], BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(check2_, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(check3_, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(option2_[0], BM_SETCHECK, BST_CHECKED, 0);
    for (const char* entry : text::ComboEntries)
        SendMessageW(combo1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry).c_str()));
    SendMessageW(combo1_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(combo1_, widen(text::ComboText).c_str());
}

void MainWindow::sizeToText(HWND label, int maxWidth) {
    const int length = GetWindowTextLengthW(label);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    RECT r{0, 0, 0, 0};
    {
        const WindowDc dc(label);
        const Selection selected(dc.get(), font_.get());
        DrawTextW(dc.get(), text.c_str(), length, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (length == 0) {
            TEXTMETRICW tm{};
            GetTextMetricsW(dc.get(), &tm);
            r.bottom = tm.tmHeight;
        }
    }
    const int width = std::max(1, std::min(static_cast<int>(r.right), maxWidth));
    SetWindowPos(label, nullptr, 0, 0, width, std::max(1, static_cast<int>(r.bottom)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindow::overChild(HWND panel, POINT p, HWND ignore) const {
    for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == ignore || !IsWindowVisible(c)) continue;
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&r), 2);
        if (PtInRect(&r, p)) return true;
    }
    return false;
}

void MainWindow::startWindowDrag() {
    // The system's move loop, as if the title bar had been grabbed; it ends
    // when the button is released.
    ReleaseCapture();
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);  // a move by the caption: drags with the mouse
}

void MainWindow::run(const std::function<void()>& action) {
    if (!action) return;
    // An event handler that fails must not take the message loop down; it
    // leaves a line for a debugger (or DebugView) to show.
    try {
        action();
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Velmora: an event handler failed: ") + e.what() + "\n").c_str());
    } catch (...) {
        OutputDebugStringA("Velmora: an event handler failed\n");
    }
}

// --- MainWindowView ---

int MainWindow::triggerMode() const {
    for (int i = 0; i < 3; ++i)
        if (SendMessageW(option1_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
    return -1;
}

void MainWindow::selectTriggerMode(int index) {
    for (int i = 0; i < 3; ++i) SendMessageW(option1_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

int MainWindow::nudgeMode() const {
    for (int i = 0; i < 2; ++i)
        if (SendMessageW(option2_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
    return -1;
}

void MainWindow::selectNudgeMode(int index) {
    for (int i = 0; i < 2; ++i) SendMessageW(option2_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool MainWindow::showGuides() const { return SendMessageW(check2_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void MainWindow::setShowGuides(bool on) { SendMessageW(check2_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
bool MainWindow::moveCursor() const { return SendMessageW(check3_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void MainWindow::setMoveCursor(bool on) { SendMessageW(check3_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

bool MainWindow::tableOption(TableOption option) const {
    const int i = static_cast<int>(option);
    return i >= 0 && i < TableOptionCount && SendMessageW(tableOptions_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::setTableOption(TableOption option, bool on) {
    const int i = static_cast<int>(option);
    if (i >= 0 && i < TableOptionCount)
        SendMessageW(tableOptions_[i], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

int MainWindow::comboSelection() const {
    const LRESULT index = SendMessageW(combo1_, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

void MainWindow::setStatus(const std::string& utf8) {
    if (status() == utf8) return;
    SetWindowTextW(label1_, widen(utf8).c_str());
    // Shrinking uncovers skin that Picture2 repaints; the label itself fills
    // its whole area with the skin before its text, so nothing of a longer
    // previous text is left.
    sizeToText(label1_, SkinWidth - 108);
    InvalidateRect(label1_, nullptr, TRUE);
}

std::string MainWindow::status() const {
    const int length = GetWindowTextLengthW(label1_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(label1_, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return narrow(text);
}

void MainWindow::setLearningStatus(const std::string& utf8) {
    const std::wstring wide = widen(utf8);
    // Written on every tracking tick: only a changed text is set, so the line
    // does not flicker.
    const int length = GetWindowTextLengthW(learnStatus_);
    std::wstring current(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(learnStatus_, current.data(), length + 1);
    current.resize(static_cast<size_t>(std::max(got, 0)));
    if (current != wide) SetWindowTextW(learnStatus_, wide.c_str());
}

void MainWindow::setNotice(const std::string& utf8) {
    const std::wstring wide = widen(utf8);
    // Written on every tracking tick: only a changed text is set.
    const int length = GetWindowTextLengthW(notice_);
    std::wstring current(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(notice_, current.data(), length + 1);
    current.resize(static_cast<size_t>(std::max(got, 0)));
    if (current == wide) return;
    SetWindowTextW(notice_, wide.c_str());
    InvalidateRect(notice_, nullptr, TRUE);
}

bool MainWindow::isActive() const { return hwnd_ != nullptr && GetForegroundWindow() == hwnd_; }

void MainWindow::setPanelX(Panel panel, int x) {
    HWND window = panel == Panel::Main ? picture2_ : frame1_;
    (panel == Panel::Main ? mainX_ : settingsX_) = x;
    SetWindowPos(window, nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MainWindow::panelX(Panel panel) const { return panel == Panel::Main ? mainX_ : settingsX_; }

void MainWindow::setVisible(bool visible) {
    // Shown again without activation: F9 is pressed while the game has the
    // focus, and must leave it there.
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::minimise() { ShowWindow(hwnd_, SW_MINIMIZE); }

// --- window procedures ---

LRESULT CALLBACK MainWindow::forward(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Until CreateWindowExW has returned a window's handle, its messages get
    // the default handling.
    if (self && hwnd == self->hwnd_) return self->onMain(msg, wParam, lParam);
    if (self && hwnd == self->picture2_) return self->onSkinPanel(msg, wParam, lParam);
    if (self && hwnd == self->frame1_) return self->onSettingsPanel(msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT MainWindow::onMain(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            run([&] {
                if (events_.timer) events_.timer(static_cast<int>(wParam));
            });
            return 0;
        case WM_HOTKEY:
            run([&] {
                if (events_.hotkey) events_.hotkey(static_cast<int>(wParam));
            });
            return 0;
        case WM_VELMORA_MOUSE:
            run([&] {
                if (events_.mouse)
                    events_.mouse(static_cast<uint32_t>(wParam),
                                  Point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            });
            return 0;
        case WM_VELMORA_FILE_WRITTEN:
            run([&] {
                if (events_.fileWritten) events_.fileWritten(static_cast<uint64_t>(wParam), lParam != 0);
            });
            return 0;
        case WM_VELMORA_MARKS_OFF:
            run([&] {
                if (events_.marksOff) events_.marksOff();
            });
            return 0;
        case WM_VELMORA_WORK_DONE:
            run([&] {
                if (events_.workDone) events_.workDone(static_cast<uint64_t>(wParam));
            });
            return 0;
        case WM_VELMORA_FILE_READ: {
            // Ours from here, whatever the handler does.
            const std::unique_ptr<UserFileRead> result(reinterpret_cast<UserFileRead*>(lParam));
            run([&] {
                if (events_.fileRead && result) events_.fileRead(result->ticket, result->read, result->bytes);
            });
            return 0;
        }
        case WM_CLOSE:
            // Closing by any means of the window system is the same shutdown as
            // the exit hotspot.
            run(events_.exitProgram);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

LRESULT MainWindow::onSkinPanel(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(picture2_, &ps);
            if (panel_) {
                const RECT& r = ps.rcPaint;
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, panel_.dc(), r.left, r.top, SRCCOPY);
            }
            EndPaint(picture2_, &ps);
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            // The status line and the hotspots are see-through: they fill their
            // background with the panel picture, aligned to where they lie.
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            POINT origin{0, 0};
            MapWindowPoints(control, picture2_, &origin, 1);
            SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, control == notice_ ? Amber : colourRef(SkinStatusTextColour));
            return reinterpret_cast<LRESULT>(panelBrush_ ? panelBrush_.get() : GetStockObject(NULL_BRUSH));
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == labelSettings_ && hand_) {
                SetCursor(hand_);
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (HIWORD(wParam) == STN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case IDC_LABEL2: minimise(); return 0;
                    case IDC_LABEL3: run(events_.exitProgram); return 0;
                    case IDC_LABELSETTINGS: run(events_.showSettings); return 0;
                    default: break;
                }
            }
            break;
        case WM_MOUSEMOVE: {
            // Drag with the left button alone, over the panel's own background.
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if ((wParam & AnyButton) == MK_LBUTTON && !overChild(picture2_, p, nullptr)) startWindowDrag();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(picture2_, msg, wParam, lParam);
}

LRESULT MainWindow::onSettingsPanel(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CTLCOLORSTATIC: {
            HWND control = reinterpret_cast<HWND>(lParam);
            if (control == label8_ || control == label4_) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, Red);
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == IDC_COMMAND1) {
                    run(events_.saveSettings);
                    return 0;
                }
                if (LOWORD(wParam) == IDC_COMMAND2) {
                    run(events_.hideSettings);
                    return 0;
                }
                if (LOWORD(wParam) == IDC_FORGETLEARNED) {
                    run(events_.forgetLearned);
                    return 0;
                }
                if (LOWORD(wParam) == IDC_SAVEREPORT) {
                    run(events_.saveReport);
                    return 0;
                }
                if (LOWORD(wParam) == IDC_TABLE_MORE) {
                    swapTableOptionPages();
                    return 0;
                }
            }
            break;
        case WM_LBUTTONDOWN: {
            // Only the panel's own background (and its "设置" frame) drags;
            // Frame2, Frame3, labels and controls do not.
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if ((wParam & AnyButton) == MK_LBUTTON && !overChild(frame1_, p, frame1Box_)) startWindowDrag();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(frame1_, msg, wParam, lParam);
}

}  // namespace velmora::win32
