/*
 * Rearranges the samples of one YUV frame by treating each layout as offsets and strides. One
 * descriptor gives the chroma pointers of a 4:2:0 frame, another the byte positions inside a
 * packed group, so the loops need no case per format pair. RepackFrame picks one of three routines
 * by layout family. Library calls do the whole-plane work and their error statuses become
 * exceptions, while plain loops handle interleaving changes and vertical averaging.
 */
#include "cli/repack.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "pixmill.h"

namespace pixmill::cli {
namespace {

// Yuv420Full is absent here, so CanRepack refuses it as source and as target.
bool Is420(Format f) { return f == Format::I420 || f == Format::Y4m || f == Format::Nv12 || f == Format::Nv21; }
bool IsPacked(Format f) { return f == Format::Yuy2 || f == Format::Yvyu || f == Format::Uyvy; }
bool IsPlanar(Format f) { return f == Format::I420 || f == Format::Y4m; }

void Check(Status s, const char* what) {
    // Only negative statuses throw; zero and positive ones count as success.
    if (s < 0) throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(s));
}

// Where the chroma samples of a 4:2:0 frame lie: row r, column j of Cb is at
// cb[r * step + j * pitch].
struct Chroma420 {
    uint8_t* cb;
    uint8_t* cr;
    size_t step;
    size_t pitch;
};

// Chroma sizes round up. A 5 x 3 frame has 15 luma bytes, then 3 x 2 chroma samples: in I420 Cb
// starts at byte 15 and Cr at 21, in NV12 they start at 15 and 16 with rows 6 bytes apart. The
// const_cast lets one function describe sources and targets; pointers made from a source must only
// be read.
Chroma420 ChromaOf(Format f, const uint8_t* frame, int width, int height) {
    const size_t cw = (size_t(width) + 1) / 2, ch = (size_t(height) + 1) / 2;
    uint8_t* c = const_cast<uint8_t*>(frame) + size_t(width) * height;
    switch (f) {
        case Format::I420:
        case Format::Y4m: return {c, c + cw * ch, cw, 1};
        case Format::Nv12: return {c, c + 1, 2 * cw, 2};
        case Format::Nv21: return {c + 1, c, 2 * cw, 2};
        default: throw std::logic_error("not a 4:2:0 layout");
    }
}

// Byte offsets of Y0, Cb, Y1, Cr in a group of a packed 4:2:2 layout.
struct Packed {
    int y0, cb, y1, cr;
};

Packed PackedOf(Format f) {
    switch (f) {
        case Format::Yuy2: return {0, 1, 2, 3};
        // The bytes run Y0, Cr, Y1, Cb, hence Cb at 3 and Cr at 1.
        case Format::Yvyu: return {0, 3, 2, 1};
        case Format::Uyvy: return {1, 0, 3, 2};
        default: throw std::logic_error("not a packed 4:2:2 layout");
    }
}

void Repack420(Format from, const uint8_t* src, Format to, uint8_t* dst, int width, int height) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    Check(CopyImage8(src, width, dst, width, {width, height}), "copying luma");
    const Chroma420 s = ChromaOf(from, src, width, height), d = ChromaOf(to, dst, width, height);
    if (from == to || (IsPlanar(from) && IsPlanar(to))) {
        // The same chroma layout: Cb and Cr planes, or the same interleave.
        const uint8_t* first = std::min(s.cb, s.cr);
        uint8_t* out = std::min(d.cb, d.cr);
        // For planar layouts this takes both planes at once, as they are adjacent: 5 x 3 gives 2
        // rows of 6 bytes, which is the 6 Cb and 6 Cr bytes.
        Check(CopyImage8(first, 2 * cw, out, 2 * cw, {2 * cw, ch}), "copying chroma");
        return;
    }
    // Here at least one side is interleaved, so each sample moves by its own pitch, 1 for planar
    // and 2 for interleaved.
    for (int r = 0; r < ch; ++r) {
        const uint8_t* scb = s.cb + r * s.step;
        const uint8_t* scr = s.cr + r * s.step;
        uint8_t* dcb = d.cb + r * d.step;
        uint8_t* dcr = d.cr + r * d.step;
        for (int j = 0; j < cw; ++j) {
            dcb[j * d.pitch] = scb[j * s.pitch];
            dcr[j * d.pitch] = scr[j * s.pitch];
        }
    }
}

// Packed 4:2:2 layouts differ only in the order of the four bytes of a
// group: split the groups into four planes and merge them back reordered.
void RepackPacked(Format from, const uint8_t* src, Format to, uint8_t* dst, int width, int height) {
    const int cw = (width + 1) / 2;
    const ImageSize groups{cw, height};
    if (from == to) {
        Check(CopyImage8(src, 4 * cw, dst, 4 * cw, {4 * cw, height}), "copying");
        return;
    }
    // Plane c collects byte c of every group, cw x height bytes each.
    std::vector<uint8_t> planes(size_t(4) * cw * height);
    uint8_t* p[4];
    for (int c = 0; c < 4; ++c) p[c] = planes.data() + size_t(c) * cw * height;
    Check(SplitPlanes4(src, 4 * cw, p, cw, groups), "splitting groups");
    const Packed s = PackedOf(from), d = PackedOf(to);
    const uint8_t* order[4];
    // Indexed by target position, valued by source plane. YUY2 to UYVY gives order = {p[1], p[0],
    // p[3], p[2]}, so Cb comes first.
    order[d.y0] = p[s.y0];
    order[d.cb] = p[s.cb];
    order[d.y1] = p[s.y1];
    order[d.cr] = p[s.cr];
    Check(MergePlanes4(order, cw, dst, 4 * cw, groups), "merging groups");
}

void PackedTo420(Format from, const uint8_t* src, Format to, uint8_t* dst, int width, int height) {
    const size_t cw = (size_t(width) + 1) / 2, ch = (size_t(height) + 1) / 2, rowBytes = 4 * cw;
    const Packed s = PackedOf(from);
    const Chroma420 d = ChromaOf(to, dst, width, height);
    for (size_t y = 0; y < size_t(height); ++y) {
        const uint8_t* row = src + y * rowBytes;
        uint8_t* luma = dst + y * size_t(width);
        // Two pixels share a four-byte group, so pixel x's group starts at byte 2 * x. The bound
        // leaves an odd last pixel to the line after the loop.
        for (size_t x = 0; x + 1 < size_t(width); x += 2) {
            luma[x] = row[2 * x + s.y0];
            luma[x + 1] = row[2 * x + s.y1];
        }
        // The last group's second luma byte has no pixel and is dropped. With width 5, rows are 12
        // bytes and the last group starts at byte 8.
        if (width % 2) luma[width - 1] = row[rowBytes - 4 + s.y0];
    }
    for (size_t r = 0; r < ch; ++r) {
        const uint8_t* a = src + 2 * r * rowBytes;
        // With an odd height the last row is paired with itself, and (a + a + 1) >> 1 gives a back
        // unchanged.
        const uint8_t* b = 2 * r + 1 < size_t(height) ? a + rowBytes : a;
        uint8_t* dcb = d.cb + r * d.step;
        uint8_t* dcr = d.cr + r * d.step;
        for (size_t j = 0; j < cw; ++j) {
            // The sum is computed as int, so 255 + 255 + 1 = 511 does not wrap and halves to 255;
            // 10 and 13 give 12.
            dcb[j * d.pitch] = uint8_t((a[4 * j + s.cb] + b[4 * j + s.cb] + 1) >> 1);
            dcr[j * d.pitch] = uint8_t((a[4 * j + s.cr] + b[4 * j + s.cr] + 1) >> 1);
        }
    }
}

}  // namespace

// Not symmetric: packed to 4:2:0 is allowed, 4:2:0 to packed is not. The pairs must match the
// branches of RepackFrame, which throws for the rest.
bool CanRepack(Format from, Format to) {
    return (Is420(from) && Is420(to)) || (IsPacked(from) && (IsPacked(to) || Is420(to)));
}

void RepackFrame(Format from, const uint8_t* src, Format to, uint8_t* dst, int width, int height) {
    if (Is420(from) && Is420(to)) return Repack420(from, src, to, dst, width, height);
    if (IsPacked(from) && IsPacked(to)) return RepackPacked(from, src, to, dst, width, height);
    if (IsPacked(from) && Is420(to)) return PackedTo420(from, src, to, dst, width, height);
    throw std::logic_error("no repack between these layouts");
}

}  // namespace pixmill::cli
