// Learning the empty table of each layout from the live game, and which
// picture the ball locator compares with per layout: the built-in drawing, a
// picture the player supplied beside the program, or the learned one.
//
// At the end of every tracking tick that recognised the layout from its probe
// pixels, while no aim is active and no locate runs, the game window is copied
// (without our overlay marks, as for the locator) into a capture of the
// learner's own and counted by that layout's TableLearner. Once the model is
// settled its picture replaces the built-in one, and it keeps improving while
// the game runs. A supplied picture always wins over a learned one.
//
// A whole copy is large, and between shots nothing on the table moves. So a
// step first copies a few rows of the table (SampleRows, one pixel high,
// spread over its height) and compares them with the same rows of the last
// whole copy: when they are unchanged the step takes no whole copy, and looks
// at nothing else either. The rows of one step are every SamplePhases-th of
// SampleRows * SamplePhases rows spread evenly over the table, and the next
// step reads the next phase: over SamplePhases steps every row is read, and
// they lie closer together than the smallest ball is wide, so a ball that
// moved anywhere on the table shows within SamplePhases steps. Rows that
// showed no change over a whole round rest: they are read at every
// RestEvery-th step only until they show one, so a table left alone costs a
// fraction of a table in play, and a ball moved after a long rest shows within
// RestEvery * SamplePhases steps. While learning is paused a step copies the
// whole table every QuietCopyEvery steps all the same, since what paused it
// may end without any row showing it. Once the
// model is settled and has seen every part of the table, a changed moment is
// counted at every SettledCopyEvery-th step that sees one: the picture keeps
// improving, at a quarter of the cost while the game is played (a whole copy
// and a learning step are most of what learning costs). A moment that shows
// some of what windows above the game kept from view is counted all the same.
//
// Models are saved per user (learned-table1.bin .. learned-table4.bin, and
// learned-table3-125.bin and the like at a display scale) when
// they first settle and then every SaveEvery counted captures, because the
// process ends abruptly; start-up loads them, so a settled model is used at
// once. A failed save is retried at the next counted capture, silently.
//
// A counted capture's rebuild (the analysis of the counts: the cloth, the
// resting balls, what is settled; and the learned picture) is most of what a
// step costs, so it is handed to the desktop's writer too
// (Platform::runLater), with a copy of the counts and of the picture in use:
// the message loop only counts the capture. Until it is back the model
// answers from the analysis it had; it lands as an event
// (learnedPictureRebuilt), and is taken, as a capture counted at once would
// be, unless captures were counted since: then a rebuild of those is asked. A
// model read from its file is worked out the same way: until its rebuild is
// back its picture is not in use and the kind does not learn.
//
// A save is handed to the desktop's own writer (Platform::writeUserFileLater)
// and never holds the message loop; its end comes back as an event
// (learnedTableWritten). While one is under way no other is asked for that
// model: the captures counted meanwhile wait, and a save is asked for them as
// soon as it lands, with the bytes of that moment, so a slow disk never piles
// up writes and the newest bytes win. Shutdown asks a last save of every model
// with captures not yet saved and waits for the writer, at most
// ShutdownSaveWaitMs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rules/context.h"

namespace velmora {

// Counted captures between two saves of a model.
constexpr int SaveEvery = 16;
// How long shutdown waits for the saves still under way.
constexpr int ShutdownSaveWaitMs = 5000;
// Rows compared by a step before a whole copy, the steps over which they go
// round every row of the table, and how often a paused step copies the whole
// table while they show no change.
constexpr int SampleRows = 8;
constexpr int SamplePhases = 4;
constexpr int QuietCopyEvery = 4;
// Once the rows showed no change over a whole round, the steps that read them.
constexpr int RestEvery = 2;
// Of the steps that see a changed moment once the model is settled, the ones
// that count it.
constexpr int SettledCopyEvery = 4;

// A saved model that does not load is kept under its name plus this, so the
// next save does not destroy it.
constexpr const char* RefusedSuffix = ".refused";

// Start-up, before startAimer: the picture of each kind's empty table. A
// player's tableK.bmp beside the program that fits the kind, at the game's own
// size or at a common display scale, is kept; at the scale its size names it
// is used and marked as supplied (learning never replaces it there, see
// rules/aim/table_pictures.h). One that does not fit is refused
// with a message box naming the file and the reason, and the built-in picture
// serves, as it does when there is no file.
void loadReferencePictures(Context& ctx);

// Start-up, after the reference pictures and their sources are set: loads the
// saved models. A settled one replaces its kind's picture at once unless the
// player supplied that picture; a file that does not load is copied aside
// (RefusedSuffix), the panel's line says so, and the next save replaces it.
void loadLearnedTables(Context& ctx);

// The same for one kind, at the display scale its pictures are taken at
// (Pictures::scale): learned-table3.bin at 100 %, learned-table3-125.bin at
// 125 %. Models of different scales never mix: each has its own file and size.
// Start-up reads the files at once, before the message loop runs.
void loadLearnedTable(Context& ctx, TableKind kind);

// The same while the program runs (a change of display scale): the file is
// read by the desktop's writer, after the saves asked before, and the kind
// does not learn until its bytes are back (learnedTableRead).
void askLearnedTable(Context& ctx, TableKind kind);
void learnedTableRead(Context& ctx, uint64_t ticket, bool read, const std::vector<uint8_t>& bytes);

// Asks a save of a kind's model now when it has captures not yet saved
// (before its pictures change to another scale); a refused write is not reported.
void saveUnsavedCaptures(Context& ctx, TableKind kind);

// The end of a save the desktop's writer was given: the model it was asked
// for counts it saved, or counts its captures unsaved again (retried at the
// next counted capture); captures counted while it was under way are saved
// next. A ticket no model waits for (a model forgotten, or of a scale left
// behind) changes nothing.
void learnedTableWritten(Context& ctx, uint64_t ticket, bool written);

// The end of a rebuild of a learned picture handed to the desktop's writer
// (Platform::runLater): the model takes its analysis and, once settled, its
// picture replaces the one in use (as after a counted capture); a rebuild of
// counts that changed since is dropped and asked again. A ticket no model
// waits for (a model forgotten, or of a scale left behind) changes nothing.
void learnedPictureRebuilt(Context& ctx, uint64_t ticket);

// Shutdown: a last save of every model with captures not yet saved, then the
// wait for the writer (at most ShutdownSaveWaitMs); false when it did not finish.
bool finishLearnedTableSaves(Context& ctx);

// One learning step; true when a capture was taken and counted (false when
// learning may not run now, or the capture showed the same moment again).
// What shown windows above the game cover is not counted; when they cover
// more than half of the table, or the window moved during the copy, or the
// copy does not show the recognised layout, nothing is, and the panel's line
// says why until a capture counts again.
bool learnFromScreen(Context& ctx);

// The settings panel's line for the current kind, e.g. "球台图片：已学习（12 次）".
std::string learningStatusText(const Context& ctx);

// The end of every tracking tick: a learning step, then the panel's line.
void learningTick(Context& ctx);

// "忘记学习": drops the current kind's model and its file; a learned picture
// gives way to the built-in one again. Learning starts afresh at the next tick.
void forgetLearnedTable(Context& ctx);

}  // namespace velmora
