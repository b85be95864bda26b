// The program's own texts, UTF-8.
#pragma once
#include <string>

namespace velmora::text {

inline constexpr const char* GameTitle = "QQGame-桌Q(2D桌球)角色版";
inline constexpr const char* MainWindowTitle = "KTR";

inline constexpr const char* AlreadyRunning = "已经有一个瞄准器在运行。";
inline constexpr const char* AlreadyRunningTitle = "Velmora";
inline constexpr const char* ColourDepth = "检测到你的系统颜色不是32位，必须将颜色位数设置为32位才能使用。";
inline constexpr const char* ColourDepthTitle = "发现问题：";

inline constexpr const char* StatusInitial = "状态：";
inline constexpr const char* StatusNotRunning = "状态：游戏未启动";
inline constexpr const char* StatusMinimised = "状态：游戏处于最小化";
inline constexpr const char* StatusSnookerOriginal = "状态：斯诺克原始窗口";
inline constexpr const char* StatusSnookerEnlarged = "状态：斯诺克放大窗口";
inline constexpr const char* StatusPoolOriginal = "状态：8,9球原始窗口";
inline constexpr const char* StatusPoolEnlarged = "状态：8,9球放大窗口";
inline constexpr const char* StatusUnknownLayout = "状态：未知类型。请设置";
inline constexpr const char* StatusCovered = "状态：游戏窗口被遮住。请设置";

inline constexpr const char* TipMinimise = "最小化";
inline constexpr const char* TipExit = "退出瞄准器";
inline constexpr const char* TipSettings = "打开设置";

inline constexpr const char* FrameSettings = "设置";
inline constexpr const char* FrameTrigger = "瞄准方式";
inline constexpr const char* TriggerAuto = "自动";
inline constexpr const char* TriggerRight = "右键";
inline constexpr const char* TriggerKey = "快捷键(F2)";
inline constexpr const char* FrameOther = "其他设置";
inline constexpr const char* CheckGuides = "显示辅助线";
inline constexpr const char* CheckAim = "瞄准";
inline constexpr const char* HideHint = "隐藏瞄准器（按‘F9’隐藏/显示）";
inline constexpr const char* Nudge1 = "微调方式1";
inline constexpr const char* Nudge2 = "微调方式2";
inline constexpr const char* KeysHint = "用 F5-F8 替代方向键微调，F3反弹。";
inline constexpr const char* Save = "保存";
inline constexpr const char* Close = "关闭";
inline constexpr const char* ComboText = "斯诺克小";
inline constexpr const char* ComboEntries[4] = {"斯诺克小", "斯诺克大", "8，9球小", "8，9球大"};
inline constexpr const char* ManualKindHint = "显示窗口被遮住时 请手动选择类型";

// The whole-table choices beside "瞄准方式" and the buttons, in the order of
// TableOption, and their tips.
inline constexpr const char* TableOptionTexts[10] = {"母球线", "走位线", "可进袋", "两库线", "选易袋",
                                                    "解球",   "组合球", "全台建议", "洗袋提示", "总是解球"};
inline constexpr const char* TableOptionTips[10] = {
    "画出母球到瞄准点的路线",
    "画出母球撞球后的走向：定杆沿切线（白），跟杆约偏30°（蓝）",
    "不能进的袋用橙色标出：有球挡路、切角超过80°或母球到不了",
    "按F3时画一库和两库的反弹路线（从库边内一个球半径处反弹）",
    "瞄准时选能进且切角最小的袋，而不是最近的袋",
    "母球被挡住时找一库、两库、三库的解球路线：最好的一条用黄绿色，库边落点画圈，光标放在第一个库边落点",
    "目标球不能直接进袋时，找目标球撞另一颗球入袋的组合球，光标放在目标球的瞄准点",
    "光标停在母球上时，标出全台最容易进的三个球（1、2、3圈），光标不动",
    "母球撞球后的切线或跟杆线先进袋口时，用玫红色圈出该袋",
    "母球没被挡住时也找一库、两库、三库的解球路线，光标放在第一个库边落点",
};
// The settings panel's button that swaps the column of whole-table choices.
inline constexpr const char* MoreChoices = "更多…";
inline constexpr const char* FewerChoices = "返回";

// The settings panel's line on the picture of the empty table, and its button.
inline constexpr const char* PictureRefusedTitle = "Velmora";
inline constexpr const char* PictureNoKind = "球台图片：未识别";
inline constexpr const char* PictureBuiltIn = "球台图片：内置";
inline constexpr const char* PictureLearning = "球台图片：内置（学习中 ";  // + "37%，5 次）"
inline constexpr const char* PictureLearned = "球台图片：已学习（";       // + "12 次）"
inline constexpr const char* PictureSupplied = "球台图片：玩家提供（";    // + "table3.bmp）"
inline constexpr const char* PictureTimes = " 次）";
// Appended to the line while learning pauses, or after a saved model was refused.
inline constexpr const char* PicturePausedCovered = "，暂停：球台被其他窗口遮挡";
inline constexpr const char* PicturePausedMoved = "，暂停：游戏窗口正在移动";
inline constexpr const char* PicturePausedLayout = "，暂停：画面不是该球台";
inline constexpr const char* PicturePausedNotShown = "，暂停：看不到球台";
inline constexpr const char* PictureFileRefused = "，保存的学习结果无法使用，重新学习";
inline constexpr const char* ForgetLearned = "忘记学习";

// The diagnostics report: the settings panel's button and what it tells.
inline constexpr const char* SaveReport = "诊断报告";
inline constexpr const char* TipSaveReport = "保存诊断信息：把程序此刻看到的游戏画面和状态存进一个文件夹，可发给开发者";
inline constexpr const char* ReportTitle = "Velmora";
inline constexpr const char* ReportSaved = "诊断信息已保存到：\n";  // + the folder
inline constexpr const char* ReportNotSaved = "诊断信息未能保存：";  // + why
inline constexpr const char* ReportNoFolder = "找不到用户数据文件夹";
inline constexpr const char* ReportCannotCreate = "无法创建报告文件夹（没有写入权限？）";
inline constexpr const char* ReportCannotWrite = "无法写入报告文件（磁盘已满？）";

// Painted on the main panel's skin.
inline constexpr const char* LogoText = "Velmora";
inline constexpr const char* HintShadow = "请在游戏设置中关闭“阴影”选项，否则无法识别台球。";
inline constexpr const char* HintCloth = "8，9球请使用绿色台布。";
inline constexpr const char* SettingsButton = "设置";

// Told once when the game window is stretched by the system's display scale.
inline constexpr const char* ScaleAdviceTitle = "Velmora：显示缩放";
inline std::string scaleAdvice(int percent) {
    return "游戏窗口正被系统按 " + std::to_string(percent) +
           "% 的显示缩放放大，画面被拉伸后会变得模糊。瞄准器已经按放大后的画面工作，可以照常使用。\n\n"
           "如果想让游戏按原始大小清晰显示：先关闭游戏，在游戏的图标上点右键 → 属性 → 兼容性 → "
           "更改高 DPI 设置，勾选“替代高 DPI 缩放行为”，缩放执行选“应用程序”，点“确定”，然后重新启动游戏。\n\n"
           "这条提示只显示一次。";
}

// The notice line below the status line: what the system refused us, and
// what the player can do. One line per notice.
inline constexpr const char* NoticeHotkeysTaken = " 已被其他程序占用，关闭该程序后自动恢复";  // after "F2、F5"
inline constexpr const char* NoticeKeySeparator = "、";
inline constexpr const char* NoticeHookRefused = "系统拒绝了鼠标钩子：右键瞄准和左键结束暂不可用";
inline constexpr const char* NoticeHookRemoved = "鼠标钩子被系统移除，已重新安装";
inline constexpr const char* NoticeCursorRefused = "系统拒绝移动光标：无法把光标放到瞄准点";
inline constexpr const char* NoticeGameElevated = "游戏以管理员身份运行：请也以管理员身份运行瞄准器";
inline constexpr const char* NoticeAdvancedColour = "显示器开启了 HDR，无法识别球台颜色：请关闭 HDR";
inline constexpr const char* NoticeScaleAdvice = "有一条显示缩放提示：点一下本窗口查看";

// Settings store: HKCU\Software\Tarnwick\Velmora Pro
inline constexpr const char* SettingsApp = "Tarnwick";
inline constexpr const char* SettingsSection = "Velmora Pro";
inline constexpr const char* SaveFailed = "无法保存设置：写入注册表失败。本次的设置仍然有效，但下次启动时不会恢复。";
inline constexpr const char* SaveFailedTitle = "Velmora";

}  // namespace velmora::text
