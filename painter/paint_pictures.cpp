// Paints every picture the game reads and writes them as BMP files into the first folder given
// on the command line (the build's Data/), and the game's icons into the second: PNG for the
// launcher, and the window's icon as C++ source. The files are build output: change this
// program, not them.
//
// Sprites are drawn on the mask colour (255, 0, 255) with hard, outlined silhouettes; the
// backgrounds are opaque and never contain the mask colour.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "canvas.h"
#include "icon_files.h"
#include "layout.h"
#include "lettering.h"
#include "picture_table.h"

namespace {

// Repeatable pseudo-random numbers in [0, 1).
num hash01(int i, int salt) {
    // The multiplications wrap modulo 2^32, which unsigned arithmetic defines, so an index and
    // salt give the same number on every machine. Different salts give one index unrelated values,
    // which is how a star gets its x, height, brightness and tint.
    unsigned v = static_cast<unsigned>(i) * 2654435761u ^ static_cast<unsigned>(salt) * 40503u;
    v ^= v >> 13;
    v *= 1274126177u;
    v ^= v >> 16;
    return num::from_raw((v & 0xffffff) >> 8);  // the top 16 of 24 bits
}

// Periodic over the screen width, so the scrolling background wraps without a seam.
num wave(num x, int k, num phase) { return sin(tau * k * x / picture_w + phase); }

// Heights count downwards, so a smaller result is a higher hill. The three amplitudes add up to
// 41, which keeps this line between 397 and 479. The whole-number wave counts make it meet itself
// at the screen's edges.
num far_hill_top(num x) {
    return 438 + 22 * wave(x, 1, 0.6) + 13 * wave(x, 3, 1.9) + 6 * wave(x, 7, 0.2);
}
// Stays between 483 and 547, so the near hills never rise above the far ones. paint_trees plants
// on the same function, so changing it moves the trees with the ground.
num near_hill_top(num x) {
    return 515 + 18 * wave(x, 2, 2.4) + 10 * wave(x, 5, 0.4) + 4 * wave(x, 11, 1.1);
}

// Fills everything below top(x) with a vertical gradient.
void paint_land(canvas& c, num (*top)(num), rgb upper, rgb lower) {
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const num t = top(num(x) + 0.5);
            // The share of this pixel that lies below the hill line, which smooths the edge. With
            // the line at 438.3, row 437 gives -0.3 and is skipped, row 438 gives 0.7 and is
            // blended, and row 439 is clamped to 1. The gradient reaches its lower colour 90
            // pixels down.
            const num a = clamp01(num(y) + 0.5 - t + 0.5);
            if (a > 0) c.at(x, y) = mix(c.at(x, y), mix(upper, lower, clamp01((y - t) / 90)), a);
        }
    }
}

void paint_sky(canvas& c) {
    const rgb top = hex(0x060822), middle = hex(0x1a1a4e), low = hex(0x4e2c66),
              horizon = hex(0x8a4a72);
    for (int y = 0; y < c.h; ++y) {
        const num t = num(y) / 600;
        // Each divisor is the width of its band (0.5, 0.28, 0.22), so each mix runs from 0 to 1
        // and neighbouring bands meet in the same colour. A changed band limit needs its divisor
        // changed too.
        const rgb row = t < 0.5    ? mix(top, middle, t / 0.5)
                        : t < 0.78 ? mix(middle, low, (t - 0.5) / 0.28)
                                   : mix(low, horizon, (t - 0.78) / 0.22);
        for (int x = 0; x < c.w; ++x) c.at(x, y) = row;
    }
    // The sky makes the canvas opaque. paint_land and paint_mist blend colours only and leave
    // coverage alone, so they rely on this having run first.
    std::fill(c.cover.begin(), c.cover.end(), num(1));
}

void paint_stars(canvas& c, num moon_x, num moon_y, num moon_r) {
    for (int i = 0; i < 230; ++i) {
        // The power crowds stars towards the top of the sky: a random 0.5 becomes about 0.38,
        // which is row 163 instead of 215.
        const num x = hash01(i, 1) * picture_w, y = pow(hash01(i, 2), 1.4) * 430;
        // Keeps stars off the moon's disc and out of the brightest part of its halo.
        if (hypot(x - moon_x, y - moon_y) < moon_r * 1.8) continue;
        const num bright = 0.35 + 0.65 * hash01(i, 3);
        const rgb tint = mix(hex(0xbfd4ff), hex(0xfff1c4), hash01(i, 4));
        // Each star is drawn three times, one screen width apart, so a glow cut off at one edge
        // continues at the other when the background scrolls round.
        for (num copy : {x - picture_w, x, x + picture_w}) {
            c.glow(copy, y, 1.6 + 1.6 * bright, tint, 1.4 * bright);
            if (bright > 0.9) {  // the brightest stars twinkle with rays
                c.paint(capsule(copy - 5, y, copy + 5, y, 0.35), tint, 0.6);
                c.paint(capsule(copy, y - 5, copy, y + 5, 0.35), tint, 0.6);
            }
        }
    }
}

// Both halos go down before the disc, which then covers their centres. Sizes are multiples of r,
// so the same moon serves the game, the menu and the icon.
void paint_moon(canvas& c, num x, num y, num r) {
    c.glow(x, y, r * 3.2, hex(0x5a4a8a), 0.55);
    c.glow(x, y, r * 1.6, hex(0xfff2c8), 0.25);
    c.paint(circle(x, y, r), [=](num px, num py) {
        // Light falls from the upper left: the factor is 0.75 at the centre, about 1 at the upper
        // left rim and about 0.5 at the lower right.
        const num light = clamp01(0.75 + 0.35 * ((x - px) + (y - py)) / (2 * r));
        return mix(hex(0xd8c99a), hex(0xfffae6), light);
    });
    // Each crater is an x offset, a y offset and a radius, all as fractions of the moon's radius.
    const num craters[][3] = {{-0.35, -0.2, 0.22},
                              {0.3, 0.25, 0.16},
                              {0.05, 0.45, 0.1},
                              {0.4, -0.35, 0.09},
                              {-0.2, 0.3, 0.12}};
    for (const auto& k : craters) {
        c.paint(circle(x + k[0] * r, y + k[1] * r, k[2] * r), hex(0xcdbd8e), 0.7);
        // The paler floor is smaller and shifted one pixel down and right, so more of the dark rim
        // shows at the upper left and the crater looks hollow under that light.
        c.paint(circle(x + k[0] * r + 1, y + k[1] * r + 1, k[2] * r * 0.7), hex(0xe9dcb0), 0.5);
    }
}

void paint_mist(canvas& c, num centre, num spread, num strength) {
    for (int y = 0; y < c.h; ++y) {
        // A bell curve over the rows: full strength at centre, about 0.37 of it one spread away.
        // Far rows are harmless, as exp returns 0 when its result is too small to represent.
        const num d = (y - centre) / spread, k = exp(-(d * d)) * strength;
        for (int x = 0; x < c.w; ++x) {
            // Three whole waves across keep the mist seamless, and the phase that grows with y
            // slants its bands. The factor stays between 0.5 and 1.
            const num drift = 0.75 + 0.25 * wave(x, 3, num(y) * 0.02);
            c.at(x, y) = mix(c.at(x, y), hex(0x9a86c8), k * drift);
        }
    }
}

// left and base are in pixels, while the castle's own measures are in units multiplied by scale.
// The main wall is 150 units wide, and night_scene uses half of that to find the ground under its
// middle.
void paint_castle(canvas& c, num left, num base, num scale) {
    const rgb stone = hex(0x161232), window = hex(0xffcf70);
    auto tower = [&](num x, num width, num height) {
        const num top = base - height * scale, w = width * scale;
        // The walls run 30 pixels below base, so no gap opens where the hill falls away beside the
        // castle.
        c.paint(polygon({{x, base + 30}, {x, top}, {x + w, top}, {x + w, base + 30}}), stone);
        for (int k = 0; k < 3; ++k) {  // battlements
            // Three merlons of w / 5 start 2w / 5 apart, so the last one covers 0.8w to w and ends
            // flush with the tower's edge.
            const num bx = x + k * w / 2.5;
            c.paint(polygon({{bx, top},
                             {bx, top - 5 * scale},
                             {bx + w / 5, top - 5 * scale},
                             {bx + w / 5, top}}),
                    stone);
        }
        c.paint(polygon({{x - 3 * scale, top - 4 * scale},
                         {x + w / 2, top - 30 * scale},
                         {x + w + 3 * scale, top - 4 * scale}}),
                stone);
        // Windows go down in steps of 22 units and stop 8 above the base. At scale 1 a tower of
        // height 62 gets them 52 and 30 above the base; the next would be at exactly 8 and is left
        // out.
        for (num wy = top + 10 * scale; wy < base - 8 * scale; wy += 22 * scale) {
            const num wx = x + w / 2;
            c.glow(wx, wy + 3 * scale, 9 * scale, hex(0xff9a3a), 0.35);
            c.paint(rounded_box(wx - 2 * scale, wy, wx + 2 * scale, wy + 7 * scale, 1.5 * scale),
                    window);
        }
    };
    // The wall comes before the towers, because it would otherwise cover their lower windows.
    c.paint(polygon({{left, base + 30},
                     {left, base - 40 * scale},
                     {left + 150 * scale, base - 40 * scale},
                     {left + 150 * scale, base + 30}}),
            stone);
    tower(left - 10 * scale, 26, 80);
    tower(left + 40 * scale, 22, 62);
    tower(left + 62 * scale, 30, 120);
    tower(left + 130 * scale, 26, 74);
    // The gate overlaps the foot of the tallest tower, so it has to be painted after it.
    c.paint(
        rounded_box(left + 86 * scale, base - 22 * scale, left + 100 * scale, base + 2, 6 * scale),
        hex(0x0a0818));
}

// Uses the random streams salt and salt + 1, so a second group of trees needs a salt at least two
// away.
void paint_trees(canvas& c, int count, int salt) {
    const rgb pine = hex(0x0b0a1d);
    for (int i = 0; i < count; ++i) {
        const num x = hash01(i, salt) * picture_w, height = 26 + 36 * hash01(i, salt + 1);
        // The foot sits 6 pixels below the crest, so no tree floats on a slope. The copies one
        // screen width away can share this base because the hill line repeats there.
        const num base = near_hill_top(x) + 6;
        for (num copy : {x - picture_w, x, x + picture_w}) {
            for (int tier = 0; tier < 3; ++tier) {
                // Tiers go from bottom to top with half widths of 0.32, 0.25 and 0.18 of the
                // height. Each is 0.65 of the height tall and they start 0.3 apart, so they
                // overlap and no sky shows between them.
                const num ty = base - height * (0.25 + 0.3 * num(tier)),
                          half = height * (0.32 - 0.07 * num(tier));
                c.paint(polygon({{copy - half, ty + height * 0.3},
                                 {copy, ty - height * 0.35},
                                 {copy + half, ty + height * 0.3}}),
                        pine);
            }
        }
    }
}

// Paints from back to front, and each layer hides what it covers, so the order is the depth. The
// first mist lies behind the far hills, the second in front of the castle but behind the near
// hills.
canvas night_scene(num moon_x, num moon_y, num moon_r, num castle_x, num castle_scale) {
    canvas c(picture_w, picture_h);
    paint_sky(c);
    paint_stars(c, moon_x, moon_y, moon_r);
    paint_moon(c, moon_x, moon_y, moon_r);
    paint_mist(c, 425, 40, 0.12);
    paint_land(c, far_hill_top, hex(0x2c2558), hex(0x1c1840));
    // The castle stands on the far hill's height at its own middle, sunk by 4 pixels.
    paint_castle(c, castle_x, far_hill_top(castle_x + 75 * castle_scale) + 4, castle_scale);
    paint_mist(c, 500, 26, 0.14);
    paint_land(c, near_hill_top, hex(0x15112c), hex(0x07060f));
    paint_trees(c, 26, 50);
    return c;
}

// A four-pointed star: two crossed diamonds, size long and thickness wide.
void paint_sparkle(canvas& c, num x, num y, num size, num thickness, rgb colour) {
    // Both measures are taken from the centre: a size of 3 gives a star 6 pixels across.
    c.paint(polygon({{x - size, y}, {x, y - thickness}, {x + size, y}, {x, y + thickness}}),
            colour);
    c.paint(polygon({{x, y - size}, {x + thickness, y}, {x, y + size}, {x - thickness, y}}),
            colour);
}

// --- sprites -------------------------------------------------------------------------------

// Each animation loops once over the table's frames, so a frame count changed there changes
// the period painted here. The game names them the same.
constexpr animation wizard_frames = find_animation("ember");
constexpr animation bat_frames = find_animation("denever");
constexpr animation ball_frames = find_animation("magicball");

// k counts from 0, while the picture files count from 1; paintings() converts. Parts painted later
// cover earlier ones: wings, body, head, then face and feet.
canvas bat_frame(int k) {
    canvas c(bat_w, bat_h);
    // 1 = wings high, -1 = wings low; the tips lag the elbows, so the upstroke differs from
    // the downstroke and no two frames repeat.
    const num beat = cos(tau * k / bat_frames.frames),
              tip_beat = cos(tau * k / bat_frames.frames - 0.9);
    const num cx = 32;
    // Every wing point is an offset from cx times side, so one set of numbers draws both wings as
    // mirror images.
    for (num side : {-1, 1}) {
        const num sx = cx + side * 5, sy = 17;
        const num ex = cx + side * 17, ey = 13 - 9 * beat;
        // The tip moves between rows 6 and 38, and is pulled in by up to about 1.7 pixels when it
        // lags the elbow most, so the wing seems to fold in mid-stroke.
        const num tx = cx + side * (29.5 - 2 * abs(tip_beat - beat)), ty = 22 - 16 * tip_beat;
        const num f1x = cx + side * 24, f1y = 27 - 9 * (beat + tip_beat) / 2, f2x = cx + side * 14,
                  f2y = 29 - 5 * beat;
        // Runs from shoulder to elbow to tip, then back along the trailing edge. The midpoints
        // lifted by 3 pixels give the skin its scallops between the fingers.
        c.paint(polygon({{sx, sy},
                         {ex, ey},
                         {tx, ty},
                         {(tx + f1x) / 2, (ty + f1y) / 2 - 3},
                         {f1x, f1y},
                         {(f1x + f2x) / 2, (f1y + f2y) / 2 - 3},
                         {f2x, f2y},
                         {cx + side * 4, 29}}),
                [&](num, num py) {
                    return mix(hex(0x6a4f8e), hex(0x2e2145), clamp01((py - ey) / 18));
                });
        const rgb bone = hex(0x22182f);
        c.paint(capsule(ex, ey, f1x, f1y, 0.5), bone);
        c.paint(capsule(ex, ey, f2x, f2y, 0.5), bone);
        c.paint(capsule(sx, sy, ex, ey, 1.3), hex(0x7c63a0));
        c.paint(capsule(ex, ey, tx, ty, 1.0), hex(0x7c63a0));
        c.paint(polygon({{cx + side * 2, 10}, {cx + side * 6.5, 1}, {cx + side * 6, 11}}),
                hex(0x55406f));
        c.paint(polygon({{cx + side * 3, 9}, {cx + side * 5.8, 4}, {cx + side * 5.2, 10}}),
                hex(0xb07a9a));
    }
    c.paint(ellipse(cx, 23, 7, 10), [&](num px, num py) {
        return mix(hex(0x8a72ac), hex(0x3a2a52),
                   clamp01((px - cx + 6) / 14 * 0.5 + (py - 14) / 24));
    });
    c.paint(ellipse(cx, 25, 3.5, 6), hex(0x9a84b8), 0.6);
    c.paint(circle(cx, 12, 6.2), [&](num px, num py) {
        return mix(hex(0x9880ba), hex(0x4a3866), clamp01((px - cx + py - 8) / 12));
    });
    // A second pass over the sides, since eyes and fangs must lie on top of the head.
    for (num side : {-1, 1}) {
        c.paint(circle(cx + side * 2.6, 11.5, 1.7), hex(0xff4a2a));
        // The glint's offset is not multiplied by side: both eyes catch the light from the same
        // direction.
        c.paint(circle(cx + side * 2.6 - 0.6, 11, 0.6), hex(0xfff0b0));
        c.paint(polygon({{cx + side * 0.8, 15.5}, {cx + side * 2.2, 15.5}, {cx + side * 1.5, 18}}),
                hex(0xffffff));
        c.paint(capsule(cx + side * 2, 32, cx + side * 2.5, 35, 0.8), hex(0x3a2a52));
    }
    // Has to come last, as the outline follows the finished silhouette and anything painted later
    // would lack it.
    finish_sprite(c, hex(0x0c0614));
    return c;
}

canvas ball_frame(int k) {
    canvas c(ball_side, ball_side);
    const num phase = tau * k / ball_frames.frames;
    // The radius pulses between 5.6 and 7.6 once per loop.
    const num r = 6.6 + 1.0 * sin(phase);
    c.paint(circle(12, 12, r), [&](num px, num py) {
        // Measured from a point up and left of the ball's centre, which puts the bright core off
        // centre and makes the ball look round.
        const num d = hypot(px - 11, py - 11) / r;
        return d < 0.35 ? mix(hex(0xffffff), hex(0xc8f6ff), d / 0.35)
                        : mix(hex(0x8fe6ff), hex(0x2f6cf0), (d - 0.35) / 0.65);
    });
    c.paint(circle(12, 12, r * 0.62), hex(0xd8fbff), 0.35);
    for (int s = 0; s < 3; ++s) {  // sparkles orbiting the ball
        // The sparkles sit a third of a turn apart and circle once per loop. Their distance wavers
        // at twice the phase; only whole multiples of phase let the last frame lead back into the
        // first.
        const num a = phase + tau * s / 3, d = r + 1.8 + 0.6 * sin(phase * 2 + s);
        // Both arms are written as num because its constructor from double takes only compile-time
        // constants, and a double picked at run time would not compile.
        const num sx = 12 + d * cos(a), sy = 12 + d * sin(a), size = s == 0 ? num(2.6) : num(2);
        const rgb spark = s == 0 ? hex(0xffffff) : hex(0xbff4ff);
        paint_sparkle(c, sx, sy, size, 1.1, spark);
    }
    finish_sprite(c, hex(0x0a1644));
    return c;
}

canvas wizard_frame(int k) {
    canvas c(wizard_w, wizard_h);
    // The cape and hat tip follow flutter, which runs 1.2 radians ahead of the robe's sway, so the
    // cloth does not move as one piece.
    const num phase = tau * k / wizard_frames.frames, sway = sin(phase), flutter = sin(phase + 1.2);
    const rgb robe_light = hex(0x6150c8), robe_dark = hex(0x241a62), gold = hex(0xe8b64a);
    auto robe = [&](num px, num py) {
        return mix(robe_light, robe_dark, clamp01((px - 22) / 46 * 0.8 + (py - 50) / 140));
    };
    // cape behind the figure, flapping in the night wind
    c.paint(
        polygon({{40, 46}, {26, 58}, {9 + 4 * flutter, 112}, {14 + 3 * flutter, 118}, {36, 116}}),
        [&](num, num py) { return mix(hex(0x8a1e4a), hex(0x4a0f2c), clamp01((py - 50) / 70)); });
    // robe with a swaying hem
    c.paint(polygon({{38, 48},
                     {56, 48},
                     {64, 80},
                     {72 + 3 * sway, 112},
                     {60 + 2 * sway, 117},
                     {44 + 2 * sway, 115},
                     {30 + 2 * sway, 117},
                     {20 + 3 * sway, 114},
                     {30, 78}}),
            robe);
    // The trim repeats the hem's own factors, 3 at the sides and 2 in the middle, so it stays on
    // the robe as it swings. Change them together.
    c.paint(capsule(21 + 3 * sway, 113, 45 + 2 * sway, 115, 1.6), gold);
    c.paint(capsule(45 + 2 * sway, 115, 71 + 3 * sway, 111, 1.6), gold);
    c.paint(capsule(31, 78, 63, 78, 2.2), gold);
    c.paint(rounded_box(44, 75, 50, 81, 1), hex(0xfff0a0));
    for (const auto& s : {point{40, 92}, {56, 100}, {34, 104}, {58, 64}}) {
        paint_sparkle(c, s.x, s.y, 3, 0.8, gold);
    }
    c.paint(ellipse(34, 118, 6, 2.2), hex(0x2a1a14));
    c.paint(ellipse(58, 118, 6, 2.2), hex(0x2a1a14));
    // staff held forward; its crystal is where the balls are cast from
    c.paint(capsule(66, 114, 84, 30, 2.2), [&](num px, num) {
        return mix(hex(0xa8743c), hex(0x5a3416), clamp01((px - 64) / 22));
    });
    // Sleeve and hand come after the staff, so the hand closes over it.
    c.paint(capsule(58, 56, 75, 44, 4.2), robe);
    c.paint(circle(77, 43, 4), hex(0xf2c9a0));
    // The halo pulses twice per loop, between 5.3 and 7.7 pixels.
    const num glow_r = 6.5 + 1.2 * sin(phase * 2);
    c.paint(circle(85, 25, glow_r), hex(0x5fd8ff), 0.55);
    c.paint(polygon({{85, 16}, {90, 25}, {85, 34}, {80, 25}}), [&](num px, num py) {
        return mix(hex(0xffffff), hex(0x39b4ff), clamp01(hypot(px - 84, py - 22) / 9));
    });
    // head, beard and hat
    c.paint(circle(48, 41, 8.5), hex(0xf2c9a0));
    c.paint(ellipse(56, 42, 2.6, 2), hex(0xe6ae86));
    c.paint(circle(52, 39, 1.2), hex(0x1a1030));
    // Only the lower points carry sway: the beard's end swings while its top stays fixed to the
    // face.
    c.paint(polygon({{39, 42},
                     {45, 47},
                     {57, 45},
                     {56 + 1.5 * sway, 62},
                     {49 + 2 * sway, 74},
                     {43 + 1.5 * sway, 64},
                     {38, 50}}),
            [&](num px, num py) {
                return mix(hex(0xffffff), hex(0xa9a9c8), clamp01((px - 40) / 30 + (py - 45) / 60));
            });
    c.paint(ellipse(48, 33, 17, 4), robe);
    c.paint(polygon({{35, 33}, {60, 33}, {45, 14}, {30 - 2 * flutter, 1}, {40, 16}}), robe);
    c.paint(capsule(36, 30, 59, 30, 1.6), gold);
    c.paint(circle(43, 21, 2.2), hex(0xffe27a));
    finish_sprite(c, hex(0x0a0618));
    return c;
}

// Pastes the solid pixels of a sprite onto a picture.
void stamp(canvas& target, const canvas& sprite, int x, int y) {
    for (int sy = 0; sy < sprite.h; ++sy) {
        for (int sx = 0; sx < sprite.w; ++sx) {
            const int tx = x + sx, ty = y + sy;
            // Pixels at least half covered are copied whole, without blending, and those beyond
            // the target's edges are dropped, so x and y may be negative. The target's coverage
            // stays as it was.
            if (sprite.cover[sy * sprite.w + sx] >= 0.5 && tx >= 0 && ty >= 0 && tx < target.w &&
                ty < target.h) {
                target.at(tx, ty) = sprite.colour[sy * sprite.w + sx];
            }
        }
    }
}

// Gold lettering with a dark outline and a soft glow.
void paint_title(canvas& c, const std::string& text, num centre_x, num top, num unit, num stroke) {
    const num left = centre_x - text_width(text, unit) / 2;
    const auto strokes = letter_strokes(text, left, top, unit);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const num d = stroke_distance(strokes, num(x) + 0.5, num(y) + 0.5);
            // At 14 pixels beyond the stroke the glow has faded to nothing, so farther pixels need
            // no work.
            if (d > stroke + 14) continue;
            rgb& p = c.at(x, y);
            // Glow, outline and fill go on in that order, each over the last. With a stroke of 4.2
            // the fill ends near 4.7 pixels from the centre line, the outline near 7.7 and the
            // glow at 18.2.
            p = mix(p, hex(0xc86aff), 0.35 * clamp01(1 - (d - stroke) / 14));
            p = mix(p, hex(0x1a0a26), clamp01(stroke + 3.5 - d));
            // Letters are 6 units high, so t runs from 0 at their top to 1 at their foot. The
            // clamp covers the stroke's thickness beyond both ends.
            const num t = clamp01((y - top) / (6 * unit));
            const rgb fill = t < 0.5 ? mix(hex(0xfff6c0), hex(0xffd24a), t * 2)
                                     : mix(hex(0xffb02a), hex(0xd8661a), t * 2 - 1);
            p = mix(p, fill, clamp01(stroke + 0.5 - d));
        }
    }
}

void paint_label(canvas& c, const std::string& text, num unit, num stroke, rgb colour, rgb halo) {
    // Centres the text both ways, counting 6 units for the letters' height.
    const num left = (c.w - text_width(text, unit)) / 2, top = (c.h - 6 * unit) / 2;
    const auto strokes = letter_strokes(text, left, top, unit);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const num d = stroke_distance(strokes, num(x) + 0.5, num(y) + 0.5);
            rgb& p = c.at(x, y);
            p = mix(p, halo, 0.6 * clamp01(1 - (d - stroke) / 5));
            p = mix(p, colour, clamp01(stroke + 0.5 - d));
        }
    }
}

canvas button(const canvas& menu, int y, const std::string& label, bool lit) {
    canvas c(button_w, button_h);
    // Starts from the piece of menu behind the button, so the corners outside the rounded plate
    // blend into the background. menu must be the finished picture and y the button's place on it.
    c.blit_from(menu, button_x, y);
    const shape plate = rounded_box(0.5, 0.5, button_w - 0.5, button_h - 0.5, 9);
    const rgb top = lit ? hex(0x9a52e8) : hex(0x33256e),
              bottom = lit ? hex(0x4a1e9a) : hex(0x160f3c);
    c.paint(plate, [&](num, num py) { return mix(top, bottom, py / button_h); });
    if (lit) c.glow(button_w / 2, button_h / 2, 90, hex(0xffb8f0), 0.35);
    c.paint(rounded_box(4, 3, button_w - 4, 13, 6), hex(0xffffff), lit ? num(0.16) : num(0.07));
    c.paint([&](num x, num y) { return abs(plate(x, y) + 1.2) - (lit ? num(1.2) : num(0.8)); },
            lit ? hex(0xffe590) : hex(0xb88a3a));
    paint_label(c, label, 3, lit ? num(1.5) : num(1.3), lit ? hex(0xffffff) : hex(0xf0d9a0),
                lit ? hex(0xffd36a) : hex(0x0c0820));
    return c;
}

canvas menu_background() {
    canvas c = night_scene(640, 300, 78, 470, 1.5);
    paint_title(c, "MAGIC BATS", 400, 22, 9, 4.2);
    c.paint(rounded_box(280, 86, 490, 194, 14), hex(0x0a0820), 0.72);
    c.paint([](num x, num y) { return abs(rounded_box(280, 86, 490, 194, 14)(x, y)) - 0.8; },
            hex(0xb88a3a), 0.8);
    stamp(c, wizard_frame(2), 120, 410);
    // Each row is x, y and a wing position for bat_frame. The wing beat is periodic, so any whole
    // number there is valid.
    const int bats[][3] = {
        {560, 210, 1}, {690, 250, 5}, {610, 370, 3}, {200, 250, 7}, {730, 150, 2}};
    for (const auto& b : bats) stamp(c, bat_frame(b[2]), b[0], b[1]);
    return c;
}

// --- the icon --------------------------------------------------------------------------------

// Draws a sprite scaled up, sampling its colour and coverage bilinearly.
void stamp_scaled(canvas& target, const canvas& sprite, num x, num y, num scale) {
    auto sample = [&](num sx, num sy, auto get) {
        // Coordinates outside the sprite are clamped to its border pixels, so both neighbours
        // always exist.
        const int x0 = std::clamp(floor_int(sx), 0, sprite.w - 1),
                  y0 = std::clamp(floor_int(sy), 0, sprite.h - 1);
        const int x1 = std::min(x0 + 1, sprite.w - 1), y1 = std::min(y0 + 1, sprite.h - 1);
        const num fx = clamp01(sx - x0), fy = clamp01(sy - y0);
        return get(x0, y0) * (1 - fx) * (1 - fy) + get(x1, y0) * fx * (1 - fy) +
               get(x0, y1) * (1 - fx) * fy + get(x1, y1) * fx * fy;
    };
    for (int ty = 0; ty < target.h; ++ty) {
        for (int tx = 0; tx < target.w; ++tx) {
            // Maps the centre of a target pixel back into the sprite. The last 0.5 is there
            // because a sprite pixel's value belongs to its centre: without it the picture would
            // shift by half a sprite pixel.
            const num sx = (num(tx) + 0.5 - x) / scale - 0.5,
                      sy = (num(ty) + 0.5 - y) / scale - 0.5;
            if (sx < -1 || sy < -1 || sx > sprite.w || sy > sprite.h) continue;
            const num cover =
                sample(sx, sy, [&](int i, int j) { return sprite.cover[j * sprite.w + i]; });
            // Also keeps the division by cover below away from zero.
            if (cover <= 0) continue;
            auto channel = [&](num rgb::*ch) {
                // Colours are weighted by coverage before averaging and divided by it after.
                // Halfway between a solid red of 1 and an empty black pixel this gives 0.5 / 0.5 =
                // 1, still full red, where a plain average would leave a dark fringe.
                return sample(sx, sy,
                              [&](int i, int j) {
                                  return sprite.colour[j * sprite.w + i].*ch *
                                         sprite.cover[j * sprite.w + i];
                              }) /
                       cover;
            };
            const rgb colour{channel(&rgb::r), channel(&rgb::g), channel(&rgb::b)};
            target.at(tx, ty) = mix(target.at(tx, ty), colour, clamp01(cover));
        }
    }
}

// The launcher's and the window's icon, from the game's own art: a bat and a magic ball
// before the moon, on a rounded square of night sky.
canvas icon_art() {
    constexpr int size = 256;
    canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) c.at(x, y) = mix(hex(0x0b0d33), hex(0x5a3070), num(y) / 255);
    }
    for (int i = 0; i < 14; ++i) {
        c.glow(hash01(i, 21) * size, hash01(i, 22) * 120, 3.2, hex(0xdfe6ff), 1.2);
    }
    paint_moon(c, 176, 82, 50);
    stamp_scaled(c, bat_frame(2), 22, 96, 3.3);
    stamp_scaled(c, ball_frame(1), 150, 178, 2.6);
    std::fill(c.cover.begin(), c.cover.end(), num(0));
    // Coverage is set last, from the plate alone, because it becomes the icon's transparency and
    // the painting above must not affect it. A pixel centre on the plate's edge gets 0.5, one half
    // a pixel outside gets 0.
    const shape plate = rounded_box(8, 8, size - 8, size - 8, 44);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            c.coverage(x, y) = clamp01(0.5 - plate(num(x) + 0.5, num(y) + 0.5));
    }
    return c;
}

void paint_icons(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const canvas art = icon_art();
    // the small sizes are what panels and menus ask for
    for (int size : icon_sizes) {
        // The art already has the largest size, so that one is written as it is.
        write_png(size == art.w ? art : scaled(art, size),
                  (dir / ("magicbats-" + std::to_string(size) + ".png")).string());
    }
    // The first picture becomes the XPM, the list the ARGB data. The name is used as a C++
    // identifier in the generated source, so code that declares these arrays must match it.
    write_window_icon_source(scaled(art, 48), {scaled(art, 16), scaled(art, 32), scaled(art, 48)},
                             (dir / "window_icon.cpp").string(), "magicbats_window_icon");
}

// Pictures loaded every frame are 8-bit: the library's loader reads a file byte by byte, so a
// third of the bytes is about half the time. The two backgrounds, loaded once, keep 24 bits.
enum class kind { background, per_frame, sprite };
void save(const canvas& c, const std::filesystem::path& dir, const std::string& name, kind k) {
    // Only sprites get the mask colour and only backgrounds 24 bits; a sprite is therefore 8-bit
    // as well and limited to 256 colours.
    write_bmp(c, (dir / name).string(), k == kind::sprite, k == kind::background ? 24 : 8);
}

// How each picture of the table is painted: frame is 0 for a still picture, else 1 upwards.
struct painting {
    kind k;
    std::function<canvas(int frame)> paint;
};

// The lambdas capture by value, so each holds its own copy of menu. paint_all passes a temporary
// and calls them after it is gone, so a capture by reference would dangle.
std::map<std::string_view, painting> paintings(const canvas& menu) {
    auto still = [](std::function<canvas()> paint) { return [=](int) { return paint(); }; };
    // Turns the file's frame number, from 1, into the painters' k, from 0.
    auto frames = [](canvas (*paint)(int)) { return [=](int frame) { return paint(frame - 1); }; };
    return {
        {"menuhatter", {kind::background, still([=] { return menu; })}},
        {"start1", {kind::per_frame, still([=] { return button(menu, start_y, "START", false); })}},
        {"start2", {kind::per_frame, still([=] { return button(menu, start_y, "START", true); })}},
        {"exit1", {kind::per_frame, still([=] { return button(menu, exit_y, "EXIT", false); })}},
        {"exit2", {kind::per_frame, still([=] { return button(menu, exit_y, "EXIT", true); })}},
        {"hatter1", {kind::background, still([] { return night_scene(600, 110, 44, 190, 1.0); })}},
        {wizard_frames.name, {kind::sprite, frames(wizard_frame)}},
        {bat_frames.name, {kind::sprite, frames(bat_frame)}},
        {ball_frames.name, {kind::sprite, frames(ball_frame)}},
    };
}

// Paints the files of the picture table, and only those.
void paint_all(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const auto known = paintings(menu_background());
    for (const picture_entry& p : picture_table) {
        const auto found = known.find(p.name);
        // A table entry without a painting stops the run, so a missing picture shows up here and
        // not in the game. A painting without a table entry is simply not used.
        if (found == known.end())
            throw std::runtime_error("no painting for the picture " + std::string(p.name));
        const painting& how = found->second;
        const std::string name(p.name);
        // A still picture is written once, without a number. With 3 frames this is skipped and the
        // loop writes name1.bmp to name3.bmp.
        if (p.frames == 0) save(how.paint(0), dir, name + ".bmp", how.k);
        for (int f = 1; f <= p.frames; ++f)
            save(how.paint(f), dir, name + std::to_string(f) + ".bmp", how.k);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE_DIR ICON_DIR\n", argv[0]);
        return 2;
    }
    // Failed writes, numbers out of range and missing paintings all arrive here as exceptions and
    // end in exit code 1, while wrong arguments give 2. Files written before a failure stay on
    // disk.
    try {
        paint_all(argv[1]);
        paint_icons(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paint_pictures: error: %s\n", e.what());
        return 1;
    }
    return 0;
}
