#include <allegro.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xalleg.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "display/scaler.h"
#include "server_scaler.h"

namespace {

constexpr long long fixed_one = 1 << 16;
// Fixed-point units a fit leaves on each side of its start: the server may round the transformed
// pixel centre by a unit or two.
constexpr long long rounding_room = 8;

// The widest range of starts with which this step picks each target pixel's source pixel.
std::optional<nearest_fit> fit_with_step(long long step, const std::vector<int>& sources) {
    long long low = 0, high = LLONG_MAX;
    for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
        low = std::max(low, sources[i] * fixed_one - i * step);
        high = std::min(high, (sources[i] + 1) * fixed_one - 1 - i * step);
    }
    if (high - low < 2 * rounding_room) return std::nullopt;
    return nearest_fit{static_cast<int>(step), static_cast<int>((low + high) / 2)};
}

// XRender samples target pixel i at its centre, i + 1/2, mapped by the transform, and picks the
// source pixel that holds that point less one unit: the matrix's offset that makes this the fit's
// floor((start + i * step) / 65536).
XFixed transform_offset(const nearest_fit& fit) { return fit.start + 1 - (fit.step + 1) / 2; }

bool server_has_xrender(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    // Transforms and filters came with 0.6.
    return XRenderQueryExtension(display, &event, &error) &&
           XRenderQueryVersion(display, &major, &minor) && (major > 0 || minor >= 6);
}

bool server_has_shared_pixmaps(Display* display) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    return XShmQueryVersion(display, &major, &minor, &pixmaps) && pixmaps &&
           XShmPixmapFormat(display) == ZPixmap;
}

// The pixmap's memory holds our pixels as they are: the server must read them in our byte order.
bool same_byte_order(Display* display) {
    constexpr std::uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return ImageByteOrder(display) == (first == 1 ? LSBFirst : MSBFirst);
}

bool four_bytes_a_pixel(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int n = 0; n < count; ++n)
        found = found || (formats[n].depth == depth && formats[n].bits_per_pixel == 32);
    if (formats) XFree(formats);
    return found;
}

}  // namespace

std::vector<int> nearest_sources(int picture_size, int size) {
    std::vector<int> sources;
    for (const pixel_share& share : area_shares(size, picture_size)) {
        if (share.weight != whole_share) return {};
        sources.push_back(share.first);
    }
    return sources;
}

std::optional<nearest_fit> fit_nearest(int picture_size, int size) {
    const std::vector<int> sources = nearest_sources(picture_size, size);
    if (picture_size <= 0 || size < picture_size || sources.empty()) return std::nullopt;
    const long long below = picture_size * fixed_one / size;
    for (long long step : {below, below + 1}) {
        if (const auto fit = fit_with_step(step, sources)) return fit;
    }
    return std::nullopt;
}

std::unique_ptr<server_scaler> server_scaler::open(Display* display, Drawable target,
                                                   Visual* visual, int depth, int picture_w,
                                                   int picture_h, const screen_area& place) {
    const auto across = fit_nearest(picture_w, place.w);
    const auto down = fit_nearest(picture_h, place.h);
    if (!across || !down || !server_has_xrender(display) || !server_has_shared_pixmaps(display) ||
        !same_byte_order(display) || !four_bytes_a_pixel(display, depth))
        return nullptr;
    std::unique_ptr<server_scaler> scaler(new server_scaler(display, picture_w, picture_h, place));
    if (!scaler->attach(target, visual, depth, *across, *down)) return nullptr;
    return scaler;
}

server_scaler::server_scaler(Display* display, int picture_w, int picture_h,
                             const screen_area& place)
    : display_(display),
      picture_w_(picture_w),
      picture_h_(picture_h),
      place_(place),
      row_sources_(nearest_sources(picture_h, place.h)) {
    memory_.shmid = -1;
    memory_.shmaddr = reinterpret_cast<char*>(-1);
}

// The segment is its owner's alone and marked for removal as soon as the server holds it, as
// the window's image is (protect_window_memory): no unclean end leaves it behind.
bool server_scaler::attach(Drawable target, Visual* visual, int depth, nearest_fit across,
                           nearest_fit down) {
    XRenderPictFormat* format = XRenderFindVisualFormat(display_, visual);
    if (!format) return false;
    const std::size_t bytes = sizeof(std::uint32_t) * picture_w_ * picture_h_;
    memory_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (memory_.shmid == -1) return false;
    memory_.shmaddr = static_cast<char*>(shmat(memory_.shmid, nullptr, 0));
    if (memory_.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(memory_.shmid, IPC_RMID, nullptr);
        return false;
    }
    std::memset(memory_.shmaddr, 0, bytes);
    memory_.readOnly = False;  // a pixmap on it must be writable to the server
    attached_ = XShmAttach(display_, &memory_);
    XSync(display_, False);
    shmctl(memory_.shmid, IPC_RMID, nullptr);
    if (!attached_) return false;
    pixmap_ = XShmCreatePixmap(display_, target, memory_.shmaddr, &memory_, picture_w_, picture_h_,
                               depth);
    source_ = XRenderCreatePicture(display_, pixmap_, format, 0, nullptr);
    target_ = XRenderCreatePicture(display_, target, format, 0, nullptr);
    XTransform transform = {{{across.step, 0, transform_offset(across)},
                             {0, down.step, transform_offset(down)},
                             {0, 0, static_cast<XFixed>(fixed_one)}}};
    XRenderSetPictureTransform(display_, source_, &transform);
    XRenderSetPictureFilter(display_, source_, FilterNearest, nullptr, 0);
    return true;
}

server_scaler::~server_scaler() {
    if (target_) XRenderFreePicture(display_, target_);
    if (source_) XRenderFreePicture(display_, source_);
    if (pixmap_) XFreePixmap(display_, pixmap_);
    if (attached_) XShmDetach(display_, &memory_);
    if (memory_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(memory_.shmaddr);
}

// A block of the place, in the drawable's coordinates.
void server_scaler::composite(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    XRenderComposite(display_, PictOpSrc, source_, None, target_, x - place_.x, y - place_.y, 0, 0,
                     x, y, w, h);
}

void server_scaler::present_rows(BITMAP* from, int first, int end) {
    const std::size_t row_bytes = sizeof(std::uint32_t) * picture_w_;
    for (int y = first; y < end; ++y)
        std::memcpy(memory_.shmaddr + y * row_bytes, from->line[y], row_bytes);
    // The target rows drawn from them: their sources rise with them.
    const auto top = std::lower_bound(row_sources_.begin(), row_sources_.end(), first);
    const auto below = std::lower_bound(top, row_sources_.end(), end);
    composite(place_.x, place_.y + static_cast<int>(top - row_sources_.begin()), place_.w,
              static_cast<int>(below - top));
}

void server_scaler::redraw(int x, int y, int w, int h) {
    const int left = std::max(x, place_.x), top = std::max(y, place_.y);
    const int right = std::min(x + w, place_.x + place_.w);
    const int bottom = std::min(y + h, place_.y + place_.h);
    composite(left, top, right - left, bottom - top);
}

namespace {

// The scaler of the window's picture while the server scales it; under the library's lock,
// which the input thread holds while it handles an expose.
std::unique_ptr<server_scaler> window_scaler;
void (*library_redrawer)(int, int, int, int) = nullptr;

void redraw_from_window_image(int x, int y, int w, int h) {
    if (w > 0 && h > 0) library_redrawer(x, y, w, h);
}

// The library repaints an exposed block from the window's image, which holds only the bars
// while the server scales: the picture's part comes from the server's own copy.
void redraw_window(int x, int y, int w, int h) {
    if (!window_scaler) return library_redrawer(x, y, w, h);
    const screen_area& place = window_scaler->place();
    const int right = x + w, bottom = y + h;
    const int top = std::clamp(place.y, y, bottom);
    const int low = std::clamp(place.y + place.h, y, bottom);
    const int left = std::clamp(place.x, x, right);
    const int beyond = std::clamp(place.x + place.w, x, right);
    redraw_from_window_image(x, y, w, top - y);
    redraw_from_window_image(x, low, w, bottom - low);
    redraw_from_window_image(x, top, left - x, low - top);
    redraw_from_window_image(beyond, top, right - beyond, low - top);
    window_scaler->redraw(x, y, w, h);
    // An expose comes with no frame behind it to send this on.
    XFlush(_xwin.display);
}

}  // namespace

bool start_server_scaling(int picture_w, int picture_h, const screen_area& place) {
    // Only where the back buffer's pixels are the window's own and the window's image is
    // shared: a remote display keeps the scaling here.
    if (!_xwin.display || !_xwin.use_shm || !_xwin.matching_formats) return false;
    XLOCK();
    if (!library_redrawer) {
        library_redrawer = _xwin_window_redrawer;
        _xwin_window_redrawer = redraw_window;
    }
    window_scaler = server_scaler::open(_xwin.display, _xwin.window, _xwin.visual,
                                        _xwin.window_depth, picture_w, picture_h, place);
    const bool started = window_scaler != nullptr;
    XUNLOCK();
    return started;
}

void present_scaled_rows(BITMAP* picture, int first, int end) {
    XLOCK();
    if (window_scaler) window_scaler->present_rows(picture, first, end);
    XUNLOCK();
}

void stop_server_scaling() {
    if (!_xwin.display) return;
    XLOCK();
    window_scaler.reset();
    XUNLOCK();
}

namespace {

// The part of the place on the screen, in the window's coordinates; none while it is not shown.
screen_area place_on_screen(const screen_area& place) {
    XWindowAttributes window{}, root{};
    if (!XGetWindowAttributes(_xwin.display, _xwin.window, &window) ||
        window.map_state != IsViewable || !XGetWindowAttributes(_xwin.display, window.root, &root))
        return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(_xwin.display, _xwin.window, window.root, 0, 0, &x, &y, &child);
    const int left = std::max(place.x, -x), top = std::max(place.y, -y);
    const int right = std::min(place.x + place.w, root.width - x);
    const int bottom = std::min(place.y + place.h, root.height - y);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// The top-level windows stacked above the game's, each block in root coordinates.
std::vector<screen_area> windows_above() {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    Window top = _xwin.window;
    for (Window at = top; XQueryTree(_xwin.display, at, &root, &parent, &children, &count);
         at = parent) {
        if (children) XFree(children);
        children = nullptr;
        if (parent == root || parent == None) break;
        top = parent;
    }
    std::vector<screen_area> above;
    if (!XQueryTree(_xwin.display, root, &root, &parent, &children, &count)) return above;
    bool over = false;
    for (unsigned n = 0; n < count; ++n) {
        XWindowAttributes a{};
        if (over && XGetWindowAttributes(_xwin.display, children[n], &a) &&
            a.map_state == IsViewable && a.c_class == InputOutput)
            above.push_back(
                {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
        over = over || children[n] == top;
    }
    if (children) XFree(children);
    return above;
}

}  // namespace

shown_picture read_shown_picture(BITMAP* into) {
    XLOCK();
    shown_picture shown;
    XImage* shot = nullptr;
    if (window_scaler) {
        const screen_area& place = window_scaler->place();
        shown.part = place_on_screen(place);
        if (shown.part.w > 0)
            shot = XGetImage(_xwin.display, _xwin.window, shown.part.x, shown.part.y, shown.part.w,
                             shown.part.h, AllPlanes, ZPixmap);
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(_xwin.display, _xwin.window, DefaultRootWindow(_xwin.display),
                              place.x, place.y, &x, &y, &child);
        for (screen_area block : windows_above()) {
            block.x -= x;
            block.y -= y;
            shown.covered.push_back(block);
        }
        shown.part.x -= place.x;
        shown.part.y -= place.y;
    }
    XUNLOCK();
    if (!shot) return {};
    const screen_area& part = shown.part;
    // Four bytes a pixel in our byte order, as the scaler made sure.
    for (int y = 0; y < part.h; ++y)
        std::memcpy(into->line[part.y + y] + sizeof(std::uint32_t) * part.x,
                    shot->data + y * shot->bytes_per_line, sizeof(std::uint32_t) * part.w);
    XDestroyImage(shot);
    return shown;
}
