#pragma once

#include <allegro.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct picture_deleter {
    void operator()(BITMAP* b) const { destroy_bitmap(b); }
};
// A loaded picture, released by its owner when replaced or when the owner ends.
using picture = std::unique_ptr<BITMAP, picture_deleter>;

// A picture file that is missing, malformed or could not be loaded.
struct picture_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the pictures from ./Data when the working directory has that folder with menuhatter.bmp
// in it, otherwise from installed_folder; throws picture_error naming both when neither serves.
void choose_picture_folder(const std::string& installed_folder);

// "Data\ember1.bmp" -> "Data/ember1.bmp" (on Windows "Data\ember1.bmp"), or the same file in
// the chosen folder: the stored names use '\' as the separator, a path the system's own. Folder
// and path are file names as file_names.h keeps them.
std::string picture_path(const char* stored_name);

// Reads the stored name's file with one read and decodes every header the check accepts into a
// 32-bit picture of the file's own colours, from the same bytes the check judged; throws
// picture_error.
picture load_picture(const char* stored_name);

// The frame digit after digit in a cycle '1'..last.
inline int next_frame_digit(int digit, char last) { return digit >= last ? '1' : digit + 1; }

// Stores the frame digit in the frame file name, releases the current picture and loads the
// frame's own.
void load_frame(char* name, int digit_index, int digit, picture& current);

// Whether the picture holds pixels of the mask colour, which a masked copy skips.
bool has_mask_colour(BITMAP* picture);

// The stored names of every picture the game reads, frame by frame.
std::vector<std::string> all_picture_names();

// Checks every picture the game reads; throws picture_error naming the first bad one.
void check_all_pictures();
