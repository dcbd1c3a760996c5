// pixmill for C++17: typed image views over the C interface, statuses as
// std::error_code, and frames converted in horizontal bands on several
// threads. Header-only: everything here is inline over the nineteen
// functions of pixmill.h, whose behaviour and statuses it keeps.
//
//   pixmill::ConstNv12View frame = pixmill::ConstNv12View::contiguous(buffer, 1920, 1080);
//   pixmill::BgraImage out(1920, 1080);
//   pixmill::Result r = pixmill::Nv12ToBgra(frame, out, 255, pixmill::Threads(8));
//   if (!r) std::cerr << r.error().message() << "\n";   // or: r.check(), which throws
//
// Views do not own memory. Every function checks that the views of one call
// describe the same size (StatusCode::ViewSizeMismatch otherwise, before
// any byte is written) and then calls the C function, whose own checks and
// statuses follow unchanged.
#ifndef PIXMILL_HPP
#define PIXMILL_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "pixmill.h"

namespace pixmill {

// ---------------------------------------------------------------------------
// Statuses

// The library's status values. ViewSizeMismatch is produced by this header
// only: the views of one call describe different sizes.
enum class StatusCode : int32_t {
    Ok = StatusOk,
    OddSize = StatusOddSize,
    SizeError = StatusSizeError,
    NullPointer = StatusNullPointer,
    StepError = StatusStepError,
    ChannelOrderError = StatusChannelOrderError,
    OtherVendor = StatusOtherVendor,
    ProcessorUnsupported = StatusProcessorUnsupported,
    CacheSizeUnknown = StatusCacheSizeUnknown,
    FeatureAbsent = StatusFeatureAbsent,
    TierFeaturesIncomplete = StatusTierFeaturesIncomplete,
    ViewSizeMismatch = -1000,
};

namespace detail {

class StatusCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "pixmill"; }

    std::string message(int value) const override {
        switch (static_cast<StatusCode>(value)) {
            case StatusCode::Ok: return "StatusOk: done";
            case StatusCode::OddSize:
                return "StatusOddSize: done, odd width or height of a 4:2:0 format (last column or row left as it was)";
            case StatusCode::SizeError: return "StatusSizeError: width or height not positive or below the minimum";
            case StatusCode::NullPointer: return "StatusNullPointer: a required pointer is null";
            case StatusCode::StepError: return "StatusStepError: a row step is zero or not positive";
            case StatusCode::ChannelOrderError: return "StatusChannelOrderError: a channel number is out of range";
            case StatusCode::OtherVendor: return "StatusOtherVendor: processor of another vendor";
            case StatusCode::ProcessorUnsupported: return "StatusProcessorUnsupported: processor not supported";
            case StatusCode::CacheSizeUnknown: return "StatusCacheSizeUnknown: cache size unknown";
            case StatusCode::FeatureAbsent: return "StatusFeatureAbsent: a processor feature is absent";
            case StatusCode::TierFeaturesIncomplete:
                return "StatusTierFeaturesIncomplete: the features of a tier are incomplete";
            case StatusCode::ViewSizeMismatch: return "ViewSizeMismatch: the images of the call differ in size";
        }
        return "unknown pixmill status " + std::to_string(value);
    }

    std::error_condition default_error_condition(int value) const noexcept override {
        switch (static_cast<StatusCode>(value)) {
            case StatusCode::SizeError:
            case StatusCode::NullPointer:
            case StatusCode::StepError:
            case StatusCode::ChannelOrderError:
            case StatusCode::ViewSizeMismatch: return std::errc::invalid_argument;
            default: return std::error_condition(value, *this);
        }
    }
};

}  // namespace detail

// One category object per program (or per shared object that includes this
// header with hidden visibility).
inline const std::error_category& StatusCategory() noexcept {
    static const detail::StatusCategoryImpl category;
    return category;
}

inline std::error_code make_error_code(StatusCode code) noexcept {
    return std::error_code(static_cast<int>(code), StatusCategory());
}

// The outcome of one call: done (0), done with the odd-size warning (35),
// or an error (negative: nothing was written).
class [[nodiscard]] Result {
public:
    constexpr Result() noexcept = default;
    constexpr explicit Result(Status status) noexcept : status_(status) {}

    constexpr Status status() const noexcept { return status_; }
    constexpr StatusCode code() const noexcept { return static_cast<StatusCode>(status_); }
    // Done, with or without a warning.
    constexpr bool ok() const noexcept { return status_ >= 0; }
    constexpr explicit operator bool() const noexcept { return ok(); }
    constexpr bool warning() const noexcept { return status_ > 0; }
    constexpr bool oddSize() const noexcept { return status_ == StatusOddSize; }
    // The error as an error code; empty (false) when the call was done,
    // also when it was done with a warning.
    std::error_code error() const noexcept {
        return status_ < 0 ? make_error_code(code()) : std::error_code();
    }
    // Throws std::system_error carrying error() when the call failed.
    const Result& check() const {
        if (status_ < 0) throw std::system_error(error());
        return *this;
    }

    friend constexpr bool operator==(Result a, Result b) noexcept { return a.status_ == b.status_; }
    friend constexpr bool operator!=(Result a, Result b) noexcept { return a.status_ != b.status_; }

private:
    Status status_ = StatusOk;
};

// ---------------------------------------------------------------------------
// Views

struct Packed422Tag;  // two bytes a pixel, chroma shared by pixel pairs

// A rectangle of K-byte pixels in caller memory: pointer to row 0, signed
// step in bytes, width and height. T is uint8_t or const uint8_t.
template <typename T, int K, typename Tag = void>
class BasicView {
    static_assert(std::is_same_v<std::remove_const_t<T>, uint8_t>, "views are of bytes");

public:
    using element_type = T;
    static constexpr int kBytesPerPixel = K;

    constexpr BasicView() noexcept = default;
    constexpr BasicView(T* data, int32_t step, int32_t width, int32_t height) noexcept
        : data_(data), step_(step), width_(width), height_(height) {}
    constexpr BasicView(T* data, int32_t step, ImageSize size) noexcept
        : BasicView(data, step, size.width, size.height) {}
    // A mutable view is also a const one.
    template <typename U, std::enable_if_t<std::is_const_v<T> && std::is_same_v<U, std::remove_const_t<T>>, int> = 0>
    constexpr BasicView(const BasicView<U, K, Tag>& other) noexcept
        : BasicView(other.data(), other.step(), other.width(), other.height()) {}

    // Rows one after another with no gap (step = K x width).
    static BasicView contiguous(T* data, int32_t width, int32_t height) {
        return BasicView(data, RowStep(width), width, height);
    }
    // The same over a contiguous container of bytes (std::vector, std::array,
    // ...), which must hold at least the image; std::length_error otherwise.
    template <typename Container, typename = decltype(std::declval<Container&>().data())>
    static BasicView contiguous(Container& buffer, int32_t width, int32_t height) {
        const int32_t step = RowStep(width);
        if (height < 0 || uint64_t(buffer.size()) < uint64_t(step) * uint64_t(height))
            throw std::length_error("pixmill: buffer smaller than the image");
        return BasicView(buffer.data(), step, width, height);
    }

    constexpr T* data() const noexcept { return data_; }
    constexpr int32_t step() const noexcept { return step_; }
    constexpr int32_t width() const noexcept { return width_; }
    constexpr int32_t height() const noexcept { return height_; }
    constexpr ImageSize size() const noexcept { return ImageSize{width_, height_}; }
    constexpr int64_t rowBytes() const noexcept { return int64_t(K) * width_; }
    T* row(int32_t y) const noexcept { return data_ + int64_t(y) * step_; }

    // Rows first .. first + count - 1 (std::out_of_range unless inside).
    BasicView rows(int32_t first, int32_t count) const {
        if (first < 0 || count < 0 || int64_t(first) + count > height_)
            throw std::out_of_range("pixmill: rows outside the view");
        return sliceRows(first, count);
    }
    // Columns first .. first + count - 1. A packed 4:2:2 view starts at an
    // even column (std::invalid_argument otherwise): pixels share chroma by pairs.
    BasicView cols(int32_t first, int32_t count) const {
        if (first < 0 || count < 0 || int64_t(first) + count > width_)
            throw std::out_of_range("pixmill: columns outside the view");
        if (std::is_same_v<Tag, Packed422Tag> && first % 2 != 0)
            throw std::invalid_argument("pixmill: a packed 4:2:2 view starts at an even column");
        return BasicView(data_ == nullptr ? nullptr : data_ + int64_t(K) * first, step_, count, height_);
    }
    // The same rows in reverse order: the last row first, the step negated.
    BasicView flipped() const {
        if (step_ == std::numeric_limits<int32_t>::min())
            throw std::out_of_range("pixmill: step cannot be negated");
        return BasicView(height_ > 0 && data_ != nullptr ? row(height_ - 1) : data_, -step_, width_, height_);
    }

    // Unchecked form of rows() for code that has checked the range.
    BasicView sliceRows(int32_t first, int32_t count) const noexcept {
        return BasicView(data_ == nullptr ? nullptr : row(first), step_, width_, count);
    }

private:
    static int32_t RowStep(int32_t width) {
        const int64_t step = int64_t(K) * width;
        if (width < 0 || step > std::numeric_limits<int32_t>::max())
            throw std::length_error("pixmill: row too long for a 32-bit step");
        return int32_t(step);
    }

    T* data_ = nullptr;
    int32_t step_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

using PlaneView = BasicView<uint8_t, 1>;                  // one byte a pixel
using ConstPlaneView = BasicView<const uint8_t, 1>;
using Pixel3View = BasicView<uint8_t, 3>;                 // three bytes a pixel
using ConstPixel3View = BasicView<const uint8_t, 3>;
using BgraView = BasicView<uint8_t, 4>;                   // four bytes a pixel, B G R A
using ConstBgraView = BasicView<const uint8_t, 4>;
using Packed422View = BasicView<uint8_t, 2, Packed422Tag>;  // YUY2, YVYU, UYVY
using ConstPacked422View = BasicView<const uint8_t, 2, Packed422Tag>;
using PairPlaneView = BasicView<uint8_t, 2>;              // interleaved chroma pairs; width in pairs
using ConstPairPlaneView = BasicView<const uint8_t, 2>;

namespace detail {

// Chroma extent of a 4:2:0 image: half the luma, rounded up or down.
constexpr bool HalfOf(int32_t chroma, int32_t luma) noexcept {
    return chroma == luma / 2 || chroma == luma / 2 + luma % 2;
}
constexpr int32_t HalfUp(int32_t n) noexcept { return n / 2 + n % 2; }

inline void CheckPairRows(int32_t first, int32_t count, int32_t height) {
    if (first < 0 || count < 0 || int64_t(first) + count > height)
        throw std::out_of_range("pixmill: rows outside the view");
    if (first % 2 != 0) throw std::invalid_argument("pixmill: a 4:2:0 band starts at an even row");
}
// A contiguous 4:2:0 frame (NV12, NV21 or three planes) holds the luma and
// two chroma samples for every 2 x 2 block, the last ones rounded up.
inline void CheckContiguous420(uint64_t bytes, int32_t width, int32_t height) {
    if (width < 0 || height < 0 ||
        bytes < uint64_t(width) * uint64_t(height) + 2 * uint64_t(HalfUp(width)) * uint64_t(HalfUp(height)))
        throw std::length_error("pixmill: buffer smaller than the image");
}
inline int32_t ChromaRows(int32_t first, int32_t count, int32_t chromaHeight) noexcept {
    const int32_t want = HalfUp(count);
    const int32_t left = chromaHeight - first / 2;
    return want < left ? want : (left > 0 ? left : 0);
}

}  // namespace detail

// NV12 or NV21: a luma plane (one byte a pixel) and a plane of interleaved
// chroma pairs, one pair per 2 x 2 block. width() and height() are the
// image's; the pair plane is half of them, rounded up or down.
template <typename T>
class BasicNv12View {
public:
    constexpr BasicNv12View() noexcept = default;
    constexpr BasicNv12View(BasicView<T, 1> luma, BasicView<T, 2> chroma) noexcept : luma_(luma), chroma_(chroma) {}
    // Pair plane of (width + 1) / 2 pairs and (height + 1) / 2 rows.
    constexpr BasicNv12View(T* luma, int32_t lumaStep, T* chroma, int32_t chromaStep, int32_t width,
                            int32_t height) noexcept
        : luma_(luma, lumaStep, width, height),
          chroma_(chroma, chromaStep, detail::HalfUp(width), detail::HalfUp(height)) {}
    template <typename U, std::enable_if_t<std::is_const_v<T> && std::is_same_v<U, std::remove_const_t<T>>, int> = 0>
    constexpr BasicNv12View(const BasicNv12View<U>& other) noexcept : luma_(other.luma()), chroma_(other.chroma()) {}

    // The luma plane, then the pair plane right after it, both without gaps
    // (width bytes a luma row, 2 x ((width + 1) / 2) a pair row).
    static BasicNv12View contiguous(T* data, int32_t width, int32_t height) {
        const auto luma = BasicView<T, 1>::contiguous(data, width, height);
        T* chroma = data == nullptr ? nullptr : data + int64_t(luma.step()) * height;
        return BasicNv12View(luma, BasicView<T, 2>::contiguous(chroma, detail::HalfUp(width), detail::HalfUp(height)));
    }
    template <typename Container, typename = decltype(std::declval<Container&>().data())>
    static BasicNv12View contiguous(Container& buffer, int32_t width, int32_t height) {
        detail::CheckContiguous420(uint64_t(buffer.size()), width, height);
        return contiguous(buffer.data(), width, height);
    }

    constexpr BasicView<T, 1> luma() const noexcept { return luma_; }
    constexpr BasicView<T, 2> chroma() const noexcept { return chroma_; }
    constexpr int32_t width() const noexcept { return luma_.width(); }
    constexpr int32_t height() const noexcept { return luma_.height(); }
    constexpr ImageSize size() const noexcept { return luma_.size(); }

    // Rows first .. first + count - 1; first is even (a band of row pairs).
    BasicNv12View rows(int32_t first, int32_t count) const {
        detail::CheckPairRows(first, count, height());
        return sliceRows(first, count);
    }
    BasicNv12View sliceRows(int32_t first, int32_t count) const noexcept {
        return BasicNv12View(luma_.sliceRows(first, count),
                             chroma_.sliceRows(first / 2, detail::ChromaRows(first, count, chroma_.height())));
    }

private:
    BasicView<T, 1> luma_;
    BasicView<T, 2> chroma_;
};

using Nv12View = BasicNv12View<uint8_t>;
using ConstNv12View = BasicNv12View<const uint8_t>;
using Nv21View = Nv12View;  // the same layout with the pair bytes in the other order
using ConstNv21View = ConstNv12View;

// Three-plane 4:2:0: planes 0, 1, 2 are luma, blue difference, red
// difference, each with its own step; planes 1 and 2 are half the image,
// rounded up or down.
template <typename T>
class BasicYuv420View {
public:
    constexpr BasicYuv420View() noexcept = default;
    constexpr BasicYuv420View(BasicView<T, 1> y, BasicView<T, 1> u, BasicView<T, 1> v) noexcept : planes_{y, u, v} {}
    // Chroma planes of (width + 1) / 2 by (height + 1) / 2.
    constexpr BasicYuv420View(T* const planes[3], const int32_t steps[3], int32_t width, int32_t height) noexcept
        : planes_{BasicView<T, 1>(planes[0], steps[0], width, height),
                  BasicView<T, 1>(planes[1], steps[1], detail::HalfUp(width), detail::HalfUp(height)),
                  BasicView<T, 1>(planes[2], steps[2], detail::HalfUp(width), detail::HalfUp(height))} {}
    template <typename U, std::enable_if_t<std::is_const_v<T> && std::is_same_v<U, std::remove_const_t<T>>, int> = 0>
    constexpr BasicYuv420View(const BasicYuv420View<U>& other) noexcept
        : planes_{other.plane(0), other.plane(1), other.plane(2)} {}

    // Luma, then the blue and the red difference planes, all without gaps
    // ((width + 1) / 2 bytes a chroma row, (height + 1) / 2 rows).
    static BasicYuv420View contiguous(T* data, int32_t width, int32_t height) {
        const auto y = BasicView<T, 1>::contiguous(data, width, height);
        const int32_t cw = detail::HalfUp(width), ch = detail::HalfUp(height);
        T* u = data == nullptr ? nullptr : data + int64_t(width) * height;
        T* v = data == nullptr ? nullptr : u + int64_t(cw) * ch;
        return BasicYuv420View(y, BasicView<T, 1>::contiguous(u, cw, ch), BasicView<T, 1>::contiguous(v, cw, ch));
    }
    template <typename Container, typename = decltype(std::declval<Container&>().data())>
    static BasicYuv420View contiguous(Container& buffer, int32_t width, int32_t height) {
        detail::CheckContiguous420(uint64_t(buffer.size()), width, height);
        return contiguous(buffer.data(), width, height);
    }

    constexpr BasicView<T, 1> plane(int i) const noexcept { return planes_[size_t(i)]; }
    constexpr int32_t width() const noexcept { return planes_[0].width(); }
    constexpr int32_t height() const noexcept { return planes_[0].height(); }
    constexpr ImageSize size() const noexcept { return planes_[0].size(); }

    BasicYuv420View rows(int32_t first, int32_t count) const {
        detail::CheckPairRows(first, count, height());
        return sliceRows(first, count);
    }
    BasicYuv420View sliceRows(int32_t first, int32_t count) const noexcept {
        return BasicYuv420View(
            planes_[0].sliceRows(first, count),
            planes_[1].sliceRows(first / 2, detail::ChromaRows(first, count, planes_[1].height())),
            planes_[2].sliceRows(first / 2, detail::ChromaRows(first, count, planes_[2].height())));
    }

private:
    std::array<BasicView<T, 1>, 3> planes_{};
};

using Yuv420View = BasicYuv420View<uint8_t>;
using ConstYuv420View = BasicYuv420View<const uint8_t>;

// ---------------------------------------------------------------------------
// Owning images

// An image of K-byte pixels that owns its memory: the first row on a 64-byte
// boundary, every row padded to a multiple of 64 bytes, zero-filled.
template <int K, typename Tag = void>
class Image {
public:
    using View = BasicView<uint8_t, K, Tag>;
    using ConstView = BasicView<const uint8_t, K, Tag>;

    Image() noexcept = default;
    Image(int32_t width, int32_t height) : width_(width), height_(height) {
        if (width < 0 || height < 0) throw std::invalid_argument("pixmill: negative image size");
        const int64_t step = (int64_t(K) * width + 63) / 64 * 64;
        if (step > std::numeric_limits<int32_t>::max())
            throw std::length_error("pixmill: row too long for a 32-bit step");
        step_ = int32_t(step);
        const size_t bytes = size_t(step) * size_t(height);
        if (bytes > 0) {
            data_ = static_cast<uint8_t*>(::operator new(bytes, std::align_val_t(64)));
            std::memset(data_, 0, bytes);
        }
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept { swap(other); }
    Image& operator=(Image&& other) noexcept {
        Image(std::move(other)).swap(*this);
        return *this;
    }
    ~Image() {
        if (data_ != nullptr) ::operator delete(data_, std::align_val_t(64));
    }
    void swap(Image& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(step_, other.step_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
    }

    View view() noexcept { return View(data_, step_, width_, height_); }
    ConstView view() const noexcept { return ConstView(data_, step_, width_, height_); }
    operator View() noexcept { return view(); }
    operator ConstView() const noexcept { return view(); }

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    int32_t step() const noexcept { return step_; }
    int32_t width() const noexcept { return width_; }
    int32_t height() const noexcept { return height_; }
    ImageSize size() const noexcept { return ImageSize{width_, height_}; }
    uint8_t* row(int32_t y) noexcept { return data_ + int64_t(y) * step_; }
    const uint8_t* row(int32_t y) const noexcept { return data_ + int64_t(y) * step_; }

private:
    uint8_t* data_ = nullptr;
    int32_t step_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

using PlaneImage = Image<1>;
using Pixel3Image = Image<3>;
using BgraImage = Image<4>;
using Packed422Image = Image<2, Packed422Tag>;

// NV12 (or NV21) with its own planes.
class Nv12Image {
public:
    Nv12Image() noexcept = default;
    Nv12Image(int32_t width, int32_t height)
        : luma_(width, height), chroma_(detail::HalfUp(width), detail::HalfUp(height)) {}
    Nv12View view() noexcept { return Nv12View(luma_.view(), chroma_.view()); }
    ConstNv12View view() const noexcept { return ConstNv12View(luma_.view(), chroma_.view()); }
    operator Nv12View() noexcept { return view(); }
    operator ConstNv12View() const noexcept { return view(); }
    int32_t width() const noexcept { return luma_.width(); }
    int32_t height() const noexcept { return luma_.height(); }

private:
    Image<1> luma_;
    Image<2> chroma_;
};

// Three-plane 4:2:0 with its own planes.
class Yuv420Image {
public:
    Yuv420Image() noexcept = default;
    Yuv420Image(int32_t width, int32_t height)
        : y_(width, height), u_(detail::HalfUp(width), detail::HalfUp(height)),
          v_(detail::HalfUp(width), detail::HalfUp(height)) {}
    Yuv420View view() noexcept { return Yuv420View(y_.view(), u_.view(), v_.view()); }
    ConstYuv420View view() const noexcept { return ConstYuv420View(y_.view(), u_.view(), v_.view()); }
    operator Yuv420View() noexcept { return view(); }
    operator ConstYuv420View() const noexcept { return view(); }
    int32_t width() const noexcept { return y_.width(); }
    int32_t height() const noexcept { return y_.height(); }

private:
    Image<1> y_, u_, v_;
};

// ---------------------------------------------------------------------------
// Bands on several threads

// The thread count of a banded call. Threads(1) (and 0) is one plain call.
struct Threads {
    constexpr explicit Threads(unsigned n) noexcept : count(n) {}
    unsigned count;
};

namespace detail {

template <typename A, typename B>
constexpr bool SameSize(const A& a, const B& b) noexcept {
    return a.width() == b.width() && a.height() == b.height();
}
template <typename T>
constexpr bool SameSize420(const BasicNv12View<T>& v) noexcept {
    return HalfOf(v.chroma().width(), v.width()) && HalfOf(v.chroma().height(), v.height());
}
template <typename T>
constexpr bool SameSize420(const BasicYuv420View<T>& v) noexcept {
    for (int i = 1; i < 3; ++i)
        if (!HalfOf(v.plane(i).width(), v.width()) || !HalfOf(v.plane(i).height(), v.height())) return false;
    return true;
}

constexpr Result Mismatch() noexcept { return Result(static_cast<Status>(StatusCode::ViewSizeMismatch)); }

// A destination whose rows do not overlap one another, so that bands of it
// can be written at the same time.
template <typename T, int K, typename Tag>
constexpr bool RowsApart(const BasicView<T, K, Tag>& v) noexcept {
    const int64_t step = v.step() < 0 ? -int64_t(v.step()) : int64_t(v.step());
    return v.data() != nullptr && step >= v.rowBytes();
}
template <typename T>
constexpr bool RowsApart(const BasicNv12View<T>& v) noexcept {
    return RowsApart(v.luma()) && RowsApart(v.chroma());
}
template <typename T>
constexpr bool RowsApart(const BasicYuv420View<T>& v) noexcept {
    return RowsApart(v.plane(0)) && RowsApart(v.plane(1)) && RowsApart(v.plane(2));
}
template <typename T, int K, typename Tag>
constexpr bool Present(const BasicView<T, K, Tag>& v) noexcept {
    return v.data() != nullptr;
}
template <typename T>
constexpr bool Present(const BasicNv12View<T>& v) noexcept {
    return v.luma().data() != nullptr && v.chroma().data() != nullptr;
}
template <typename T>
constexpr bool Present(const BasicYuv420View<T>& v) noexcept {
    return v.plane(0).data() != nullptr && v.plane(1).data() != nullptr && v.plane(2).data() != nullptr;
}

// Splits rows 0 .. height - 1 into at most `threads` bands of whole units of
// `unit` rows (2 for the 4:2:0 formats; the odd last row of an odd height
// joins the last band) and calls band(first, count) for each, band 0 on the
// calling thread. `splittable` says the whole call passes the export's
// checks and its destination rows are apart; otherwise, or for one band,
// band(0, height) is the one call. The result is that of one call: a
// warning when any band warned.
template <typename Band>
Result RunBands(int32_t height, int32_t unit, Threads threads, bool splittable, const Band& band) {
    const int32_t units = height > 0 ? height / unit : 0;
    const int32_t n = int32_t(threads.count < unsigned(units) ? threads.count : unsigned(units));
    if (!splittable || n <= 1) return Result(band(0, height));
    auto start = [&](int32_t t) { return t == n ? height : unit * int32_t(int64_t(units) * t / n); };
    std::vector<Status> status;
    std::vector<std::thread> pool;
    try {
        status.assign(size_t(n), StatusOk);
        pool.reserve(size_t(n - 1));
    } catch (...) {
        return Result(band(0, height));
    }
    int32_t launched = 1;
    for (; launched < n; ++launched) {
        const int32_t t = launched;
        try {
            pool.emplace_back([&status, &band, t, first = start(t), last = start(t + 1)] {
                status[size_t(t)] = band(first, last - first);
            });
        } catch (...) {
            break;  // no more threads: the rest runs here
        }
    }
    status[0] = band(0, start(1));
    for (int32_t t = launched; t < n; ++t) status[size_t(t)] = band(start(t), start(t + 1) - start(t));
    for (std::thread& th : pool) th.join();
    Status out = StatusOk;
    for (Status s : status) {
        if (s < 0) return Result(s);
        if (s > out) out = s;
    }
    return Result(out);
}

inline bool OrderInRange(const std::array<int32_t, 3>& order) noexcept {
    for (int32_t e : order)
        if (e < 0 || e > 2) return false;
    return true;
}
inline bool OrderInRange(const std::array<int32_t, 4>& order) noexcept {
    for (int32_t e : order)
        if (e < 0) return false;
    return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The functions, one per export, in the order of pixmill.h. Each returns the
// export's status (or ViewSizeMismatch). The forms taking Threads convert
// the frame in horizontal bands, one thread a band, with exactly the bytes
// and the status of one call; they call the export once when the call would
// fail, when the frame is too small to split, or when destination rows
// overlap (a zero step, for example).

// 1: every pixel of dst set to value (B | G << 8 | R << 16 | A << 24).
inline Result SetPixels32(uint32_t value, BgraView dst) noexcept {
    return Result(::SetPixels32(value, dst.data(), dst.step(), dst.size()));
}
inline Result SetPixels32(uint32_t value, BgraView dst, Threads threads) {
    const bool split = detail::RowsApart(dst) && dst.width() > 0;
    return detail::RunBands(dst.height(), 1, threads, split, [&](int32_t first, int32_t count) {
        const BgraView d = dst.sliceRows(first, count);
        return ::SetPixels32(value, d.data(), d.step(), d.size());
    });
}

namespace detail {

template <typename S, typename D, typename Call>
Result Rowwise(S src, D dst, const Call& call) noexcept {
    if (!SameSize(src, dst)) return Mismatch();
    return Result(call(src, dst));
}
template <typename S, typename D, typename Call>
Result RowwiseBands(S src, D dst, Threads threads, bool valid, const Call& call) {
    if (!SameSize(src, dst)) return Mismatch();
    const bool split = valid && Present(src) && RowsApart(dst) && dst.width() > 1;
    return RunBands(dst.height(), 1, threads, split, [&](int32_t first, int32_t count) {
        return call(src.sliceRows(first, count), dst.sliceRows(first, count));
    });
}

}  // namespace detail

#define PIXMILL_ROWWISE(Name, SrcView, DstView)                                                              \
    inline Result Name(SrcView src, DstView dst) noexcept {                                                 \
        return detail::Rowwise(src, dst, [](SrcView s, DstView d) {                                          \
            return ::Name(s.data(), s.step(), d.data(), d.step(), d.size());                                 \
        });                                                                                                  \
    }                                                                                                        \
    inline Result Name(SrcView src, DstView dst, Threads threads) {                                          \
        return detail::RowwiseBands(src, dst, threads, true, [](SrcView s, DstView d) {                      \
            return ::Name(s.data(), s.step(), d.data(), d.step(), d.size());                                 \
        });                                                                                                  \
    }

// 2, 3: row copies of one-byte and four-byte pixels.
PIXMILL_ROWWISE(CopyImage8, ConstPlaneView, PlaneView)
PIXMILL_ROWWISE(CopyImage32, ConstBgraView, BgraView)
// 17: three-byte pixels into bytes 0 to 2 of four-byte pixels; byte 3 kept.
PIXMILL_ROWWISE(CopyPixels3To4, ConstPixel3View, BgraView)

#undef PIXMILL_ROWWISE

// 4: channel 0 to 3 of every four-byte pixel into a plane (a channel
// outside 0 to 3 is StatusChannelOrderError).
inline Result CopyChannel4To1(ConstBgraView src, int channel, PlaneView dst) noexcept {
    if (!detail::SameSize(src, dst)) return detail::Mismatch();
    if (channel < 0 || channel > 3) return Result(StatusChannelOrderError);
    const uint8_t* s = src.data() == nullptr ? nullptr : src.data() + channel;
    return Result(::CopyChannel4To1(s, src.step(), dst.data(), dst.step(), dst.size()));
}
inline Result CopyChannel4To1(ConstBgraView src, int channel, PlaneView dst, Threads threads) {
    if (channel < 0 || channel > 3) return detail::SameSize(src, dst) ? Result(StatusChannelOrderError) : detail::Mismatch();
    return detail::RowwiseBands(src, dst, threads, true, [channel](ConstBgraView s, PlaneView d) {
        return ::CopyChannel4To1(s.data() == nullptr ? nullptr : s.data() + channel, s.step(), d.data(), d.step(),
                                 d.size());
    });
}

// 5: four planes, which share one step, into one four-byte image.
inline Result MergePlanes4(const std::array<ConstPlaneView, 4>& planes, BgraView dst) noexcept {
    for (const ConstPlaneView& p : planes)
        if (!detail::SameSize(p, dst) || p.step() != planes[0].step()) return detail::Mismatch();
    const uint8_t* const ptrs[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    return Result(::MergePlanes4(ptrs, planes[0].step(), dst.data(), dst.step(), dst.size()));
}
inline Result MergePlanes4(const std::array<ConstPlaneView, 4>& planes, BgraView dst, Threads threads) {
    for (const ConstPlaneView& p : planes)
        if (!detail::SameSize(p, dst) || p.step() != planes[0].step()) return detail::Mismatch();
    bool split = detail::RowsApart(dst) && dst.width() > 1;
    for (const ConstPlaneView& p : planes) split = split && p.data() != nullptr;
    return detail::RunBands(dst.height(), 1, threads, split, [&](int32_t first, int32_t count) {
        const uint8_t* const ptrs[4] = {planes[0].sliceRows(first, count).data(), planes[1].sliceRows(first, count).data(),
                                        planes[2].sliceRows(first, count).data(), planes[3].sliceRows(first, count).data()};
        const BgraView d = dst.sliceRows(first, count);
        return ::MergePlanes4(ptrs, planes[0].step(), d.data(), d.step(), d.size());
    });
}

// 6: a four-byte image into four planes, which share one step.
inline Result SplitPlanes4(ConstBgraView src, const std::array<PlaneView, 4>& planes) noexcept {
    for (const PlaneView& p : planes)
        if (!detail::SameSize(p, src) || p.step() != planes[0].step()) return detail::Mismatch();
    uint8_t* const ptrs[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    return Result(::SplitPlanes4(src.data(), src.step(), ptrs, planes[0].step(), src.size()));
}
inline Result SplitPlanes4(ConstBgraView src, const std::array<PlaneView, 4>& planes, Threads threads) {
    for (const PlaneView& p : planes)
        if (!detail::SameSize(p, src) || p.step() != planes[0].step()) return detail::Mismatch();
    bool split = src.data() != nullptr && src.width() > 1;
    for (const PlaneView& p : planes) split = split && detail::RowsApart(p);
    return detail::RunBands(src.height(), 1, threads, split, [&](int32_t first, int32_t count) {
        uint8_t* const ptrs[4] = {planes[0].sliceRows(first, count).data(), planes[1].sliceRows(first, count).data(),
                                  planes[2].sliceRows(first, count).data(), planes[3].sliceRows(first, count).data()};
        const ConstBgraView s = src.sliceRows(first, count);
        return ::SplitPlanes4(s.data(), s.step(), ptrs, planes[0].step(), s.size());
    });
}

// 7: uniform noise between low and high added to bytes 0 to 2 of every
// pixel, in place; seed carries the generator from call to call. One
// sequence over the whole image, so there is no banded form.
inline Result AddUniformNoise4(BgraView image, uint8_t low, uint8_t high, uint32_t& seed) noexcept {
    return Result(::AddUniformNoise4(image.data(), image.step(), image.size(), low, high, &seed));
}

// 8, 9, 10: encoders, BGRA to studio-range YCbCr 4:2:0, full-range YUV
// 4:2:0 and NV12.
inline Result BgraToYCbCr420(ConstBgraView src, Yuv420View dst) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(dst)) return detail::Mismatch();
    uint8_t* const planes[3] = {dst.plane(0).data(), dst.plane(1).data(), dst.plane(2).data()};
    const int32_t steps[3] = {dst.plane(0).step(), dst.plane(1).step(), dst.plane(2).step()};
    return Result(::BgraToYCbCr420(src.data(), src.step(), planes, steps, src.size()));
}
inline Result BgraToYuv420(ConstBgraView src, Yuv420View dst) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(dst)) return detail::Mismatch();
    uint8_t* const planes[3] = {dst.plane(0).data(), dst.plane(1).data(), dst.plane(2).data()};
    const int32_t steps[3] = {dst.plane(0).step(), dst.plane(1).step(), dst.plane(2).step()};
    return Result(::BgraToYuv420(src.data(), src.step(), planes, steps, src.size()));
}
inline Result BgraToNv12(ConstBgraView src, Nv12View dst) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(dst)) return detail::Mismatch();
    return Result(::BgraToNv12(src.data(), src.step(), dst.luma().data(), dst.luma().step(), dst.chroma().data(),
                               dst.chroma().step(), src.size()));
}

// 11, 12, 13: decoders of 4:2:0 to BGRA with the given alpha byte.
inline Result Nv12ToBgra(ConstNv12View src, BgraView dst, uint8_t alpha) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(src)) return detail::Mismatch();
    return Result(::Nv12ToBgra(src.luma().data(), src.luma().step(), src.chroma().data(), src.chroma().step(),
                               dst.data(), dst.step(), dst.size(), alpha));
}
inline Result Nv21ToBgra(ConstNv21View src, BgraView dst, uint8_t alpha) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(src)) return detail::Mismatch();
    return Result(::Nv21ToBgra(src.luma().data(), src.luma().step(), src.chroma().data(), src.chroma().step(),
                               dst.data(), dst.step(), dst.size(), alpha));
}
inline Result YCbCr420ToBgra(ConstYuv420View src, BgraView dst, uint8_t alpha) noexcept {
    if (!detail::SameSize(src, dst) || !detail::SameSize420(src)) return detail::Mismatch();
    const uint8_t* const planes[3] = {src.plane(0).data(), src.plane(1).data(), src.plane(2).data()};
    const int32_t steps[3] = {src.plane(0).step(), src.plane(1).step(), src.plane(2).step()};
    return Result(::YCbCr420ToBgra(planes, steps, dst.data(), dst.step(), dst.size(), alpha));
}

namespace detail {

// Bands of row pairs for a 4:2:0 call `call(src band, dst band)`.
template <typename S, typename D, typename Call>
Result PairBands(S src, D dst, Threads threads, const Call& call) {
    if (!SameSize(src, dst)) return Mismatch();
    const bool split = Present(src) && RowsApart(dst) && dst.width() > 1;
    return RunBands(dst.height(), 2, threads, split, [&](int32_t first, int32_t count) {
        return call(src.sliceRows(first, count), dst.sliceRows(first, count));
    });
}

}  // namespace detail

inline Result BgraToYCbCr420(ConstBgraView src, Yuv420View dst, Threads threads) {
    if (!detail::SameSize420(dst)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [](ConstBgraView s, Yuv420View d) {
        return BgraToYCbCr420(s, d).status();
    });
}
inline Result BgraToYuv420(ConstBgraView src, Yuv420View dst, Threads threads) {
    if (!detail::SameSize420(dst)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [](ConstBgraView s, Yuv420View d) {
        return BgraToYuv420(s, d).status();
    });
}
inline Result BgraToNv12(ConstBgraView src, Nv12View dst, Threads threads) {
    if (!detail::SameSize420(dst)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [](ConstBgraView s, Nv12View d) {
        return BgraToNv12(s, d).status();
    });
}
inline Result Nv12ToBgra(ConstNv12View src, BgraView dst, uint8_t alpha, Threads threads) {
    if (!detail::SameSize420(src)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [alpha](ConstNv12View s, BgraView d) {
        return Nv12ToBgra(s, d, alpha).status();
    });
}
inline Result Nv21ToBgra(ConstNv21View src, BgraView dst, uint8_t alpha, Threads threads) {
    if (!detail::SameSize420(src)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [alpha](ConstNv21View s, BgraView d) {
        return Nv21ToBgra(s, d, alpha).status();
    });
}
inline Result YCbCr420ToBgra(ConstYuv420View src, BgraView dst, uint8_t alpha, Threads threads) {
    if (!detail::SameSize420(src)) return detail::Mismatch();
    return detail::PairBands(src, dst, threads, [alpha](ConstYuv420View s, BgraView d) {
        return YCbCr420ToBgra(s, d, alpha).status();
    });
}

// 14, 15, 16: decoders of packed 4:2:2 to BGRA with the given alpha byte.
#define PIXMILL_PACKED(Name)                                                                                   \
    inline Result Name(ConstPacked422View src, BgraView dst, uint8_t alpha) noexcept {                        \
        return detail::Rowwise(src, dst, [alpha](ConstPacked422View s, BgraView d) {                           \
            return ::Name(s.data(), s.step(), d.data(), d.step(), d.size(), alpha);                            \
        });                                                                                                    \
    }                                                                                                          \
    inline Result Name(ConstPacked422View src, BgraView dst, uint8_t alpha, Threads threads) {                \
        return detail::RowwiseBands(src, dst, threads, true, [alpha](ConstPacked422View s, BgraView d) {       \
            return ::Name(s.data(), s.step(), d.data(), d.step(), d.size(), alpha);                            \
        });                                                                                                    \
    }
PIXMILL_PACKED(YvyuToBgra)
PIXMILL_PACKED(Yuy2ToBgra)
PIXMILL_PACKED(UyvyToBgra)
#undef PIXMILL_PACKED

// 18: bytes 0 to 2 of every four-byte pixel rebuilt from source bytes
// order[0], order[1], order[2]; byte 3 kept. src and dst may be one image.
inline Result SwapChannels3(ConstBgraView src, BgraView dst, const std::array<int32_t, 3>& order) noexcept {
    if (!detail::SameSize(src, dst)) return detail::Mismatch();
    return Result(::SwapChannels3(src.data(), src.step(), dst.data(), dst.step(), dst.size(), order.data()));
}
inline Result SwapChannels3(ConstBgraView src, BgraView dst, const std::array<int32_t, 3>& order, Threads threads) {
    // In place, bands are apart only when both images walk the same rows.
    const bool valid = src.step() != 0 && dst.step() != 0 && detail::OrderInRange(order) &&
                       (src.data() != dst.data() || src.step() == dst.step());
    return detail::RowwiseBands(src, dst, threads, valid, [&order](ConstBgraView s, BgraView d) {
        return ::SwapChannels3(s.data(), s.step(), d.data(), d.step(), d.size(), order.data());
    });
}

// 19: three-byte pixels into four-byte pixels: destination byte k takes
// source channel order[k] (0 to 2), fill (3), or keeps its value (4 or more).
inline Result SwapChannels3To4(ConstPixel3View src, BgraView dst, const std::array<int32_t, 4>& order,
                               uint8_t fill) noexcept {
    if (!detail::SameSize(src, dst)) return detail::Mismatch();
    return Result(::SwapChannels3To4(src.data(), src.step(), dst.data(), dst.step(), dst.size(), order.data(), fill));
}
inline Result SwapChannels3To4(ConstPixel3View src, BgraView dst, const std::array<int32_t, 4>& order, uint8_t fill,
                               Threads threads) {
    const bool valid = src.step() != 0 && dst.step() != 0 && detail::OrderInRange(order);
    return detail::RowwiseBands(src, dst, threads, valid, [&order, fill](ConstPixel3View s, BgraView d) {
        return ::SwapChannels3To4(s.data(), s.step(), d.data(), d.step(), d.size(), order.data(), fill);
    });
}

}  // namespace pixmill

// StatusCode values convert to std::error_code.
template <>
struct std::is_error_code_enum<pixmill::StatusCode> : std::true_type {};

#endif  // PIXMILL_HPP
