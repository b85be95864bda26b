// The live controls of the main window, as the rules see them. The settings
// panel's controls are the configuration: every reader asks them afresh.
#pragma once
#include <string>

namespace velmora {

enum class Panel { Main, Settings };

// Parked x of a hidden panel.
constexpr int ParkedX = -500;
// Creation-time x of the panels, right of the 400-pixel-wide window.
constexpr int SettingsPanelStartX = 428;
constexpr int MainPanelStartX = 432;

// The whole-table choices of the settings panel: four guide marks, the
// smarter pocket choice and four shots found on the whole table, each a check
// box, all unticked at first.
enum class TableOption : int {
    CueLine = 0,      // the cue ball's line to the ghost-ball point
    CueAfter = 1,     // the tangent line and the rolling cue ball's mark
    PotMarks = 2,     // pockets that cannot be made drawn apart
    TwoCushion = 3,   // F3's bank lines off one and two cushions
    SmartPocket = 4,  // the aim takes the makeable pocket with the smallest cut
    Kicks = 5,        // a blocked cue ball: kicks off one to three cushions
    Combos = 6,       // no pot: the ball into another one, that one into a pocket
    BestShots = 7,    // the cursor on the cue ball: the table's three easiest pots
    ScratchWarn = 8,  // a pocket the cue ball may run into after the hit
    KicksAlways = 9,  // kicks looked for even when the cue ball's way is clear
};
constexpr int TableOptionCount = 10;
// The first of the choices the settings panel shows on its second page.
constexpr int FirstShotOption = 5;

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // Option1: selected index 0..2, or -1 when none is selected.
    virtual int triggerMode() const = 0;
    virtual void selectTriggerMode(int index) = 0;
    // Option2: selected index 0..1, or -1.
    virtual int nudgeMode() const = 0;
    virtual void selectNudgeMode(int index) = 0;
    virtual bool showGuides() const = 0;  // Check2
    virtual void setShowGuides(bool on) = 0;
    virtual bool moveCursor() const = 0;  // Check3
    virtual void setMoveCursor(bool on) = 0;
    virtual int comboSelection() const = 0;  // Combo1: selected index, -1 for none
    virtual bool tableOption(TableOption option) const = 0;
    virtual void setTableOption(TableOption option, bool on) = 0;

    virtual void setStatus(const std::string& utf8) = 0;  // Label1
    virtual std::string status() const = 0;

    // The settings panel's line on the picture of the empty table in use.
    virtual void setLearningStatus(const std::string& utf8) = 0;

    // The line below the status line that tells what the system refused us
    // (a hotkey taken, the mouse hook, the cursor) and what the player can do;
    // empty when there is nothing to tell.
    virtual void setNotice(const std::string& utf8) = 0;
    // Whether the main window is the one the player works with now (the
    // foreground window): a message box raised then takes nothing from the game.
    virtual bool isActive() const = 0;

    virtual void setPanelX(Panel panel, int x) = 0;
    virtual int panelX(Panel panel) const = 0;

    virtual void setVisible(bool visible) = 0;
    virtual void minimise() = 0;
};

}  // namespace velmora
