/*
 * Sums each incoming row, box by box, into one band of totals with a slot per channel of every
 * kept pixel. Once the band has factor rows, or the picture's last row has come, the totals are
 * divided into the next output row and cleared for the following band. Blank rows take that same
 * path only where a band is partly filled; whole blank bands go straight to the output.
 */
#include "box_reduce.h"

#include <algorithm>
#include <cstring>

// sums_ is sized from outWidth_, which is declared before it and so is already set.
BoxReducer::BoxReducer(int width, int height, int channels, int factor, unsigned char* out)
    : width_(width),
      height_(height),
      channels_(channels),
      factor_(factor),
      outWidth_(reducedSide(width, factor)),
      out_(out),
      sums_(static_cast<std::size_t>(outWidth_) * channels, 0) {}

void BoxReducer::addRow(const unsigned char* row) {
    if (rowsIn_ >= height_) return;
    // Box by box, so no pixel pays for a division; a box's row is summed in
    // 32 bits (at most 65535 pixels of 255 * 255) before it joins the band.
    const unsigned char* p = row;
    std::uint64_t* sum = sums_.data();
    for (int box = 0; box < outWidth_; ++box, sum += channels_) {
        // The last box may be narrower: width 10 with factor 4 gives boxes of 4, 4 and 2.
        const int n = std::min(factor_, width_ - box * factor_);
        if (channels_ == 4) {
            // Colours weighted by alpha; the alpha itself last.
            std::uint32_t r = 0, g = 0, b = 0, a = 0;
            for (int i = 0; i < n; ++i, p += 4) {
                r += std::uint32_t{p[0]} * p[3];
                g += std::uint32_t{p[1]} * p[3];
                b += std::uint32_t{p[2]} * p[3];
                a += p[3];
            }
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            sum[3] += a;
        } else if (channels_ == 3) {
            std::uint32_t r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i, p += 3) {
                r += p[0];
                g += p[1];
                b += p[2];
            }
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
        } else {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels_; ++c) sum[c] += *p++;
        }
    }
    ++rowsIn_;
    ++rowsInBand_;
    if (rowsInBand_ == factor_ || rowsIn_ == height_) emitBand();
}

void BoxReducer::emitBand() {
    unsigned char* to = out_ + static_cast<std::size_t>(bandsOut_) * outWidth_ * channels_;
    for (int x = 0; x < outWidth_; ++x) {
        const int columns = std::min(factor_, width_ - x * factor_);
        const std::uint64_t n = static_cast<std::uint64_t>(columns) * rowsInBand_;
        std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * channels_];
        unsigned char* p = to + static_cast<std::size_t>(x) * channels_;
        if (channels_ == 4) {
            // Dividing by the summed alpha undoes the weighting: an opaque 200 beside a
            // transparent pixel gives 51000 / 255 = 200, with alpha 128. Adding half the divisor
            // rounds to nearest.
            const std::uint64_t alpha = sum[3];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(alpha ? (sum[c] + alpha / 2) / alpha : 0);
            p[3] = static_cast<unsigned char>((alpha + n / 2) / n);
        } else {
            for (int c = 0; c < channels_; ++c) p[c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
        }
        std::fill(sum, sum + channels_, 0);
    }
    ++bandsOut_;
    rowsInBand_ = 0;
}

void BoxReducer::addBlankRows(int count) {
    // Never more than the rows still due, so out_ is not overrun. With height 14, factor 4 and 5
    // rows in, 9 blank rows split into 3 that finish the open band, 4 written as a whole band, and
    // 2 that form the short last one.
    count = std::min(count, height_ - rowsIn_);
    std::vector<unsigned char> zeros;
    auto addZeroRow = [&] {
        if (zeros.empty()) zeros.assign(static_cast<std::size_t>(width_) * channels_, 0);
        addRow(zeros.data());
        --count;
    };
    while (count > 0 && rowsInBand_ != 0) addZeroRow();  // the band already begun
    // Whole bands of zeros average to zeros, alpha and all.
    const int whole = count / factor_;
    const std::size_t bandBytes = static_cast<std::size_t>(outWidth_) * channels_;
    std::memset(out_ + bandsOut_ * bandBytes, 0, whole * bandBytes);
    bandsOut_ += whole;
    rowsIn_ += whole * factor_;
    count -= whole * factor_;
    while (count > 0) addZeroRow();  // a band cut short by the picture's end, or left open
}
