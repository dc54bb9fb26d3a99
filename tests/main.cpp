#include <gtest/gtest.h>

#include "display/display.h"
#include "layout.h"

namespace {

// Every test process opens the real game window on the virtual display once.
class graphics_environment : public ::testing::Environment {
  public:
    void SetUp() override { start_graphics(picture_w, picture_h); }
    void TearDown() override { stop_graphics(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new graphics_environment);
    return RUN_ALL_TESTS();
}
// Windows starts a program of the library at its WinMain, which this defines.
END_OF_MAIN()
