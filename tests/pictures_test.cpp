#include "pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "allegro_helpers.h"
#include "game.h"
#include "layout.h"
#include "picture_table.h"
#include "temp_folder.h"
#include "test_hooks.h"
#include "thrown.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<char>;

// A file that cannot be opened gives no bytes rather than an error.
bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), {});
}

// BMP fields are little-endian: 0x12345678 is stored as 78 56 34 12, whatever the machine's own
// order. The four bytes must already exist in b.
void put_u32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

// A scratch Data folder holding one picture, made from a real one and then spoiled.
class bad_picture : public ::testing::Test {
  public:
    // Taken while the real Data folder is still below the working directory. The members after it
    // are initialised in order and depend on it, so their order matters.
    fs::path old_cwd = fs::current_path();
    temp_folder scratch{"pictures"};
    const fs::path& dir = scratch.path();
    fs::path file = dir / "Data" / "magicball3.bmp";
    bytes good = read_file(old_cwd / "Data" / "magicball3.bmp");
    // Declared last, so it is destroyed first, while the scratch folder still exists.
    std::optional<inside_folder> inside;

    void SetUp() override {
        fs::create_directories(dir / "Data");
        // From here on the relative Data paths mean the scratch folder; the real pictures are
        // reached through old_cwd.
        inside.emplace(dir);
    }
    // Switches the test to another picture. Only the path and the good bytes change: nothing is
    // written until write is called.
    void use(const std::string& name) {
        file = dir / "Data" / name;
        good = read_file(old_cwd / "Data" / name);
    }
    // Replaces the whole file, so nothing of a longer earlier version remains.
    void write(const bytes& b) {
        std::ofstream f(file, std::ios::binary);
        f.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
};

using spoiler = std::function<void(bad_picture&, bytes&)>;

// Writes the good picture with one 32-bit header field replaced.
spoiler with_field(std::size_t at, std::uint32_t value) {
    // Captures the offset and value by copy, because the table keeps the returned function long
    // after with_field has ended.
    return [=](bad_picture& t, bytes& b) {
        put_u32(b, at, value);
        t.write(b);
    };
}

struct spoil {
    const char* name;
    spoiler make;  // writes the spoiled file
    std::string reason;
};

// The ball's file: its headers, a palette of 256 colours, then its rows of ball_side bytes.
constexpr std::uint32_t ball_file_size = 54 + 256 * 4 + ball_side * ball_side;

// Writes the ball with a palette that declares `colours` and every pixel index 0 but the one at
// (x, y), which is `index`.
spoiler with_palette_of(std::uint32_t colours, int x, int y, unsigned char index) {
    return [=](bad_picture& t, bytes& b) {
        put_u32(b, 46, colours);
        std::fill(b.begin() + 54 + 256 * 4, b.end(), 0);
        b[54 + 256 * 4 + (ball_side - 1 - y) * ball_side + x] = static_cast<char>(index);
        t.write(b);
    };
}

const spoil spoils[] = {
    {"missing", [](bad_picture&, bytes&) {}, "file is missing"},
    {"empty", [](bad_picture& t, bytes&) { t.write({}); }, "file is empty"},
    {"short header", [](bad_picture& t, bytes& b) { t.write(bytes(b.begin(), b.begin() + 30)); },
     "file is truncated"},
    {"truncated pixels",
     [](bad_picture& t, bytes& b) {
         b.resize(b.size() / 2);
         t.write(b);
     },
     "file is truncated"},
    {"folder", [](bad_picture& t, bytes&) { fs::create_directory(t.file); }, "not a regular file"},
    {"wrong magic",
     [](bad_picture& t, bytes& b) {
         b[0] = 'P', b[1] = 'K';
         t.write(b);
     },
     "wrong magic"},
    {"size field disagrees",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 2, static_cast<std::uint32_t>(b.size() + 100));
         t.write(b);
     },
     "file size field says " + std::to_string(ball_file_size + 100) + " bytes, but the file has " +
         std::to_string(ball_file_size)},
    {"older header version", with_field(14, 12), "unsupported BMP header version"},
    {"16 bits a pixel", with_field(28, 16), "unsupported pixel format"},
    {"two planes", with_field(26, 2 | 8 << 16), "unsupported pixel format"},
    {"absurd width", with_field(18, 1u << 30), "absurd dimensions"},
    {"top-down", with_field(22, static_cast<std::uint32_t>(-24)),
     "top-down picture 24 x -24 (a negative height): only pictures stored bottom row first are "
     "read"},
    {"the most negative height", with_field(22, 1u << 31), "top-down picture 24 x -2147483648"},
    {"zero width", with_field(18, 0), "absurd dimensions"},
    {"pixel offset inside the headers", with_field(10, 40), "pixel data offset out of range"},
    {"pixels would run past the end of a whole file", with_field(10, 54 + 4 * 300),
     "pixel data offset out of range"},
    {"compressed", with_field(30, 1), "unsupported compression"},
    {"8-bit with a 16-colour palette",
     [](bad_picture& t, bytes& b) {
         b.erase(b.begin() + 54 + 16 * 4, b.begin() + 54 + 256 * 4);
         put_u32(b, 10, 54 + 16 * 4);
         put_u32(b, 2, static_cast<std::uint32_t>(b.size()));
         t.write(b);
     },
     "8-bit picture with a palette of fewer than 256 colours"},
    {"8-bit, an index past the 16 colours its palette declares", with_palette_of(16, 5, 2, 16),
     "pixel (5, 2) has colour index 16, past the palette of 16 colours"},
    {"8-bit, the last index past a palette of 255", with_palette_of(255, 23, 23, 255),
     "pixel (23, 23) has colour index 255, past the palette of 255 colours"},
    {"8-bit, a palette of 257 colours declared", with_field(46, 257),
     "8-bit picture declares a palette of 257 colours, more than the 256 its pixels can name"},
// Windows keeps its pipes and devices out of the file system; emscripten's node file system
// reports a pipe as an empty regular file (a page's pictures are packed files, with no pipe).
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    {"named pipe", [](bad_picture& t, bytes&) { mkfifo(t.file.c_str(), 0600); },
     "not a regular file"},
#endif
#ifndef _WIN32
    {"device", [](bad_picture& t, bytes&) { fs::create_symlink("/dev/zero", t.file); },
     "not a regular file"},
#endif
    {"larger than any background",
     [](bad_picture& t, bytes& b) {
         t.write(b);
         fs::resize_file(t.file, 32u << 20);
     },
     "file is larger than any picture the game shows"},
};

}  // namespace

// The system's separator: '/' on Linux, '\' on Windows, as the messages show a path.
TEST(picture_path, backslash_becomes_the_systems_separator_and_the_digit_keeps_its_place) {
    EXPECT_EQ(picture_path("Data\\ember1.bmp"), (fs::path("Data") / "ember1.bmp").string());
    EXPECT_EQ(picture_path("Data\\magicball7.bmp")[14], '7');
}

// Run from a folder without Data, so that only the installed folder can be chosen.
TEST(picture_folder, without_data_here_the_installed_folder_is_read_and_without_either_it_says_so) {
    const fs::path build_pictures = fs::absolute("Data");
    {
        temp_folder elsewhere("folder");
        inside_folder inside(elsewhere.path());
        choose_picture_folder(build_pictures.string());
        EXPECT_EQ(picture_path("Data\\ember1.bmp"), (build_pictures / "ember1.bmp").string());
        EXPECT_EQ(load_picture("Data\\ember1.bmp")->w, wizard_w);
        const fs::path missing = elsewhere.path() / "installed";
        EXPECT_EQ(thrown<picture_error>([&] { choose_picture_folder(missing.string()); }),
                  "cannot find the pictures: no Data folder with menuhatter.bmp in the working "
                  "directory, and no folder " +
                      missing.string());
    }
    choose_picture_folder("no-such-folder");
    EXPECT_EQ(picture_path("Data\\ember1.bmp"), (fs::path("Data") / "ember1.bmp").string());
}

TEST(pictures, every_painted_picture_passes_the_check_and_loads) {
    EXPECT_NO_THROW(check_all_pictures());
    for (const std::string& name : all_picture_names()) {
        EXPECT_NE(load_picture(name.c_str()), nullptr) << name;
    }
}

// The painter, the build's list (which CMake reads from the table) and the game agree.
TEST(pictures, the_painted_files_and_the_builds_list_are_the_tables) {
    std::vector<std::string> painted, listed, table = picture_files();
    for (const auto& entry : fs::directory_iterator("Data"))
        painted.push_back(entry.path().filename().string());
    std::ifstream list("picture-files.txt");
    for (std::string line; std::getline(list, line);) listed.push_back(line);
    // Compared before any sorting, so the build's list must have the table's order too. The
    // painted files come in whatever order the directory gives, hence the sorting below.
    EXPECT_EQ(listed, table);
    std::sort(painted.begin(), painted.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(painted, table);
    EXPECT_EQ(all_picture_names().size(), table.size());
    EXPECT_EQ(all_picture_names()[0], "Data\\menuhatter.bmp");
}

TEST_F(bad_picture, each_fault_is_named_and_never_reaches_the_loader_as_a_crash) {
    for (const spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        fs::remove_all(file);
        bytes copy = good;
        s.make(*this, copy);
        EXPECT_NE(check_bmp_file("Data/magicball3.bmp").find(s.reason), std::string::npos)
            << check_bmp_file("Data/magicball3.bmp");
        EXPECT_EQ(thrown<picture_error>([] { load_picture("Data\\magicball3.bmp"); }),
                  "cannot read " + picture_path("Data\\magicball3.bmp") + ": " +
                      check_bmp_file("Data/magicball3.bmp"));
    }
}

TEST_F(bad_picture, a_picture_rewritten_after_a_good_check_is_checked_again) {
    write(good);
    ASSERT_EQ(check_bmp_file("Data/magicball3.bmp"), "");
    bytes same_size = good;
    same_size[0] = 'P';
    // Changes one byte in place: opening for both reading and writing does not truncate, so the
    // file keeps its length and a check that went by size would miss the change. The temporary
    // stream is closed at the end of this statement, before the next check.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write(same_size.data(), 1);
    EXPECT_NE(check_bmp_file("Data/magicball3.bmp").find("wrong magic"), std::string::npos);
}

namespace {

// What the test's hook puts in the picture's place after its one read, before its bytes are
// checked and decoded.
std::function<void(const fs::path&)> swap_in;

// A plain function to hand to set_after_read; what differs from case to case reaches it through
// swap_in, which must be set before a picture is read.
void swap_after_read(const std::string& path) { swap_in(path); }

// Takes the hook out again however the test ends, so that later tests load pictures without it.
struct hook_in_place {
    hook_in_place() { set_after_read(swap_after_read); }
    ~hook_in_place() { set_after_read(nullptr); }
};

}  // namespace

// A file renamed over the read one (here forced by the hook) is never decoded: the bytes
// checked and decoded are those of the one read, so a second look at the file would show here.
TEST_F(bad_picture, a_file_swapped_in_after_its_read_is_never_decoded) {
    const struct {
        const char* what;
        std::function<void(bad_picture&, const fs::path&)> swap;
        const char* reason;
    } cases[] = {
        {"an 8-bit header claiming 8000 x 8000",
         [](bad_picture& t, const fs::path& p) {
             bytes b = t.good;
             put_u32(b, 18, 8000);
             put_u32(b, 22, 8000);
             // Written beside the picture and renamed over it, so the path changes from the old
             // file to the new one in a single step and the old file's contents are not touched.
             const fs::path beside = p.string() + ".new";
             std::ofstream(beside, std::ios::binary).write(b.data(), std::ssize(b));
             fs::rename(beside, p);
         },
         "absurd dimensions"},
#ifndef _WIN32
        {"/dev/zero",
         [](bad_picture&, const fs::path& p) {
             const fs::path beside = p.string() + ".new";
             fs::create_symlink("/dev/zero", beside);
             fs::rename(beside, p);
         },
         "not a regular file"},
#endif
    };
    // Read from the untouched original, before any swap.
    const image expected = read_bmp((old_cwd / "Data" / "magicball3.bmp").string());
    hook_in_place hook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The link from an earlier case must go first, or write would follow it and write to the
        // device.
        fs::remove_all(file);
        write(good);
        swap_in = [&](const fs::path& p) { c.swap(*this, p); };
        // The hook swaps the file during this load, which must still give the pixels of the good
        // picture.
        const image loaded = pixels(load_picture("Data\\magicball3.bmp").get());
        EXPECT_EQ(loaded.w, expected.w);
        EXPECT_EQ(loaded.h, expected.h);
        EXPECT_TRUE(loaded.px == expected.px);
        // The swap did happen: the file now in place fails the check.
        EXPECT_NE(check_bmp_file("Data/magicball3.bmp").find(c.reason), std::string::npos);
    }
}

// Only the size fields change, so the check must refuse them before reading pixels.
TEST_F(bad_picture, sizes_the_layout_cannot_show_are_refused) {
    // Offset 18 is the width and 22 the height. The denever pictures may not exceed the window,
    // while the two backgrounds must cover it, and hatter1 may be no larger than 4096 x 1200. The
    // other dimension in each message is the picture's real one.
    const struct {
        const char* picture;
        std::size_t field;
        std::uint32_t value;
        const char* reason;
    } cases[] = {
        {"denever1.bmp", 18, 801, "picture 801 x 44 is larger than the 800 x 600 window"},
        {"denever1.bmp", 22, 4096, "picture 64 x 4096 is larger than the 800 x 600 window"},
        {"hatter1.bmp", 18, 799, "background 799 x 600 does not cover the 800 x 600 window"},
        {"menuhatter.bmp", 22, 599, "background 800 x 599 does not cover the 800 x 600 window"},
        {"hatter1.bmp", 22, 1201, "larger than 4096 x 1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " field " + std::to_string(c.field));
        use(c.picture);
        bytes b = good;
        put_u32(b, c.field, c.value);
        write(b);
        EXPECT_NE(check_bmp_file("Data/" + std::string(c.picture)).find(c.reason),
                  std::string::npos)
            << check_bmp_file("Data/" + std::string(c.picture));
    }
}

namespace {

// How the library's load_bmp decodes a variant: as the file says, or not.
enum class library_decodes {
    right,
    six_bit_palette,    // it keeps 6 bits of each palette channel
    three_byte_stores,  // it writes 3 bytes of each 32-bit pixel: wrong on big-endian machines
};

// A small BMP file that the check accepts; its first pixels take the colours in first_pixels.
struct bmp_variant {
    const char* what;
    std::uint16_t bits;
    int w, h;
    std::uint32_t gap;  // bytes between the palette (or the headers) and the pixels
    std::vector<std::uint32_t> first_pixels;
    library_decodes library = library_decodes::right;
    std::uint32_t declared_colours = 0;  // an 8-bit palette's biClrUsed, 0 for all 256
};

// A colour of the pattern at (x, y), as 0xRRGGBB; an 8-bit picture's come from its palette.
std::uint32_t pattern(const bmp_variant& v, int x, int y) {
    const std::size_t n = static_cast<std::size_t>(y * v.w + x);
    if (n < v.first_pixels.size()) return v.first_pixels[n];
    if (v.bits == 8) {
        // Channels the library's 6-bit palette keeps exactly; index 0 among them.
        const int i = static_cast<int>(n * 37 % 200);
        // The second pixel has n = 1, so i = 37 and the channels are entries 37, 3 and 33 of the
        // scale. All three depend only on i modulo 64, so the pattern has at most 64 colours and
        // fits a 256-entry palette.
        return static_cast<std::uint32_t>(
            _rgb_scale_6[i % 64] << 16 | _rgb_scale_6[i * 7 % 64] << 8 | _rgb_scale_6[i * 13 % 64]);
    }
    // Each channel steps differently in x and y, so swapped channels, shifted columns or flipped
    // rows change the picture. At (1, 0) the channels are 53, 67 and 83, giving 0x354353.
    return static_cast<std::uint32_t>((x * 53 + y * 19) & 255) << 16 |
           static_cast<std::uint32_t>((x * 7 + y * 101 + 60) & 255) << 8 |
           static_cast<std::uint32_t>((x * 211 + y * 3 + 128) & 255);
}

// What the decoder must produce, with the top row first; bmp_file writes the same colours with the
// bottom row first.
image expected_pixels(const bmp_variant& v) {
    image out{v.w, v.h, {}};
    for (int y = 0; y < v.h; ++y) {
        for (int x = 0; x < v.w; ++x) out.px.push_back(pattern(v, x, y));
    }
    return out;
}

// Appends blue, green, red, the order of a BMP file: 0x302010 becomes 10 20 30.
void put_colour(bytes& b, std::uint32_t rgb) {
    for (int shift : {0, 8, 16}) b.push_back(static_cast<char>((rgb >> shift) & 255));
}

// The variant's file: headers, an 8-bit picture's palette, the gap, then the rows bottom first,
// each padded to 4 bytes. Gap, spare and padding bytes are junk that must not show.
bytes bmp_file(const bmp_variant& v) {
    const image colours = expected_pixels(v);
    std::vector<std::uint32_t> palette;
    if (v.bits == 8) {
        for (std::uint32_t c : colours.px) {
            if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
        }
        palette.resize(256, 0x123456);
    }
    const std::size_t stride = (static_cast<std::size_t>(v.w) * v.bits + 31) / 32 * 4;
    const std::size_t offset = 54 + palette.size() * 4 + v.gap;
    bytes b(54, 0);
    b[0] = 'B', b[1] = 'M';
    put_u32(b, 2, static_cast<std::uint32_t>(offset + stride * v.h));
    put_u32(b, 10, static_cast<std::uint32_t>(offset));
    put_u32(b, 14, 40);
    put_u32(b, 18, v.w);
    put_u32(b, 22, v.h);
    put_u32(b, 26, 1u | std::uint32_t{v.bits} << 16);
    put_u32(b, 46, v.declared_colours);
    for (std::uint32_t c : palette) {
        put_colour(b, c);
        b.push_back('\x5a');
    }
    b.resize(offset, '\x77');
    for (int y = v.h - 1; y >= 0; --y) {
        const std::size_t row_end = b.size() + stride;
        for (int x = 0; x < v.w; ++x) {
            const std::uint32_t c = colours.at(x, y);
            if (v.bits == 8) {
                b.push_back(static_cast<char>(std::find(palette.begin(), palette.end(), c) -
                                              palette.begin()));
                continue;
            }
            put_colour(b, c);
            if (v.bits == 32) b.push_back('\xa5');
        }
        b.resize(row_end, '\xee');
    }
    return b;
}

const std::uint32_t blue_16_green_32_red_48 = 0x302010;
const bmp_variant variants[] = {
    {"8-bit, 4 wide: no padding", 8, 4, 3, 0, {}},
    {"8-bit, 1 wide: 3 bytes of padding", 8, 1, 4, 0, {}},
    {"8-bit, 6 wide: 2 bytes of padding", 8, 6, 2, 0, {}},
    {"8-bit, 7 wide: 1 byte of padding", 8, 7, 3, 0, {}},
    {"8-bit, a 1-byte gap before the pixels", 8, 5, 2, 1, {}},
    {"8-bit, a 3000-byte gap before the pixels", 8, 5, 3, 3000, {}},
    {"8-bit, the mask colour", 8, 3, 2, 0, {mask_colour}},
    {"24-bit, 4 wide: no padding", 24, 4, 3, 0, {}},
    {"24-bit, 1 wide: 1 byte of padding", 24, 1, 3, 0, {}},
    {"24-bit, 2 wide: 2 bytes of padding", 24, 2, 3, 0, {}},
    {"24-bit, 3 wide: 3 bytes of padding", 24, 3, 2, 0, {}},
    {"24-bit, a 2-byte gap before the pixels", 24, 5, 2, 2, {}},
    {"24-bit, a 1500-byte gap before the pixels", 24, 3, 2, 1500, {}},
    {"24-bit, the mask colour and one near it", 24, 3, 2, 0, {mask_colour, 0xfd01fe}},
    {"32-bit, 3 wide", 32, 3, 2, 0, {blue_16_green_32_red_48}, library_decodes::three_byte_stores},
    {"32-bit, a 2000-byte gap before the pixels",
     32,
     2,
     2,
     2000,
     {},
     library_decodes::three_byte_stores},
    {"8-bit, (253, 1, 254) beside the mask colour",
     8,
     2,
     2,
     0,
     {0xfd01fe},
     library_decodes::six_bit_palette},
    {"8-bit, (130, 70, 10)", 8, 2, 2, 0, {0x82460a}, library_decodes::six_bit_palette},
    {"8-bit, a palette declaring its 12 colours", 8, 4, 3, 0, {}, library_decodes::right, 12},
};

// Whether load_bmp can serve as a second reference: never for colours its 6-bit palette alters,
// and for 32-bit pixels only on a little-endian machine.
bool library_is_right(library_decodes library) {
    return library == library_decodes::right || (library == library_decodes::three_byte_stores &&
                                                 std::endian::native == std::endian::little);
}

}  // namespace

// Each kind of picture the check accepts decodes to the file's own colours, as the library's
// load_bmp decodes it wherever the library is right.
TEST_F(bad_picture, every_accepted_variant_decodes_to_the_files_colours) {
    file = dir / "Data" / "variant.bmp";
    for (const bmp_variant& v : variants) {
        SCOPED_TRACE(v.what);
        const image expected = expected_pixels(v);
        write(bmp_file(v));
        // Stops the test here if the file is refused, as the comparisons below would then say
        // nothing about decoding.
        ASSERT_EQ(check_bmp_file("Data/variant.bmp"), "");
        const picture ours = load_picture("Data\\variant.bmp");
        EXPECT_EQ(bitmap_color_depth(ours.get()), 32);
        const image decoded = pixels(ours.get());
        EXPECT_EQ(decoded.w, v.w);
        EXPECT_EQ(decoded.h, v.h);
        EXPECT_EQ(decoded.px, expected.px);
        // Worked out from the file's own colours, so a near miss such as 0xfd01fe must not be
        // taken for transparency.
        const bool has_mask =
            std::find(expected.px.begin(), expected.px.end(), mask_colour) != expected.px.end();
        EXPECT_EQ(has_mask_colour(ours.get()), has_mask);
        if (library_is_right(v.library)) {
            const picture library(load_bmp("Data/variant.bmp", nullptr));
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(pixels(library.get()).px, expected.px);
        }
    }
}

// Whole pictures of each size, so that only the size can be wrong: a picture exactly at a limit
// is shown, one pixel beyond it is refused, naming its size.
TEST_F(bad_picture, every_size_limit_lets_its_edge_through_and_refuses_one_pixel_beyond) {
    const struct {
        const char* picture;
        bool shown;  // or refused
        int w, h;
    } cases[] = {
        {"denever1.bmp", true, picture_w, bat_h},
        {"denever1.bmp", false, picture_w + 1, bat_h},
        {"denever1.bmp", true, bat_w, picture_h},
        {"denever1.bmp", false, bat_w, picture_h + 1},
        {"hatter1.bmp", true, picture_w, picture_h},
        {"hatter1.bmp", false, picture_w - 1, picture_h},
        {"menuhatter.bmp", false, picture_w, picture_h - 1},
        {"hatter1.bmp", true, max_background_w, max_background_h},
        {"hatter1.bmp", false, max_background_w + 1, picture_h},
        {"menuhatter.bmp", false, picture_w, max_background_h + 1},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.w) + " x " + std::to_string(c.h);
        SCOPED_TRACE(std::string(c.picture) + " " + size);
        use(c.picture);
        const std::string made = plain_bmp(c.w, c.h, 0x204060);
        write(bytes(made.begin(), made.end()));
        const std::string why = check_bmp_file("Data/" + std::string(c.picture));
        if (c.shown) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(size), std::string::npos) << why;
        }
    }
}

TEST_F(bad_picture, the_start_check_names_the_first_bad_file) {
    for (const std::string& name : all_picture_names()) {
        const std::string path = picture_path(name.c_str());
        fs::copy_file(old_cwd / path, dir / path, fs::copy_options::overwrite_existing);
    }
    EXPECT_NO_THROW(check_all_pictures());
    fs::remove(dir / "Data" / "denever4.bmp");
    EXPECT_EQ(thrown<picture_error>(check_all_pictures),
              "cannot read " + (fs::path("Data") / "denever4.bmp").string() + ": file is missing");
}

namespace {

image picture_pixels(const std::string& name) {
    picture p = load_picture(name.c_str());
    return pixels(p.get());
}

bool has_mask_colour(const image& im) {
    return std::find(im.px.begin(), im.px.end(), mask_colour) != im.px.end();
}

// Loads the frames in playing order; their files are numbered from 1.
std::vector<image> frames(animation a) {
    std::vector<image> out;
    for (int f = 1; f <= a.frames; ++f)
        out.push_back(picture_pixels("Data\\" + std::string(a.name) + std::to_string(f) + ".bmp"));
    return out;
}

// Mean difference of two columns' colours, channel by channel.
double column_difference(const image& im, int a, int b) {
    double sum = 0;
    for (int y = 0; y < im.h; ++y) {
        for (int shift : {0, 8, 16}) {
            sum += std::abs(static_cast<int>((im.at(a, y) >> shift) & 255) -
                            static_cast<int>((im.at(b, y) >> shift) & 255));
        }
    }
    // Averages over three channels and all rows: two columns that differ by 30 in red alone are 10
    // apart.
    return sum / (3 * im.h);
}

// An animation: frames of one size, on a transparent background, each unlike the next.
void expect_animation(const std::vector<image>& cycle) {
    for (std::size_t f = 0; f < cycle.size(); ++f) {
        EXPECT_EQ(cycle[f].w, cycle[0].w);
        EXPECT_EQ(cycle[f].h, cycle[0].h);
        EXPECT_EQ(cycle[f].at(0, 0), mask_colour) << "frame " << f + 1;
        // The last frame is compared with the first, because the animation starts over there. A
        // cycle of a single frame would be compared with itself and fail.
        EXPECT_TRUE(cycle[f].px != cycle[(f + 1) % cycle.size()].px)
            << "frames " << f + 1 << " and " << (f + 1) % cycle.size() + 1 << " are the same";
    }
}

}  // namespace

TEST(painted_pictures, the_menu_fits_its_fixed_layout) {
    const image menu = picture_pixels("Data\\menuhatter.bmp");
    EXPECT_EQ(menu.w, picture_w);
    EXPECT_EQ(menu.h, picture_h);
    EXPECT_FALSE(has_mask_colour(menu));
    for (const char* name :
         {"Data\\start1.bmp", "Data\\start2.bmp", "Data\\exit1.bmp", "Data\\exit2.bmp"}) {
        const image button = picture_pixels(name);
        EXPECT_EQ(button.w, button_w) << name;
        EXPECT_EQ(button.h, button_h) << name;
        EXPECT_FALSE(has_mask_colour(button)) << name;
    }
    EXPECT_TRUE(picture_pixels("Data\\start1.bmp").px != picture_pixels("Data\\start2.bmp").px);
    EXPECT_TRUE(picture_pixels("Data\\exit1.bmp").px != picture_pixels("Data\\exit2.bmp").px);
}

TEST(painted_pictures, the_game_background_is_a_seamless_loop_without_mask_pixels) {
    const image sky = picture_pixels("Data\\hatter1.bmp");
    EXPECT_GE(sky.w, picture_w);
    EXPECT_GE(sky.h, picture_h);
    EXPECT_FALSE(has_mask_colour(sky));
    // The wrap may differ no more than neighbouring columns typically do: a seam stands out
    // against the 95th percentile, where the largest difference (a tree's edge) would hide it.
    std::vector<double> neighbours;
    for (int x = 1; x < sky.w; ++x) neighbours.push_back(column_difference(sky, x - 1, x));
    std::sort(neighbours.begin(), neighbours.end());
    const double typical = neighbours[neighbours.size() * 95 / 100];
    EXPECT_LE(column_difference(sky, sky.w - 1, 0), typical);
}

TEST(painted_pictures, sprites_suit_the_launch_point_and_the_hit_test) {
    const auto wizard = frames(wizard_frames), bats = frames(bat_frames),
               balls = frames(ball_frames);
    // These come first because they require one size for all frames of an animation; the limits
    // below then need to look at the first frame only.
    expect_animation(wizard);
    expect_animation(bats);
    expect_animation(balls);
    EXPECT_LE(wizard[0].w, max_wizard_w);
    EXPECT_LE(bats[0].h, max_bat_h);
    EXPECT_GE(bats[0].h, balls[0].h + 10);  // a ball hits only strictly inside a bat's height
}

namespace {

// FNV-1a of a file's bytes.
std::uint64_t file_hash(const fs::path& p) {
    std::uint64_t h = 14695981039346656037ull;
    // The cast keeps the hash the same on every platform: where char is signed, a byte of 0x80 or
    // more would be sign-extended and change the upper bits as well.
    for (char c : read_file(p)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// REPLAY_DIR is a string literal set by the build, which the compiler joins with the file's name.
const fs::path painted_hashes = REPLAY_DIR "/painted_pictures.fnv";

}  // namespace

// The painter is free to get faster, not to paint differently: any change of a picture is made
// on purpose and re-recorded with scripts/record-replay.sh.
TEST(painted_pictures, are_byte_identical_to_the_recorded_ones) {
    std::ostringstream now;
    for (const std::string& name : all_picture_names()) {
        const fs::path path = picture_path(name.c_str());
        // Only the file name is recorded, so the text does not depend on the folder. One line a
        // picture in the table's order means that a reordered table also counts as a change.
        now << path.filename().string() << ' ' << std::hex << file_hash(path) << std::dec << '\n';
    }
    // With the variable set to anything, even an empty value, the test rewrites the record and
    // passes without comparing.
    if (std::getenv("MAGICBATS_RECORD_REPLAY")) {
        std::ofstream(painted_hashes) << now.str();
        return;
    }
    std::ifstream recorded_file(painted_hashes);
    // A record that cannot be opened reads as empty text, so the comparison fails instead of
    // passing unnoticed.
    const std::string recorded((std::istreambuf_iterator<char>(recorded_file)), {});
    EXPECT_EQ(now.str(), recorded);
}
