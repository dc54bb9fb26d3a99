#pragma once

#include <string>

// What the tests reach inside the game, kept out of the game's own headers.

// Why the BMP file at path is not a picture the game shows; empty when it is: the check that
// load_picture makes of the bytes it read.
std::string check_bmp_file(const std::string& path);

// Called in load_picture after the file is read and before its bytes are checked and decoded.
void set_after_read(void (*hook)(const std::string& path));

// Lets a new menu run after a quit request was handled (the tests run many menus in one
// process).
void clear_quit_request();
