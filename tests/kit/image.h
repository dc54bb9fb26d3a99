#pragma once

// Pictures as the tests read them: from the game's BMP files, from the screen, made up.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

constexpr std::uint32_t mask_colour = 0xff00ff;

// Pixels as 0xRRGGBB, row by row.
struct image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[y * w + x]; }
};

// A file of the build folder, where the tests start (a test may change its working directory).
std::filesystem::path built(const std::string& name);
// The build's picture folder, where the tests start the game and read what it should show.
const std::filesystem::path& pictures_folder();

// Reads one of our uncompressed BMP pictures, 8 or 24 bits a pixel.
image read_bmp(const std::string& path);
// One of the build's pictures by file name, such as "start1.bmp".
image painted(const std::string& file);

// The share of the picture's non-mask pixels that appear unchanged at (x, y) in the shot.
double match(const image& shot, const image& picture, int x, int y);

// A file's bytes, and a little-endian 32-bit field written into them (BMP headers).
std::string file_bytes(const std::filesystem::path& p);
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);
// Replaces p in one step: a game reading the folder meanwhile finds the old file or the new
// one, never none. make writes the new one at the path it is given.
void replace_with(const std::filesystem::path& p,
                  const std::function<void(const std::filesystem::path& part)>& make);
void write_file(const std::filesystem::path& p, const std::string& bytes);

// A whole 24-bit BMP file of w x h pixels of one colour.
std::string plain_bmp(int w, int h, std::uint32_t colour);
