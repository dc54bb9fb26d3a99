#pragma once

// A small deflate of our own for the icons' PNG files: the same bytes on every machine, and no
// compression library for the painter to depend on.

#include <vector>

// A zlib stream (RFC 1950) holding one deflate block with the fixed Huffman codes, its matches
// found along hash chains over a 32 KB window.
std::vector<unsigned char> zlib_compress(const std::vector<unsigned char>& raw);
