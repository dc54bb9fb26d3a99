#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<char>;

bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), {});
}

void put_u32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

// A scratch Data folder holding one picture, made from a real one and then spoiled.
class bad_picture : public ::testing::Test {
  public:
    fs::path dir = fs::temp_directory_path() / ("magicbats-pictures-" + std::to_string(getpid()));
    fs::path file = dir / "Data" / "magicball3.bmp";
    fs::path old_cwd = fs::current_path();
    bytes good = read_file(old_cwd / "Data" / "magicball3.bmp");

    void SetUp() override {
        fs::create_directories(dir / "Data");
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    void write(const bytes& b) {
        std::ofstream f(file, std::ios::binary);
        f.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
};

struct spoil {
    const char* name;
    std::function<void(bad_picture&, bytes&)> make;  // writes the spoiled file
    const char* reason;
};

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
     "does not match the file's length"},
    {"absurd width",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 18, 1u << 30);
         t.write(b);
     },
     "absurd dimensions"},
    {"negative height",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 22, static_cast<std::uint32_t>(-24));
         t.write(b);
     },
     "absurd dimensions"},
    {"zero width",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 18, 0);
         t.write(b);
     },
     "absurd dimensions"},
    {"pixel offset beyond a palette",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 10, 54 + 4 * 300);
         t.write(b);
     },
     "pixel data offset out of range"},
    {"compressed",
     [](bad_picture& t, bytes& b) {
         put_u32(b, 30, 1);
         t.write(b);
     },
     "unsupported compression"},
};

}  // namespace

TEST(picture_path, backslash_becomes_slash_and_the_digit_keeps_its_place) {
    EXPECT_EQ(picture_path("Data\\ember1.bmp"), "Data/ember1.bmp");
    EXPECT_EQ(picture_path("Data\\magicball7.bmp")[14], '7');
}

TEST(pictures, every_painted_picture_passes_the_check_and_loads) {
    EXPECT_NO_THROW(check_all_pictures());
    EXPECT_EQ(all_picture_names().size(), 31u);
    for (const std::string& name : all_picture_names()) {
        EXPECT_NE(load_picture(name.c_str()), nullptr) << name;
    }
}

TEST_F(bad_picture, each_fault_is_named_and_never_reaches_the_loader_as_a_crash) {
    for (const spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        fs::remove_all(file);
        bytes copy = good;
        s.make(*this, copy);
        EXPECT_NE(check_bmp_file("Data/magicball3.bmp").find(s.reason), std::string::npos)
            << check_bmp_file("Data/magicball3.bmp");
        try {
            load_picture("Data\\magicball3.bmp");
            ADD_FAILURE() << "loaded a spoiled picture";
        } catch (const picture_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot read Data/magicball3.bmp: " + check_bmp_file("Data/magicball3.bmp"));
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
    try {
        check_all_pictures();
        ADD_FAILURE() << "a missing frame went unnoticed";
    } catch (const picture_error& e) {
        EXPECT_STREQ(e.what(), "cannot read Data/denever4.bmp: file is missing");
    }
}
