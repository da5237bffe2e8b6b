// A picture shrunk by a whole factor while its rows stream past: each kept
// pixel is the average of a factor x factor box of the original (fewer at the
// right and bottom edges when the sides do not divide evenly), so a picture
// far larger than memory allows is shown from a copy of a few pixels per box.
//
// Rows of 8-bit RGB or RGBA, top first, tightly packed. RGBA boxes average
// the colours weighted by their alpha (what premultiplied filtering gives),
// then hand them back straight: a transparent pixel lends its box no colour.
#pragma once

#include <cstdint>
#include <vector>

class BoxReducer {
public:
    // `out` holds reducedSide(width, factor) x reducedSide(height, factor)
    // pixels of `channels` bytes.
    BoxReducer(int width, int height, int channels, int factor, unsigned char* out);

    // The next row of the original, width * channels bytes. Rows beyond the
    // original's height are ignored.
    void addRow(const unsigned char* row);
    // `count` rows of zeros (black, or transparent with alpha): the rows a
    // cut-off file never gave. Whole boxes of them are written at once, so a
    // header that promises far more rows than its data hold costs no more
    // than the copy.
    void addBlankRows(int count);
    int rowsAdded() const { return rowsIn_; }

private:
    void emitBand();

    int width_, height_, channels_, factor_, outWidth_;
    unsigned char* out_;
    int rowsIn_ = 0;
    int rowsInBand_ = 0;
    int bandsOut_ = 0;
    std::vector<std::uint64_t> sums_;  // per kept pixel of the band: colour sums, then the alpha sum
};

// ceil(side / factor).
inline int reducedSide(int side, int factor) { return (side + factor - 1) / factor; }
