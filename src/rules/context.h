// What every rule works with: the shared state, the desktop and the main
// window's live controls, plus the pictures of the aiming engine.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "vision/table_learner.h"
#include "model/state.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/main_window_view.h"

namespace velmora {

// Where the picture of a kind's empty table comes from.
enum class PictureSource : uint8_t {
    BuiltIn = 0,   // the program's own drawing
    Supplied = 1,  // tableK.bmp beside the program; always wins
    Learned = 2,   // learned from the live game (aim/learning.h)
};

// Why the last learning step of a kind did not count a capture, for the
// settings panel's line; None once a capture counts again.
enum class LearningPause : uint8_t {
    None = 0,
    Covered,      // windows above the game hide most of the table
    Moved,        // the game window moved while it was copied
    OtherLayout,  // the copy does not show the recognised layout
    NotShown,     // the game window is minimised, closed or not recognised
};

// Learning one kind's empty table; the model exists only once the kind was seen.
struct TableLearning {
    std::unique_ptr<TableLearner> model;
    LearningPause pause = LearningPause::None;
    bool fileRefused = false;  // the saved model did not load; it is kept until a new one is saved
    int unsavedCaptures = 0;    // captures counted since the model was last saved
    bool savedSettled = false;  // saved at least once while settled
    // The sample rows of the last whole copy (aim/learning.h) and the steps
    // since it in which they showed no change.
    Image sample;
    int quietSteps = 0;
    // Steps passed over since the rows last changed, once they rest (aim/learning.h).
    int restedSteps = 0;
    // Steps that saw a changed moment since the model settled (aim/learning.h).
    int changedSteps = 0;
    // The save under way (the desktop's writer has it), 0 when none; the
    // captures it holds that unsavedCaptures no longer counts, and whether the
    // model was settled when it was asked.
    uint64_t saveTicket = 0;
    int savingCaptures = 0;
    bool savingSettled = false;
    // The read of the saved model under way (the desktop's writer has it), 0
    // when none: until it is back the kind does not learn.
    uint64_t loadTicket = 0;
    // The rebuild of the learned picture under way (the desktop's writer works
    // it out, aim/learning.h), 0 when none; what it works on and gives back;
    // and whether captures were counted since it was asked.
    uint64_t rebuildTicket = 0;
    std::shared_ptr<TableLearner::Rebuild> rebuild;
    bool rebuildAgain = false;
    // A model just loaded whose first rebuild is not back yet: the kind does
    // not learn until it is, and whether the file held a settled model is told then.
    bool loadedUnknown = false;
    // A rebuild back while a locate ran (it compares with the picture in
    // place until it returns): taken at the next learning step.
    bool rebuildLanded = false;
};

struct Pictures {
    Image capture;                 // PicT: the live copy of the box of the game window a locate reads
    Point captureOrigin;           // where the box lies in the window
    Point captureWindow;           // the window's screen position when the box was copied
    std::array<Image, 5> reference;  // Pic(1)..Pic(4): the empty tables; [0] unused
    std::array<PictureSource, 5> source{};  // per kind; [0] unused
    // The display scale (percent) that reference[k] and learning[k] are taken
    // at; 0 for the game's own size, as start-up sets them.
    std::array<int16_t, 5> scale{};
    // The player's tableK.bmp as start-up read it, at whichever accepted size
    // (assets/reference_pictures.h); empty when there is none.
    std::array<Image, 5> supplied;
    std::array<std::string, 5> suppliedFile;  // which file `supplied` came from (tableK.bmp or tableK.png)
    Image learningCapture;                  // the learner's own copy, never PicT
    Image tableCapture;  // the whole-table scan's own copy, when PicT holds less than the window
    // Set by an aim that scans the whole table, for its locate: PicT is then a
    // copy of the whole table picture's rectangle of the window, which the
    // locate reads as it reads its box and the scan reads after it, so that
    // the aim copies the screen once (a copy is a trip to the window server).
    bool wholeTableCapture = false;
    std::array<TableLearning, 5> learning;  // per kind; [0] unused
};

struct Context {
    SharedState& state;
    Platform& platform;
    MainWindowView& ui;
    Pictures& pictures;
};

}  // namespace velmora
