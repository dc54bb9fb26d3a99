#pragma once

// Every picture the game reads, written once: the painter paints these files, the build installs
// them, the game checks and loads them and the tests read them. CMake reads this table too.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct picture_entry {
    std::string_view name;
    int frames;  // 0: one picture NAME.bmp; n: an animation NAME1.bmp ... NAMEn.bmp
};

inline constexpr picture_entry picture_table[] = {
    {"menuhatter", 0}, {"start1", 0}, {"start2", 0},  {"exit1", 0},     {"exit2", 0},
    {"hatter1", 0},    {"ember", 8},  {"denever", 9}, {"magicball", 8},
};

// The folder that every stored name starts with.
inline constexpr std::string_view stored_folder = "Data\\";

// An animation of the table. Its stored name is "Data\NAME" + one frame digit + ".bmp", so the
// digit's place follows from the name, and a cycle's last digit from the frame count.
struct animation {
    std::string_view name;
    int frames;
    constexpr int digit_index() const {
        return static_cast<int>(stored_folder.size() + name.size());
    }
    constexpr char last_digit() const { return static_cast<char>('0' + frames); }
};

// The table's animation of that name; a name that is not one does not compile.
consteval animation find_animation(std::string_view name) {
    for (const picture_entry& p : picture_table) {
        if (p.name == name && p.frames > 0 && p.frames <= 9) return {p.name, p.frames};
    }
    throw "not an animation of one to nine frames in the picture table";
}

// The stored name of an animation's first frame, "Data\NAME1.bmp", in a buffer of size chars;
// a buffer too small for the name and its end does not compile.
template <std::size_t size>
consteval std::array<char, size> first_frame_name(animation a) {
    std::array<char, size> name{};
    std::size_t n = 0;
    for (char c : stored_folder) name[n++] = c;
    for (char c : a.name) name[n++] = c;
    name[n++] = '1';
    for (char c : std::string_view(".bmp")) name[n++] = c;
    if (n >= size) throw "the first frame's name does not fit its buffer";
    return name;
}

// The file names of every picture, frame by frame, in the table's order: "ember1.bmp"...
inline std::vector<std::string> picture_files() {
    std::vector<std::string> files;
    for (const picture_entry& p : picture_table) {
        const std::string name(p.name);
        if (p.frames == 0) files.push_back(name + ".bmp");
        for (int f = 1; f <= p.frames; ++f) files.push_back(name + std::to_string(f) + ".bmp");
    }
    return files;
}
