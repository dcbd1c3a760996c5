// The demo renders a test picture (colour bars, ramps, skin tones, fine
// detail), passes it through every encoder, decoder and channel operation,
// writes each result as a PNG plus one labelled contact sheet, and prints how
// far each result lies from a double-precision BT.601 model of the same
// conversion.
#include "cli/demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/font.h"
#include "cli/png_io.h"
#include "pixmill.h"

namespace pixmill::cli {
namespace {

// Pixels lie without row padding, so a row step is always 4 * w bytes and px holds 4 * w * h of
// them. The sized constructor fills with 255, which makes a new picture opaque white; code that
// writes only blue, green and red relies on that for its alpha. The at() accessors do no range
// check, so callers must keep x and y inside the picture.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // BGRA, contiguous
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 255) {}
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Each plane is packed, with steps w for luma and cw for chroma. The sizes are declared before the
// vectors, and members are initialised in that order, so the vectors may use them; moving them
// below the vectors would size the planes from unset values.
struct Planes {  // three planes; chroma cw x ch
    int w = 0, h = 0, cw = 0, ch = 0;
    std::vector<uint8_t> y, u, v;
    Planes(int width, int height, int chromaWidth, int chromaHeight)
        : w(width), h(height), cw(chromaWidth), ch(chromaHeight), y(size_t(w) * h), u(size_t(cw) * ch),
          v(size_t(cw) * ch) {}
};

// Limits first and rounds afterwards, so the cast cannot wrap: 260.3 gives 255, -4 gives 0. Halves
// round away from zero, so 127.5 becomes 128.
uint8_t Clamp8(double v) { return uint8_t(std::lround(std::min(255.0, std::max(0.0, v)))); }

// ---- the double-precision BT.601 model -----------------------------------

constexpr double kKr = 0.299, kKb = 0.114, kKg = 1 - kKr - kKb;

// The three weights add up to 1, so a grey input comes back as its own level, up to floating-point
// error.
double Luma(double r, double g, double b) { return kKr * r + kKg * g + kKb * b; }

// Studio range: Y 16..235, Cb/Cr 16..240 centred on 128.
void StudioEncode(double r, double g, double b, double* y, double* cb, double* cr) {
    // Results stay unrounded so that callers can average before rounding once. Pure blue (0, 0,
    // 255) has l = 29.07, so b - l = 225.93; divided by 1.772 that is 127.5, and the 224/255 scale
    // turns it into 112, giving Cb = 240, the top of the range.
    const double l = Luma(r, g, b);
    *y = 16 + 219.0 / 255.0 * l;
    *cb = 128 + 224.0 / 255.0 * (b - l) / (2 * (1 - kKb));
    *cr = 128 + 224.0 / 255.0 * (r - l) / (2 * (1 - kKr));
}

// Inverse of StudioEncode. Writes three bytes in B, G, R order and leaves the fourth alone, so the
// alpha must already be set in the target.
void StudioDecode(double y, double cb, double cr, uint8_t* bgr) {
    const double l = (y - 16) * 255.0 / 219.0;
    const double pb = (cb - 128) * 255.0 / 224.0, pr = (cr - 128) * 255.0 / 224.0;
    const double r = l + 2 * (1 - kKr) * pr;
    const double b = l + 2 * (1 - kKb) * pb;
    // Green has no chroma sample of its own; it is solved from the luma equation. It uses r and b
    // before clamping, since clamped values would no longer satisfy that equation.
    const double g = (l - kKr * r - kKb * b) / kKg;
    bgr[0] = Clamp8(b);
    bgr[1] = Clamp8(g);
    bgr[2] = Clamp8(r);
}

// Chroma of a 2 x 2 block (or a 2 x 1 pair): the average of the pixels' chroma.
Planes ModelEncode420(const Image& in, bool fullRange) {
    // Width and height must be even: the halving drops a last odd row or column from the chroma
    // planes. Demo makes sure of this before calling.
    Planes p(in.w, in.h, in.w / 2, in.h / 2);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            // Pixels are stored B, G, R, A, so index 2 is red and index 0 is blue; the encoder
            // takes red first.
            const uint8_t* s = in.at(x, y);
            double Y, cb, cr;
            StudioEncode(s[2], s[1], s[0], &Y, &cb, &cr);
            // Full-range luma is truncated by definition, not rounded.
            p.y[size_t(y) * in.w + x] = fullRange ? uint8_t(std::floor(Luma(s[2], s[1], s[0]) + 1e-9)) : Clamp8(Y);
        }
    for (int j = 0; j < p.ch; ++j)
        for (int i = 0; i < p.cw; ++i) {
            // Averages the colours first and encodes once. The encoding is linear, so this equals
            // the average of four separately encoded chroma values, without rounding in between.
            double sb = 0, sg = 0, sr = 0;
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the column and bit 1 the row, so k = 0..3 visits the four
                // pixels of the block; k = 2 is the lower left one.
                const uint8_t* s = in.at(2 * i + (k & 1), 2 * j + (k >> 1));
                sb += s[0];
                sg += s[1];
                sr += s[2];
            }
            const double b = sb / 4, g = sg / 4, r = sr / 4;
            double Y, cb, cr;
            StudioEncode(r, g, b, &Y, &cb, &cr);
            if (fullRange) {  // analog YUV: U = 0.492 (B - Y), V = 0.877 (R - Y), floored
                // The 1e-9 guards the floor: for a grey block b - l should be 0 but may come out a
                // hair below it, and 128 would then drop to 127.
                const double l = Luma(r, g, b);
                cb = std::floor(128 + 0.492 * (b - l) + 1e-9);
                cr = std::floor(128 + 0.877 * (r - l) + 1e-9);
            }
            // Studio values are rounded here. Full-range values are whole already but can leave
            // the byte range: pure red gives 0.877 * 178.755 = 156.77, so V would be 284 and is
            // cut to 255.
            p.u[size_t(j) * p.cw + i] = Clamp8(cb);
            p.v[size_t(j) * p.cw + i] = Clamp8(cr);
        }
    return p;
}

Image ModelDecode420(const Planes& p) {
    Image out(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // The four pixels of a block share one chroma sample, with no interpolation between
            // blocks. Pixel (5, 3) reads chroma column 2 of row 1.
            const size_t c = size_t(y / 2) * p.cw + x / 2;
            StudioDecode(p.y[size_t(y) * p.w + x], p.u[c], p.v[c], out.at(x, y));
        }
    return out;
}

// Packed 4:2:2 made by the model: chroma per horizontal pair. `order` gives
// the byte offsets of Y0, U, Y1, V in each 4-byte group.
std::vector<uint8_t> ModelEncode422(const Image& in, const int order[4]) {
    // Two bytes a pixel, since each pair of pixels shares a four-byte group. The width must be
    // even because the loop reads the pixel at x + 1.
    std::vector<uint8_t> out(size_t(in.w) * in.h * 2);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; x += 2) {
            const uint8_t* a = in.at(x, y);
            const uint8_t* b = in.at(x + 1, y);
            double y0, y1, u0, u1, v0, v1;
            StudioEncode(a[2], a[1], a[0], &y0, &u0, &v0);
            StudioEncode(b[2], b[1], b[0], &y1, &u1, &v1);
            uint8_t* d = &out[(size_t(y) * in.w + x) * 2];
            d[order[0]] = Clamp8(y0);
            // The mean is taken from the unrounded values and rounded once. With order {1, 0, 3,
            // 2} this byte goes to offset 0 and the first luma to offset 1.
            d[order[1]] = Clamp8((u0 + u1) / 2);
            d[order[2]] = Clamp8(y1);
            d[order[3]] = Clamp8((v0 + v1) / 2);
        }
    return out;
}

Image ModelDecode422(const std::vector<uint8_t>& in, int w, int h, const int order[4]) {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            const uint8_t* s = &in[(size_t(y) * w + x) * 2];
            // Both pixels of the pair use the same two chroma bytes; just the luma offset changes
            // between the calls.
            StudioDecode(s[order[0]], s[order[1]], s[order[3]], out.at(x, y));
            StudioDecode(s[order[2]], s[order[1]], s[order[3]], out.at(x + 1, y));
        }
    return out;
}

// ---- the test picture ------------------------------------------------------

Image TestPicture(int w, int h) {
    Image img(w, h);
    // Takes red first but stores blue first, so the colour tables below can be written in the
    // usual R, G, B order.
    auto set = [&](int x, int y, double r, double g, double b) {
        uint8_t* p = img.at(x, y);
        p[0] = Clamp8(b);
        p[1] = Clamp8(g);
        p[2] = Clamp8(r);
        p[3] = 255;
    };
    // At 384 x 256 the bars take rows 0 to 95, the ramps 96 to 159, the skin tones 160 to 191, and
    // the detail gets what is left, 192 to 255.
    const int bars = h * 3 / 8, ramps = h / 4, skin = h / 8;
    // 75% colour bars: white, yellow, cyan, green, magenta, red, blue, black.
    const int barColours[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                  {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    for (int y = 0; y < bars; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division maps the width to indexes 0..7: at 384 pixels each bar is 48 wide,
            // and the last column, 383 * 8 / 384, still gives 7.
            const int* c = barColours[x * 8 / w];
            set(x, y, c[0], c[1], c[2]);
        }
    // Ramps: grey, red, green, blue, left to right from 0 to 255.
    for (int y = bars; y < bars + ramps; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by w - 1 lets the last column reach exactly 255, so both ends of the range
            // are tested. It needs a width of at least 2.
            const double v = 255.0 * x / (w - 1);
            // Splits the ramp band into four equal strips, 16 rows each when the band has 64.
            switch ((y - bars) * 4 / ramps) {
                case 0: set(x, y, v, v, v); break;
                case 1: set(x, y, v, 0, 0); break;
                case 2: set(x, y, 0, v, 0); break;
                default: set(x, y, 0, 0, v); break;
            }
        }
    // Skin tones from light to dark.
    const int tones[6][3] = {{255, 224, 196}, {241, 194, 158}, {224, 172, 125},
                             {198, 134, 96},  {141, 85, 54},   {92, 56, 38}};
    for (int y = bars + ramps; y < bars + ramps + skin; ++y)
        for (int x = 0; x < w; ++x) {
            const int* c = tones[x * 6 / w];
            set(x, y, c[0], c[1], c[2]);
        }
    // Fine detail: a zone plate on the left, one-pixel checks and stripes on the right.
    const int top = bars + ramps + skin;
    for (int y = top; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < w / 2) {
                // The rings are centred in the left half of the detail band. The phase grows with
                // the squared distance, about 0.04 * d per pixel, so the rings tighten outwards
                // until, some 78 pixels out, neighbouring pixels are half a period apart.
                const double dx = x - w / 4.0, dy = y - (top + h) / 2.0;
                const double v = 127.5 + 127.5 * std::cos((dx * dx + dy * dy) * 0.02);
                set(x, y, v, v * 0.8 + 25, 255 - v);
            } else if (y < (top + h) / 2) {
                // Neighbours alternate between black and white, so luma changes at each pixel
                // while the chroma stays neutral; this loads the luma path and leaves subsampling
                // nothing to lose.
                const bool on = ((x + y) & 1) != 0;
                set(x, y, on ? 255 : 0, on ? 255 : 0, on ? 255 : 0);
            } else {
                // Stripes are two pixels wide and start at even columns, so a horizontal chroma
                // pair never straddles two colours.
                const int stripe = (x / 2) % 3;
                set(x, y, stripe == 0 ? 230 : 20, stripe == 1 ? 230 : 20, stripe == 2 ? 230 : 20);
            }
        }
    return img;
}

// ---- comparison and output ------------------------------------------------

struct Error {
    // Infinity stands for no difference at all; the sheet and the table test for it and print
    // "exact" instead of a number.
    double psnr = INFINITY;
    int maxError = 0;
    std::string detail;  // per plane or channel
};

// n counts bytes, not pixels. Stride 4 with three channels visits blue, green and red and skips
// alpha; the defaults treat the data as one plane. Both buffers need n readable bytes, and n must
// not be 0, as the mean divides by the sample count.
Error Compare(const uint8_t* a, const uint8_t* b, size_t n, int stride = 1, int channels = 1) {
    double sum = 0;
    size_t count = 0;
    Error e;
    for (size_t i = 0; i < n; i += stride)
        for (int c = 0; c < channels; ++c) {
            const int d = std::abs(int(a[i + c]) - int(b[i + c]));
            e.maxError = std::max(e.maxError, d);
            sum += double(d) * d;
            ++count;
        }
    const double mse = sum / double(count);
    // Identical data is handled apart to avoid dividing by zero. A mean squared error of 1 gives
    // 10 * log10(65025), about 48.13 dB.
    e.psnr = mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
    return e;
}
// The pictures must have the same size, since just the byte count of the first is used. Alpha does
// not enter the result, so a wrong alpha would go unnoticed here.
Error CompareImages(const Image& a, const Image& b) {
    Error e = Compare(a.px.data(), b.px.data(), a.px.size(), 4, 3);
    int m[3];
    // Starting at byte c with stride 4 follows a single channel. The length shrinks by c so that
    // it still describes the bytes left after the shifted start.
    for (int c = 0; c < 3; ++c) m[c] = Compare(a.px.data() + c, b.px.data() + c, a.px.size() - c, 4, 1).maxError;
    char detail[64];
    std::snprintf(detail, sizeof detail, "B %d, G %d, R %d", m[0], m[1], m[2]);
    e.detail = detail;
    return e;
}
Error ComparePlanes(const Planes& a, const Planes& b) {
    Error y = Compare(a.y.data(), b.y.data(), a.y.size());
    Error u = Compare(a.u.data(), b.u.data(), a.u.size());
    Error v = Compare(a.v.data(), b.v.data(), a.v.size());
    // PSNR over all samples of the three planes.
    const auto mse = [](double psnr) { return std::isinf(psnr) ? 0.0 : 255.0 * 255.0 / std::pow(10, psnr / 10); };
    // PSNR values cannot be averaged directly, so each is turned back into a mean squared error
    // and weighted by its sample count. In 4:2:0 luma has four times the samples of one chroma
    // plane and so carries two thirds of the total.
    const double n0 = double(a.y.size()), n1 = double(a.u.size());
    const double total = (mse(y.psnr) * n0 + (mse(u.psnr) + mse(v.psnr)) * n1) / (n0 + 2 * n1);
    Error e;
    e.psnr = total == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / total);
    e.maxError = std::max({y.maxError, u.maxError, v.maxError});
    char detail[64];
    std::snprintf(detail, sizeof detail, "Y %d, U %d, V %d", y.maxError, u.maxError, v.maxError);
    e.detail = detail;
    return e;
}

// One row of the table and one tile of the sheet. The picture is what gets shown; the error may be
// measured on other data, such as the planes it was decoded from.
struct Result {
    std::string label;  // short, for the sheet
    std::string against;
    Image picture;
    Error error;
    // When set, a nonzero maxError makes Demo return 1. Lossy conversions leave it false and are
    // just reported.
    bool exactExpected;
};

// Negative statuses are failures; zero and positive ones pass. The exception ends the run in
// Demo's handler, so no later step works on a half-filled buffer.
void Require(Status s, const char* what) {
    if (s < 0) throw std::runtime_error(std::string(what) + " returned " + std::to_string(s));
}

void DrawText(Image& img, int x0, int y0, const std::string& text, int scale, const uint8_t bgr[3]) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A glyph is five bytes, one per column from left to right, with bit 0 as the top row of
        // seven.
        const uint8_t* cols = GlyphFor(text[i]);
        for (int cx = 0; cx < 5; ++cx)
            for (int cy = 0; cy < 7; ++cy) {
                if (!(cols[cx] >> cy & 1)) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        // Each character advances six columns, five for the glyph and one blank.
                        // At scale 2, the second character therefore starts 12 pixels to the right
                        // of the first.
                        const int x = x0 + int(i) * 6 * scale + cx * scale + sx, y = y0 + cy * scale + sy;
                        // Clips at the sheet's edges, so long text is cut off instead of writing
                        // past the pixel buffer. It does not clip at the tile, so an overlong line
                        // runs into the next one.
                        if (x < 0 || y < 0 || x >= img.w || y >= img.h) continue;
                        std::memcpy(img.at(x, y), bgr, 3);
                    }
            }
    }
}

Image ContactSheet(const std::vector<Result>& results, int columns) {
    // The first picture sets the tile size for all. The list must not be empty and the other
    // pictures must match that size, because the copy below reads tw x th pixels from each.
    const int tw = results[0].picture.w, th = results[0].picture.h;
    // The 32-pixel strip under a tile holds both text lines: the label covers th + 4 to th + 17
    // and the small metric line th + 21 to th + 27.
    const int pad = 8, label = 32;
    // Rounds up so that a partly filled last row gets its space: 16 results in 4 columns need 4
    // rows, 17 would need 5.
    const int rows = int((results.size() + columns - 1) / columns);
    Image sheet(pad + columns * (tw + pad), pad + rows * (th + label + pad));
    const uint8_t backdrop[4] = {40, 40, 40, 255};
    for (size_t i = 0; i < sheet.px.size(); i += 4) std::memcpy(&sheet.px[i], backdrop, 4);
    // Tiles are placed with the library's own copy.
    for (size_t k = 0; k < results.size(); ++k) {
        // Result 5 in a four-column sheet of 384 x 256 tiles lands in column 1, row 1, at x = 8 +
        // 392 = 400 and y = 8 + 296 = 304.
        const int x = pad + int(k % columns) * (tw + pad), y = pad + int(k / columns) * (th + label + pad);
        // The destination step is the sheet's full row, not the tile's; that is what places each
        // tile row under the previous one.
        Require(CopyImage32(results[k].picture.px.data(), 4 * tw, sheet.at(x, y), 4 * sheet.w, {tw, th}),
                "CopyImage32");
        const uint8_t white[3] = {235, 235, 235}, grey[3] = {170, 170, 170};
        DrawText(sheet, x, y + th + 4, results[k].label, 2, white);
        char metric[64];
        if (std::isinf(results[k].error.psnr))
            std::snprintf(metric, sizeof metric, "exact vs %s", results[k].against.c_str());
        else
            std::snprintf(metric, sizeof metric, "%.1f dB, max %d vs %s", results[k].error.psnr,
                          results[k].error.maxError, results[k].against.c_str());
        DrawText(sheet, x, y + th + 21, metric, 1, grey);
    }
    return sheet;
}

// Shows planes as a picture: decoded by the model.
Image Show(const Planes& p, bool fullRange) {
    if (!fullRange) return ModelDecode420(p);
    Image out(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const size_t c = size_t(y / 2) * p.cw + x / 2;
            // Undoes the 0.492 and 0.877 scales of the full-range encoding. The subtraction is
            // done in int, so samples below 128 give negative values rather than wrapping.
            const double l = p.y[size_t(y) * p.w + x], u = (p.u[c] - 128) / 0.492, v = (p.v[c] - 128) / 0.877;
            const double b = l + u, r = l + v, g = (l - kKr * r - kKb * b) / kKg;
            uint8_t* d = out.at(x, y);
            d[0] = Clamp8(b);
            d[1] = Clamp8(g);
            d[2] = Clamp8(r);
        }
    return out;
}

}  // namespace

// Returns 0 when the exact operations matched, 1 on a mismatch or an exception, and 2 on bad
// arguments. Each conversion appends to one result list, and files, sheet and table are produced
// from it only at the end, so a failing conversion leaves no output behind.
int Demo(int argc, char** argv) {
    std::string outDir = "pixmill-demo", input;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--out" || a == "-o") && i + 1 < argc) {
            // The pre-increment consumes the value along with its option. An option given last,
            // without a value, fails the test above and ends in the usage text.
            outDir = argv[++i];
        } else if (a == "--input" && i + 1 < argc) {
            input = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: pixmill demo [--out DIR] [--input PICTURE.png]\n"
                         "  renders a test picture (or uses PICTURE.png), runs it through every conversion,\n"
                         "  writes DIR/NN-name.png and DIR/contact-sheet.png and prints the error table\n");
            return 2;
        }
    }
    try {
        Image src;
        if (input.empty()) {
            src = TestPicture(384, 256);
        } else {
            Picture p = ReadPng(input);
            // Clearing the lowest bit rounds down to an even size, 641 to 640, as the 2 x 2 chroma
            // blocks require. A side of 1 becomes 0 and is rejected below.
            src.w = p.width & ~1;
            src.h = p.height & ~1;
            if (src.w < 2 || src.h < 2) throw std::runtime_error(input + " is too small");
            src.px.resize(size_t(src.w) * src.h * 4);
            // The source step uses the file's own width while the size is the even one, so an odd
            // last column is skipped in each row.
            Require(CopyImage32(p.bgra.data(), 4 * p.width, src.px.data(), 4 * src.w, {src.w, src.h}), "CopyImage32");
            if (src.w != p.width || src.h != p.height)
                std::printf("note: %s is %dx%d; the demo uses the even part, %dx%d\n", input.c_str(), p.width,
                            p.height, src.w, src.h);
        }
        const int w = src.w, h = src.h;
        const ImageSize size{w, h};
        const int32_t bgraStep = 4 * w;
        std::vector<Result> results;
        // Kept first so that it becomes file 00 and the first tile. Its default error reads as
        // exact, and the table leaves it out.
        results.push_back({"original", "itself", src, Error{}, true});

        // Encoders against the model's planes.
        const Planes model = ModelEncode420(src, false);
        // Needed apart from the studio planes because the full-range encoder uses other scales and
        // floors its values.
        const Planes modelFull = ModelEncode420(src, true);
        {
            Planes lib(w, h, w / 2, h / 2);
            uint8_t* planes[3] = {lib.y.data(), lib.u.data(), lib.v.data()};
            const int32_t steps[3] = {w, w / 2, w / 2};
            Require(BgraToYCbCr420(src.px.data(), bgraStep, planes, steps, size), "BgraToYCbCr420");
            // The error is taken on the planes themselves. The decoded picture is there to be
            // looked at, so the model's decoding does not blur the measurement.
            results.push_back({"BgraToYCbCr420", "model planes", Show(lib, false), ComparePlanes(lib, model), false});
        }
        {
            Planes lib(w, h, w / 2, h / 2);
            uint8_t* planes[3] = {lib.y.data(), lib.u.data(), lib.v.data()};
            const int32_t steps[3] = {w, w / 2, w / 2};
            Require(BgraToYuv420(src.px.data(), bgraStep, planes, steps, size), "BgraToYuv420");
            results.push_back(
                {"BgraToYuv420 full", "model planes", Show(lib, true), ComparePlanes(lib, modelFull), false});
        }
        {
            // The chroma plane has h / 2 rows of w bytes, that is w / 2 pairs of Cb and Cr, which
            // is why its step is w as well.
            std::vector<uint8_t> yPlane(size_t(w) * h), uv(size_t(w) * h / 2);
            Require(BgraToNv12(src.px.data(), bgraStep, yPlane.data(), w, uv.data(), w, size), "BgraToNv12");
            Planes lib(w, h, w / 2, h / 2);
            lib.y = yPlane;
            // Separates the pairs into two planes so that ComparePlanes can be used unchanged.
            for (size_t i = 0; i < lib.u.size(); ++i) {
                lib.u[i] = uv[2 * i];
                lib.v[i] = uv[2 * i + 1];
            }
            results.push_back({"BgraToNv12", "model planes", Show(lib, false), ComparePlanes(lib, model), false});
        }

        // Decoders of the model's planes against the model's decoding.
        const Image modelDecoded = ModelDecode420(model);
        {
            Image out(w, h);
            // The decoder gets the model's planes, not those of the library's encoder, so an
            // encoder error cannot show up in this figure.
            const uint8_t* planes[3] = {model.y.data(), model.u.data(), model.v.data()};
            const int32_t steps[3] = {w, w / 2, w / 2};
            Require(YCbCr420ToBgra(planes, steps, out.px.data(), bgraStep, size, 255), "YCbCr420ToBgra");
            results.push_back({"YCbCr420ToBgra", "model", out, CompareImages(out, modelDecoded), false});
        }
        for (const bool nv21 : {false, true}) {
            std::vector<uint8_t> uv(size_t(w) * h / 2);
            for (size_t i = 0; i < model.u.size(); ++i) {
                // NV12 stores Cb first and NV21 stores Cr first; apart from this index and the
                // function called, the two passes are the same.
                uv[2 * i + (nv21 ? 1 : 0)] = model.u[i];
                uv[2 * i + (nv21 ? 0 : 1)] = model.v[i];
            }
            Image out(w, h);
            Require((nv21 ? Nv21ToBgra : Nv12ToBgra)(model.y.data(), w, uv.data(), w, out.px.data(), bgraStep, size,
                                                     255),
                    nv21 ? "Nv21ToBgra" : "Nv12ToBgra");
            results.push_back({nv21 ? "Nv21ToBgra" : "Nv12ToBgra", "model", out, CompareImages(out, modelDecoded), false});
        }
        struct Packed {
            const char* name;
            int order[4];  // offsets of Y0, U, Y1, V
            // The three decoders share this signature, so one loop can run them all and only the
            // byte order differs.
            Status (*fn)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);
        };
        const Packed packed[] = {{"Yuy2ToBgra", {0, 1, 2, 3}, Yuy2ToBgra},
                                 {"YvyuToBgra", {0, 3, 2, 1}, YvyuToBgra},
                                 {"UyvyToBgra", {1, 0, 3, 2}, UyvyToBgra}};
        for (const Packed& p : packed) {
            // The same rounded bytes go to the library and to the model's decoder, so the rounding
            // of the encoding step cancels out and only the decoders differ.
            const std::vector<uint8_t> frame = ModelEncode422(src, p.order);
            Image out(w, h);
            Require(p.fn(frame.data(), 2 * w, out.px.data(), bgraStep, size, 255), p.name);
            results.push_back({p.name, "model", out, CompareImages(out, ModelDecode422(frame, w, h, p.order)), false});
        }

        // Round trips through the library, against the original picture: these
        // include the loss of the 2 x 2 chroma subsampling.
        {
            Planes lib(w, h, w / 2, h / 2);
            uint8_t* planes[3] = {lib.y.data(), lib.u.data(), lib.v.data()};
            const int32_t steps[3] = {w, w / 2, w / 2};
            Require(BgraToYCbCr420(src.px.data(), bgraStep, planes, steps, size), "BgraToYCbCr420");
            const uint8_t* cplanes[3] = {lib.y.data(), lib.u.data(), lib.v.data()};
            Image out(w, h);
            Require(YCbCr420ToBgra(cplanes, steps, out.px.data(), bgraStep, size, 255), "YCbCr420ToBgra");
            results.push_back({"I420 round trip", "original", out, CompareImages(out, src), false});
        }
        {
            std::vector<uint8_t> yPlane(size_t(w) * h), uv(size_t(w) * h / 2);
            Require(BgraToNv12(src.px.data(), bgraStep, yPlane.data(), w, uv.data(), w, size), "BgraToNv12");
            Image out(w, h);
            Require(Nv12ToBgra(yPlane.data(), w, uv.data(), w, out.px.data(), bgraStep, size, 255), "Nv12ToBgra");
            results.push_back({"NV12 round trip", "original", out, CompareImages(out, src), false});
        }

        // Channel operations, exact by definition.
        {
            // Red and blue exchanged in place, then widened from three-byte
            // pixels with the order that exchanges them back.
            Image swapped = src;
            const int32_t order3[3] = {2, 1, 0};
            Require(SwapChannels3(swapped.px.data(), bgraStep, swapped.px.data(), bgraStep, size, order3),
                    "SwapChannels3");
            std::vector<uint8_t> bgr(size_t(w) * h * 3);
            // Drops the fourth byte of each pixel to get the three-byte input that the widening
            // call takes.
            for (size_t i = 0; i < size_t(w) * h; ++i) std::memcpy(&bgr[3 * i], &swapped.px[4 * i], 3);
            Image out(w, h);
            const int32_t order4[4] = {2, 1, 0, 3};
            Require(SwapChannels3To4(bgr.data(), 3 * w, out.px.data(), bgraStep, size, order4, 255),
                    "SwapChannels3To4");
            Image expect(w, h);
            // The expected picture comes from a plain loop, so the library's swap is not checked
            // against itself.
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                expect.px[4 * i] = src.px[4 * i + 2];
                expect.px[4 * i + 1] = src.px[4 * i + 1];
                expect.px[4 * i + 2] = src.px[4 * i];
            }
            Error e = CompareImages(swapped, expect);
            const Error back = CompareImages(out, src);
            // One row reports both checks, the swap and the way back. The larger error is kept, so
            // a mismatch in either one makes the row fail.
            e.maxError = std::max(e.maxError, back.maxError);
            if (!std::isinf(back.psnr)) e.psnr = back.psnr;
            // Shows the swapped picture on the sheet; the restored one would look just like the
            // original.
            out = swapped;
            results.push_back({"Swap red/blue", "swapped", out, e, true});
        }
        {
            std::vector<uint8_t> planeBytes(size_t(w) * h * 4);
            uint8_t* planes[4];
            // The four planes share one buffer, one after another at w * h bytes each, so plane 3,
            // the alpha, begins at 3 * w * h.
            for (int c = 0; c < 4; ++c) planes[c] = planeBytes.data() + size_t(c) * w * h;
            Require(SplitPlanes4(src.px.data(), bgraStep, planes, w, size), "SplitPlanes4");
            // Green plane as a grey picture, through the channel copy as well.
            std::vector<uint8_t> green(size_t(w) * h);
            // Starting one byte in makes green the channel that is read from each four-byte pixel.
            Require(CopyChannel4To1(src.px.data() + 1, bgraStep, green.data(), w, size), "CopyChannel4To1");
            Image grey(w, h);
            // The same plane three times gives equal blue, green and red, hence grey; alpha comes
            // from the split.
            const uint8_t* greys[4] = {green.data(), green.data(), green.data(), planes[3]};
            Require(MergePlanes4(greys, w, grey.px.data(), bgraStep, size), "MergePlanes4");
            Image expect(w, h);
            for (size_t i = 0; i < size_t(w) * h; ++i)
                for (int c = 0; c < 3; ++c) expect.px[4 * i + c] = planes[1][i];
            // Checks two routes to the green channel against each other: SplitPlanes4 gives the
            // expected values, CopyChannel4To1 followed by MergePlanes4 the actual ones.
            results.push_back({"Green plane", "split plane", grey, CompareImages(grey, expect), true});
        }
        {
            Image out(w, h);
            Require(SetPixels32(0xFF000000u, out.px.data(), bgraStep, size), "SetPixels32");
            std::vector<uint8_t> bgr(size_t(w) * h * 3);
            for (size_t i = 0; i < size_t(w) * h; ++i) std::memcpy(&bgr[3 * i], &src.px[4 * i], 3);
            Require(CopyPixels3To4(bgr.data(), 3 * w, out.px.data(), bgraStep, size), "CopyPixels3To4");
            // A filled patch in the middle.
            Require(SetPixels32(0xFF20C0F0u, out.at(w / 3, h / 3), bgraStep, {w / 3, h / 3}), "SetPixels32");
            Image expect = src;
            // Must cover the same area as the fill: at 384 x 256 that is columns 128 to 255 and
            // rows 85 to 169. The fill runs after the widening, which would otherwise overwrite
            // it.
            for (int y = h / 3; y < h / 3 + h / 3; ++y)
                for (int x = w / 3; x < w / 3 + w / 3; ++x) {
                    uint8_t* p = expect.at(x, y);
                    // The fill value 0xFF20C0F0 has blue in its lowest byte, so F0, C0, 20 is the
                    // order in memory.
                    p[0] = 0xF0;
                    p[1] = 0xC0;
                    p[2] = 0x20;
                }
            results.push_back({"Widen + fill", "expected", out, CompareImages(out, expect), true});
        }
        {
            Image out = src;
            // A fixed start value, so that runs do not differ through the seed.
            uint32_t seed = 2024;
            Require(AddUniformNoise4(out.px.data(), bgraStep, size, 0, 40, &seed), "AddUniformNoise4");
            Error e = CompareImages(out, src);
            results.push_back({"Noise 0..40", "original", out, e, false});
        }

        // mkdir fails if the directory exists, which is fine for a repeated run, so the result is
        // not looked at. It creates one level only; parent directories must be there.
        mkdir(outDir.c_str(), 0777);
        for (size_t k = 0; k < results.size(); ++k) {
            std::string name = results[k].label;
            // Replaces anything but letters and digits, so "Swap red/blue" becomes "swap-red-blue"
            // and its slash is not taken for a directory.
            for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
            char file[512];
            std::snprintf(file, sizeof file, "%s/%02zu-%s.png", outDir.c_str(), k, name.c_str());
            WritePng(file, results[k].picture.px.data(), w, h);
        }
        const Image sheet = ContactSheet(results, 4);
        const std::string sheetPath = outDir + "/contact-sheet.png";
        WritePng(sheetPath, sheet.px.data(), sheet.w, sheet.h);

        std::printf("%-20s %-14s %10s %10s   %s\n", "conversion", "against", "PSNR dB", "max error", "per plane");
        bool ok = true;
        for (const Result& r : results) {
            if (r.label == "original") continue;
            char psnr[32];
            if (std::isinf(r.error.psnr))
                std::snprintf(psnr, sizeof psnr, "exact");
            else
                std::snprintf(psnr, sizeof psnr, "%.2f", r.error.psnr);
            std::printf("%-20s %-14s %10s %10d   %s\n", r.label.c_str(), r.against.c_str(), psnr, r.error.maxError,
                        r.error.detail.c_str());
            // Only rows expected to be exact decide the exit code.
            if (r.exactExpected && r.error.maxError != 0) ok = false;
        }
        std::printf("\nEncoders and decoders are compared with a double-precision BT.601 model of the same\n"
                    "conversion; the round trips are compared with the original picture, so they include\n"
                    "the loss of 2 x 2 chroma subsampling. Noise adds 0..40 to blue, green and red.\n");
        for (const Result& r : results) {
            // Round trips and noise differ from the original by design, so only comparisons with
            // the model are held to the one-level limit, which leaves room for rounding.
            if (r.against != "model planes" && r.against != "model") continue;
            if (r.error.maxError <= 1) continue;
            std::printf("%s lies more than one level from the model (%s)%s\n", r.label.c_str(),
                        r.error.detail.c_str(),
                        r.label == "BgraToYuv420 full"
                            ? ": its vector form floors every product and the block luma separately"
                            : "");
        }
        std::printf("wrote %zu pictures and %s\n", results.size(), sheetPath.c_str());
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pixmill demo: %s\n", e.what());
        return 1;
    }
}

}  // namespace pixmill::cli
