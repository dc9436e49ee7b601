/*
 * Captures what an X window shows with one GetImage request over xcb and turns each pixel into
 * 0xRRGGBB through the TrueColor masks of its visual. The result can be written as an X window
 * dump. Read connects and finds the screen and window, then asks for the window's geometry and its
 * position against the root window. It clips that rectangle to the screen, requests only the
 * visible part, and decodes it using the pixmap format's bits per pixel, its scanline pad and the
 * server's byte order. xcb replies and the connection are held in unique_ptrs, so every early
 * return releases them.
 */
#include "WindowImage.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Replies and errors of xcb are the caller's to free.
struct FreeReply {
    // xcb allocates replies and errors with malloc, so they are released with free.
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

const xcb_screen_t* ScreenAt(const xcb_setup_t* setup, int number) {
    int i = 0;
    // `number` is the screen that xcb_connect parsed from the display name; for example, ":0.1"
    // gives 1.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == number) {
            return it.data;
        }
    }
    return nullptr;
}

const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id) {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0;
             xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id) {
                return v.data;
            }
        }
    }
    return nullptr;
}

const xcb_format_t* PixmapFormatOf(const xcb_setup_t* setup, std::uint8_t depth) {
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
        if (f.data->depth == depth) {
            return f.data;
        }
    }
    return nullptr;
}

// The channel of a TrueColor pixel that `mask` selects, scaled to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask returns 0 before countr_zero, which would give 32, could be used as a shift
    // count.
    if (mask == 0) {
        return 0;
    }
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    // Narrow channels are stretched and wide ones truncated. For example, a 5-bit mask 0xF800 with
    // a pixel of 0xF800 gives 31 * 255 / 31 = 255, and a 10-bit channel is shifted right by 2.
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
}

void PutWord(std::string& out, std::uint32_t v) {
    // Writes the word most significant byte first; 0x00FF8000 becomes the bytes 00 FF 80 00.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

}  // namespace

std::optional<WindowImage> WindowImage::Read(const std::string& display, const std::string& window,
                                             std::string& problem) {
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> conn(xcb_connect(display.c_str(), &screenNumber));
    xcb_connection_t* c = conn.get();
    if (xcb_connection_has_error(c) != 0) {
        problem = "no connection to the X display " + display;
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = ScreenAt(setup, screenNumber);
    if (screen == nullptr) {
        problem = "the X display " + display + " has no screen " + std::to_string(screenNumber);
        return std::nullopt;
    }
    const std::string what = window.empty() ? std::string("the screen") : "window " + window;
    xcb_window_t id = screen->root;
    if (!window.empty()) {
        // Only a whole decimal number is accepted. For "0x1a", parsing stops at 'x', so the end
        // check rejects it.
        const auto [end, ec] = std::from_chars(window.data(), window.data() + window.size(), id);
        if (ec != std::errc() || end != window.data() + window.size()) {
            problem = "\"" + window + "\" is no window id";
            return std::nullopt;
        }
    }

    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), &error));
    // Each error object is taken into ownership right after its call, so it is freed whatever path
    // follows.
    const Reply<xcb_generic_error_t> geometryError(error);
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), &error));
    const Reply<xcb_generic_error_t> originError(error);
    if (!geometry || !origin) {
        problem = what + " is gone";
        return std::nullopt;
    }
    WindowImage image(geometry->width, geometry->height);
    // GetImage reads only what lies on the screen.
    const int left = std::max(0, -origin->dst_x);
    const int top = std::max(0, -origin->dst_y);
    const int right = std::min<int>(geometry->width, screen->width_in_pixels - origin->dst_x);
    const int bottom = std::min<int>(geometry->height, screen->height_in_pixels - origin->dst_y);
    // A window lying wholly off the screen is returned all black rather than reported as a
    // failure.
    if (right <= left || bottom <= top) {
        return image;
    }
    const int width = right - left;
    const int height = bottom - top;
    const Reply<xcb_get_image_reply_t> pixels(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<std::int16_t>(left),
                                          static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            &error));
    const Reply<xcb_generic_error_t> pixelsError(error);
    if (!pixels) {
        problem = what + " could not be read (X error " +
                  std::to_string(pixelsError ? pixelsError->error_code : 0) + ")";
        return std::nullopt;
    }
    const xcb_visualtype_t* visual =
        VisualOf(screen, pixels->visual != 0 ? pixels->visual : screen->root_visual);
    const xcb_format_t* format = PixmapFormatOf(setup, pixels->depth);
    // Decoding below reads whole bytes per pixel into 32 bits and needs a nonzero pad for the line
    // stride, so any other format is refused.
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || format == nullptr ||
        format->bits_per_pixel % 8 != 0 || format->bits_per_pixel == 0 || format->bits_per_pixel > 32 ||
        format->scanline_pad == 0) {
        problem = what + " has a visual other than TrueColor of up to 32 bits a pixel";
        return std::nullopt;
    }
    const std::size_t bytesPerPixel = format->bits_per_pixel / 8u;
    // Each line is rounded up to the scanline pad. For example, width 3 at 24 bits with a pad of
    // 32 gives 72 bits, rounded to 96, which is 12 bytes.
    const std::size_t bytesPerLine =
        (static_cast<std::size_t>(width) * format->bits_per_pixel + format->scanline_pad - 1) /
        format->scanline_pad * format->scanline_pad / 8;
    // Every line read below must lie inside the reply's data.
    if (static_cast<std::size_t>(xcb_get_image_data_length(pixels.get())) <
        bytesPerLine * static_cast<std::size_t>(height)) {
        problem = what + " came back short";
        return std::nullopt;
    }
    const std::uint8_t* data = xcb_get_image_data(pixels.get());
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = data + static_cast<std::size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* at = line + static_cast<std::size_t>(x) * bytesPerPixel;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < bytesPerPixel; ++i) {
                // The bytes are assembled most significant first. With LSB-first order they are
                // taken in reverse, so bytes 10 20 30 40 give 0x40302010.
                v = (v << 8) | at[lsbFirst ? bytesPerPixel - 1 - i : i];
            }
            // The pixel lands at its offset in the full window, so the clipped-off parts keep
            // their initial 0, which is black.
            image.pixels_[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width_) +
                          static_cast<std::size_t>(left + x)] = Channel(v, visual->red_mask) << 16 |
                                                                Channel(v, visual->green_mask) << 8 |
                                                                Channel(v, visual->blue_mask);
        }
    }
    return image;
}

bool WindowImage::Blank() const {
    // An image with no pixels counts as blank, since all_of on an empty range is true and the
    // lambda is never called.
    return std::all_of(pixels_.begin(), pixels_.end(), [&](std::uint32_t p) { return p == pixels_.front(); });
}

bool WindowImage::WriteXwd(const std::string& path, const std::string& name) const {
    // The header (version 7) is 25 big-endian words, then the name with its NUL; no colour map follows.
    std::string out;
    const auto w = static_cast<std::uint32_t>(width_);
    const auto h = static_cast<std::uint32_t>(height_);
    constexpr std::uint32_t kZPixmap = 2, kMsbFirst = 1, kTrueColor = 4;
    // The first word is the header size: 25 words plus the name and its NUL; the name "shot" gives
    // 105. The words that follow describe a 24-bit deep ZPixmap with 32 bits a pixel, MSB-first
    // order, lines of w * 4 bytes, TrueColor masks of 8 bits each and no colour map entries.
    for (const std::uint32_t v : {static_cast<std::uint32_t>(100 + name.size() + 1),
                                  7u,
                                  kZPixmap,
                                  24u,
                                  w,
                                  h,
                                  0u,
                                  kMsbFirst,
                                  32u,
                                  kMsbFirst,
                                  32u,
                                  32u,
                                  w * 4,
                                  kTrueColor,
                                  0xFF0000u,
                                  0xFF00u,
                                  0xFFu,
                                  8u,
                                  256u,
                                  0u,
                                  w,
                                  h,
                                  0u,
                                  0u,
                                  0u}) {
        PutWord(out, v);
    }
    out += name;
    out += '\0';
    for (const std::uint32_t p : pixels_) {
        PutWord(out, p);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // The result reflects whether the file opened and the write went through on the stream.
    return static_cast<bool>(file);
}
