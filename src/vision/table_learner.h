// Learns the picture of the empty table of one layout from live captures.
//
// Our built-in empty tables are drawings; the game's real pixels differ, and a
// player cannot take a screenshot of an empty table because there are always
// balls on it. So while the game shows a layout, captures taken between aims
// are fed here, and each pixel keeps the colour it shows most often: balls, the
// cue and the game's own guide lines move between shots, the cloth stays.
//
// Per pixel the model is a small frequency summary (three candidate colours
// with counts, and how many captures saw the pixel at all), so its size never
// depends on how many captures it has seen. Counts are halved whenever the
// window of counted captures fills, so old evidence fades and the picture keeps
// adapting while the game runs. Parts of a capture hidden by other windows are
// not counted.
//
// Balls that never move win every count, so the analysis looks for them in the
// learned picture: ball-sized discs standing out from the smooth cloth around
// them. Under such a ball the picture holds the cloth as it would be there,
// modelled from the cloth around it (a smooth surface fitted to the whole
// cloth), never the ball; the ball's place is decided to the pixel from its
// rim fitted to a fraction of a pixel, and the cloth just outside the ball
// keeps its learned, exact colour. Once the ball has gone from a later
// capture, the cloth-like colour seen there since takes the model's place.
//
// Single-threaded like the rest of the program: the const readers rebuild a
// cached analysis on first use after a capture. The rebuild, most of what a
// counted capture costs, may also be worked out elsewhere (a worker thread):
// addCaptureLater() counts without it, rebuild() hands a copy of the counts
// over by value, and useRebuild() takes the analysis back; the model in
// between answers from the analysis it had, and is never shared.
//
// The algorithms live in vision/learner/, one room each: the counting and
// settling of captures (capture_counts), the cloth surface (cloth_surface),
// finding resting balls (resting_balls) and fitting their rims (ball_rim),
// the least-squares kit they share (least_squares), and the learned file
// (learned_file). This class holds the counts and composes the rest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/state.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "vision/learner/capture_counts.h"
#include "vision/learner/cloth_surface.h"
#include "vision/learner/learned_file.h"

namespace velmora {

class TableLearner {
public:
    // Colours kept per pixel.
    static constexpr int Candidates = learner::Candidates;
    // When this many captures are counted, all counts and the window are halved:
    // the model then reflects roughly the last 32 to 63 distinct moments.
    static constexpr int WindowCap = learner::WindowCap;
    // No pixel is trusted before this many distinct moments have been seen.
    static constexpr int MinCaptures = learner::MinCaptures;
    // A pixel settles when its leading colour was seen in at least 3/5 of the
    // counted captures.
    static constexpr int MajorityNum = learner::MajorityNum;
    static constexpr int MajorityDen = learner::MajorityDen;
    // A capture changing fewer than 1/1000 of the playing area's pixels against
    // the previous counted capture shows the same moment and is not counted.
    static constexpr int SameMomentPerMille = learner::SameMomentPerMille;
    // settled(): this share (in 1/1000) of the playing area is learned or held back.
    static constexpr int SettledPerMille = 995;

    // A model for a kind, sized to the kind's reference picture at a display
    // scale (percent, model/kinds.h); KindNone gives an empty model that
    // ignores every capture. A saved model loads only into one of its own
    // kind and scale (the size tells them apart).
    explicit TableLearner(TableKind kind, int percent = 100);

    TableKind kind() const { return kind_; }
    int scalePercent() const { return percent_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Counts a capture of the game window, origin at its outer top-left corner.
    // Only the part inside the reference size is learned; pixels a smaller
    // capture lacks, and pixels inside `hidden` (window-relative rectangles of
    // windows above the game, right and bottom exclusive), are not observed.
    // Returns false when the capture is not counted: it shows the same moment
    // as the previous counted one, or it observes nothing of the model.
    bool addCapture(const Image& capture, const std::vector<Box>& hidden = {});

    // --- The analysis worked out elsewhere ---
    // The analysis and the learned picture of the counts as they were when it
    // was asked: a copy of the model and of the fallback picture, which run()
    // works on alone, anywhere (it reads and writes nothing but the Rebuild).
    // Its results are those of the model's own readers on those counts.
    class Rebuild {
    public:
        void run();
        // After run(): learnedPicture(fallback) of the counts it was asked for.
        const Image& picture() const { return picture_; }

    private:
        friend class TableLearner;
        Rebuild(const TableLearner& model, Image fallback, uint64_t generation);
        const TableLearner* source_;  // the model it was asked of
        std::unique_ptr<TableLearner> model_;
        Image fallback_;
        Image picture_;
        uint64_t generation_ = 0;
        bool ran_ = false;
    };
    // Counts a capture as addCapture does, but works nothing out: the readers
    // keep answering from the analysis they had (of the counts before it, or
    // none yet) until useRebuild() takes the one of the new counts.
    bool addCaptureLater(const Image& capture, const std::vector<Box>& hidden = {});
    // After a load whose rebuild is worked out elsewhere: the readers answer
    // as if nothing were settled yet, and work nothing out, until useRebuild().
    void holdAnalysis();
    // A rebuild of the counts as they stand, the learned picture over `fallback`.
    std::shared_ptr<Rebuild> rebuild(Image fallback) const;
    // Takes the analysis of a rebuild of this model that has run; false, and
    // nothing changes, when a capture was counted or a model loaded since it
    // was asked (or it is another model's).
    bool useRebuild(Rebuild& done);

    // Distinct captures counted so far (for the status line).
    int acceptedCaptures() const { return counts_.accepted(); }
    // Share of the playing area whose colour is learned, 0 to 1.
    double settledFraction() const;
    // Whether the learned picture may replace the current one: enough moments,
    // and nearly all of the playing area learned, except what windows above the
    // game have kept from view (at most half of it).
    bool settled() const;
    // Pixels of the playing area that windows above the game have kept from
    // view and that are not yet learned.
    int unseenPixels() const;
    // Whether a capture with these windows above the game (as for addCapture)
    // would show some of those pixels.
    bool wouldSeeUnseen(const std::vector<Box>& hidden) const;
    // Resting balls found in the learned picture, whose place holds cloth.
    int restingBalls() const;
    // Where they are: the circle fitted to each one's edge.
    struct RestingBall {
        double x = 0, y = 0, radius = 0;
    };
    std::vector<RestingBall> restingBallPlaces() const;
    // The reference size; settled pixels take the learned colour, the others
    // the fallback's colour at the same place (0 where the fallback has none).
    Image learnedPicture(const Image& fallback) const;

    // Bytes the model holds, independent of the number of captures.
    size_t memoryBytes() const;

    // A versioned, checksummed record of the leading colour and count of every
    // pixel and of how many counted captures saw it: 24 + 5 * width * height
    // bytes. deserialize() also reads the first version's records (4 bytes a
    // pixel, every pixel seen by every capture).
    std::vector<uint8_t> serialize() const;
    // Replaces `out` with a record made by serialize() for the same kind and
    // size. On any fault (truncated, corrupt, another kind or size) returns
    // false, says why in `error` and leaves `out` as it was.
    static bool deserialize(const uint8_t* data, size_t size, TableLearner& out, std::string& error);

private:
    // What the learned picture shows, worked out from the counts alone.
    struct Analysis {
        learner::ClothFit cloth;
        std::vector<RestingBall> resting;
        // Pixels under resting balls (y * width + x), ascending: their colour
        // is the cloth's, reconstructed.
        std::vector<size_t> heldBack;
        long long settledInArea = 0;  // settled and not held back
        long long unseenInArea = 0;   // kept from view, neither seen enough since nor held back
    };

    Analysis analyse() const;
    // The analysis of the counts as they stand: cached until the next counted
    // capture or load.
    const Analysis& analysis() const;
    uint32_t reconstructed(const Analysis& analysis, size_t p, int x, int y) const;

    TableKind kind_ = KindNone;
    int percent_ = 100;
    int16_t pocketX_[7] = {};  // the kind's pockets at the scale
    int16_t pocketY_[7] = {};
    int width_ = 0;
    int height_ = 0;
    double ballRadius_ = 0.0;
    Box playing_;

    // What the captures showed: the learner's whole state.
    learner::CaptureCounts counts_;

    // The cache the const readers fill, and all they ever write.
    mutable Analysis cache_;
    mutable bool cached_ = false;
    // Counted captures and loads since the model was made: tells a rebuild of
    // older counts from one of these.
    uint64_t generation_ = 0;
};

// crc32Ieee(), which closes a saved model: vision/learner/learned_file.h.

}  // namespace velmora
