// Saving what the window shows as PNG files: the hardware's picture, the
// software's and their difference, side by side under one number,
// corvane-001-hardware.png, corvane-001-software.png, ... The number is the
// first from `next` at which none of the names exists, and every file is
// created new, so nothing already there is ever overwritten. No GL here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One picture to save: RGB bytes, rows tightly packed, bottom row first as GL
// reads them (the file has its top row first).
struct SavedPicture {
    std::string role;  // "hardware": the name's last part
    int width = 0, height = 0;
    const std::uint8_t* rgb = nullptr;
};

struct SaveResult {
    bool ok = false;
    std::vector<std::filesystem::path> paths;  // written, in the order given
    std::string message;                       // one line, with its line feed
};

// Writes the pictures into `folder` and moves `next` past the number used.
// A picture that cannot be written (a read-only folder, a full disk) leaves
// none of the set behind, and the line names the file and why.
SaveResult savePictures(const std::filesystem::path& folder, const std::vector<SavedPicture>& pictures, int& next);

// The PNG file of a picture, or empty when libspng cannot make it.
std::vector<unsigned char> encodePng(const SavedPicture& picture, std::string& error);
