// PNG files of the window's pictures, written with libspng's encoder.
#include "PictureFiles.h"

#include <fcntl.h>
#include <spng.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

// Turns pictures held in memory into numbered PNG files on disk. savePictures encodes the whole
// set first, then looks for a number at which none of the set's names is in use, and writes one
// file per picture under it. A name that turns out to exist at the moment of creation sends the
// search on to the next number, while another failure ends it with a message. The caller's counter
// moves only after a whole set is written.
std::vector<unsigned char> encodePng(const SavedPicture& p, std::string& error) {
    if (p.width <= 0 || p.height <= 0 || !p.rgb) {
        error = "empty picture";
        return {};
    }
    const std::size_t row = static_cast<std::size_t>(p.width) * 3;
    std::vector<unsigned char> topFirst(row * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&topFirst[static_cast<std::size_t>(p.height - 1 - y) * row],
                    p.rgb + static_cast<std::size_t>(y) * row, row);

    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) {
        error = "out of memory";
        return {};
    }
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(p.width);
    ihdr.height = static_cast<std::uint32_t>(p.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int e = spng_set_ihdr(ctx.get(), &ihdr);
    if (!e) e = spng_encode_image(ctx.get(), topFirst.data(), topFirst.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    // On success the encoder hands over its buffer, which is released with free once copied below.
    // An earlier error skips the call, so e still holds the first failure for the message.
    unsigned char* png = e ? nullptr : static_cast<unsigned char*>(spng_get_png_buffer(ctx.get(), &length, &e));
    if (!png) {
        error = spng_strerror(e);
        return {};
    }
    std::vector<unsigned char> bytes(png, png + length);
    std::free(png);
    return bytes;
}

namespace {

// Some thousands of numbers in use is a folder to tidy, not one to search on.
constexpr int kLastNumber = 99999;

// Three digits are a minimum width, not a limit: 7 gives 007, and 1000 is written in full.
fs::path nameFor(const fs::path& folder, int number, const std::string& role) {
    char name[64];
    std::snprintf(name, sizeof name, "corvane-%03d-%s.png", number, role.c_str());
    return folder / name;
}

// Creates the file, never over one that exists, and writes all of bytes;
// errno says why when it cannot.
bool writeNew(const fs::path& path, const std::vector<unsigned char>& bytes) {
    // O_EXCL makes the existence check and the creation one step, so a file that appeared after
    // the caller's look fails with EEXIST instead of being overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    // A write may take only part of the bytes, so each pass goes on from done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is kept before close, which may set errno itself. A write of zero bytes
            // sets no errno, so it is reported as a full disk.
            const int why = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = why;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return ::close(fd) == 0;
}

}  // namespace

SaveResult savePictures(const fs::path& folder, const std::vector<SavedPicture>& pictures, int& next) {
    SaveResult result;
    std::vector<std::vector<unsigned char>> files;
    // Encoding comes before any file is created, so a picture that cannot be encoded leaves the
    // folder untouched. files[i] belongs to pictures[i].
    for (const SavedPicture& p : pictures) {
        std::string error;
        files.push_back(encodePng(p, error));
        if (files.back().empty()) {
            result.message = "Cannot save the " + p.role + " picture: " + error + ".\n";
            return result;
        }
    }
    for (int number = std::max(next, 1); number <= kLastNumber; ++number) {
        bool taken = false;
        for (const SavedPicture& p : pictures) {
            std::error_code ignored;
            // One name in use rules out the number for the whole set: with only
            // corvane-001-software.png present, the set goes to 002. symlink_status does not
            // follow links, so a dangling link counts as taken, as it does for O_EXCL. A lookup
            // that fails counts as free, leaving writeNew to report the reason.
            taken = taken || fs::exists(fs::symlink_status(nameFor(folder, number, p.role), ignored));
        }
        if (taken) continue;
        result.paths.clear();
        bool raced = false;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const fs::path path = nameFor(folder, number, pictures[i].role);
            if (writeNew(path, files[i])) {
                result.paths.push_back(path);
                continue;
            }
            // Copied at once, because the unlink calls below may change errno.
            const int why = errno;
            // What was written of this set goes, so no half set is left.
            for (const fs::path& written : result.paths) ::unlink(written.c_str());
            result.paths.clear();
            if (why == EEXIST) {  // made by someone else since the look: the next number
                raced = true;
                break;
            }
            result.message = "Cannot save the pictures: " + path.string() + ": " + std::strerror(why) + ".\n";
            return result;
        }
        if (raced) continue;
        next = number + 1;
        result.ok = true;
        result.message = "Saved";
        for (const fs::path& path : result.paths) result.message += " " + path.string();
        result.message += "\n";
        return result;
    }
    result.message = "Cannot save the pictures: every number up to " + std::to_string(kLastNumber) + " is taken in " +
                     folder.string() + ".\n";
    return result;
}
