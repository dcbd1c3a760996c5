// A C++ program using the installed library through pixmill.hpp: decodes an
// NV12 frame in bands on three threads and in one call, checks that both
// agree and that errors come back as error codes and exceptions.
#include <pixmill.hpp>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

int main() {
    const int32_t w = 34, h = 15;
    std::vector<uint8_t> frame(size_t(w) * h + 2 * 17 * 8);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + 3);
    const auto nv12 = pixmill::ConstNv12View::contiguous(frame, w, h);
    pixmill::BgraImage once(w, h), banded(w, h);
    int failures = 0;

    const pixmill::Result a = pixmill::Nv12ToBgra(nv12, once, 255);
    const pixmill::Result b = pixmill::Nv12ToBgra(nv12, banded, 255, pixmill::Threads(3));
    if (!a.oddSize() || a != b) failures++;
    for (int32_t y = 0; y < h; ++y)
        if (std::memcmp(once.row(y), banded.row(y), size_t(4) * w) != 0) failures++;
    if (once.row(0)[3] != 255) failures++;

    const pixmill::Result bad = pixmill::CopyImage32(once, banded.view().rows(0, 2));
    if (bad.error() != pixmill::StatusCode::ViewSizeMismatch) failures++;
    try {
        pixmill::SetPixels32(0, pixmill::BgraView(nullptr, 4, 1, 1)).check();
        failures++;
    } catch (const std::system_error& e) {
        if (e.code() != pixmill::StatusCode::NullPointer) failures++;
    }
    std::printf("C++ consumer: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
