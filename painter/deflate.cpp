/*
 * Compresses a buffer into a zlib stream in one pass. At each position the match finder looks for
 * an earlier copy of the coming bytes; a copy of three or more is written as a length and a
 * distance, and otherwise one byte goes out as it is. The bit writer packs both into the output.
 * The bytes just passed are then entered in the finder, so that later positions can refer back to
 * them.
 */
#include "deflate.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using bytes = std::vector<unsigned char>;

constexpr int window = 32768, min_match = 3, max_match = 258, max_chain = 128;
constexpr int hash_bits = 15;

// The bases and extra bits of the length codes 257-285 and the distance codes 0-29 (RFC 1951).
constexpr int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distance_base[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate's bits go least significant first; its Huffman codes most significant first.
class bit_writer {
  public:
    explicit bit_writer(bytes& out) : out_(out) {}
    // The value must fit in count bits, or its excess would corrupt the bits that follow. At most
    // 7 bits are pending between calls and the longest field here has 13, so 32 bits are enough.
    void put(std::uint32_t value, int count) {
        pending_ |= value << filled_;
        for (filled_ += count; filled_ >= 8; filled_ -= 8, pending_ >>= 8)
            out_.push_back(pending_ & 255);
    }
    void put_code(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
        put(reversed, length);
    }
    // Fills the last byte with zero bits. It has to run before anything is appended to the output
    // directly, as the checksum is.
    void flush() {
        if (filled_ > 0) out_.push_back(pending_ & 255);
        pending_ = 0, filled_ = 0;
    }

  private:
    bytes& out_;
    std::uint32_t pending_ = 0;
    int filled_ = 0;
};

// A literal/length symbol in the fixed code.
void put_symbol(bit_writer& bits, int symbol) {
    if (symbol < 144)
        bits.put_code(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.put_code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        bits.put_code(symbol - 256, 7);
    else
        bits.put_code(0xc0 + symbol - 280, 8);
}

template <std::size_t n>
int code_of(const int (&base)[n], int value) {
    int code = 0;
    while (code + 1 < static_cast<int>(n) && base[code + 1] <= value) ++code;
    return code;
}

// Length 20 falls under base 19, so symbol 269 goes out with 1 in two extra bits; distance 100
// falls under base 97, so code 13 goes out with 3 in five.
void put_match(bit_writer& bits, int length, int distance) {
    const int l = code_of(length_base, length), d = code_of(distance_base, distance);
    put_symbol(bits, 257 + l);
    bits.put(length - length_base[l], length_extra[l]);
    bits.put_code(d, 5);
    bits.put(distance - distance_base[d], distance_extra[d]);
}

// The positions seen so far, chained by the hash of their next three bytes.
struct match_finder {
    const bytes& in;
    std::vector<int> head = std::vector<int>(1 << hash_bits, -1),
                     previous = std::vector<int>(window, -1);

    int hash(int at) const {
        return ((in[at] << 10) ^ (in[at + 1] << 5) ^ in[at + 2]) & ((1 << hash_bits) - 1);
    }
    void insert(int at) {
        if (at + min_match > static_cast<int>(in.size())) return;
        // The old head must be saved before it is replaced, or the chain would be lost. The slot
        // is reused 32768 positions later.
        previous[at % window] = head[hash(at)];
        head[hash(at)] = at;
    }
    // The longest earlier match at `at` (the nearest of equal ones), or a length below 3.
    std::pair<int, int> longest(int at) const {
        const int limit = std::min<int>(max_match, static_cast<int>(in.size()) - at);
        if (limit < min_match) return {0, 0};
        int best = 0, distance = 0, chain = max_chain;
        // Staying within the window also keeps the walk off reused slots. Hash collisions do no
        // harm, because the bytes themselves are compared. A match may run past `at` into its own
        // copy: in "aaaaaa" the second byte starts a match of length 5 at distance 1.
        for (int c = head[hash(at)]; c >= 0 && at - c < window && chain-- > 0;) {
            int n = 0;
            while (n < limit && in[c + n] == in[at + n]) ++n;
            if (n > best) best = n, distance = at - c;
            c = previous[c % window];
        }
        return {best, distance};
    }
};

std::uint32_t adler32(const bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) a = (a + c) % 65521, b = (b + a) % 65521;
    return b << 16 | a;
}

}  // namespace

bytes zlib_compress(const bytes& raw) {
    bytes out = {0x78, 0x01};  // deflate with a 32 KB window, no dictionary
    bit_writer bits(out);
    bits.put(1, 1);  // the last block
    bits.put(1, 2);  // fixed Huffman codes
    match_finder finder{raw};
    for (int at = 0; at < static_cast<int>(raw.size());) {
        const auto [length, distance] = finder.longest(at);
        const int step = length >= min_match ? length : 1;
        if (step > 1)
            put_match(bits, length, distance);
        else
            put_symbol(bits, raw[at]);
        // Inserted only after the search, which would otherwise find the position itself at
        // distance 0. Bytes inside a match are entered too, so later matches can start there.
        for (int k = 0; k < step; ++k) finder.insert(at + k);
        at += step;
    }
    put_symbol(bits, 256);  // end of block
    bits.flush();
    const std::uint32_t check = adler32(raw);
    for (int shift : {24, 16, 8, 0}) out.push_back((check >> shift) & 255);
    return out;
}
