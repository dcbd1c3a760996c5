/*
 * Converts a picture or a stream of frames from one pixel format to another. Parse turns the
 * arguments into Options and decides whether the samples can be moved unchanged; Run then picks a
 * reader and a writer and loops over the frames. A repack goes from NextRaw to WriteRaw, while
 * other conversions pass through BGRA, where cropping, channel swap and noise are applied in that
 * order. Readers and writers keep a reference to the Options, which must outlive them. Errors are
 * thrown through Fail and reported by Convert, and the output gets its final name only after the
 * last frame is written.
 */
#include "cli/convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/formats.h"
#include "cli/png_io.h"
#include "cli/repack.h"
#include "pixmill.h"

namespace pixmill::cli {
namespace {

struct Options {
    std::string input, output;
    // Null until an option or the file extension decides it; Parse does not return while either
    // format is null.
    const FormatInfo* from = nullptr;
    const FormatInfo* to = nullptr;
    int width = 0, height = 0;
    bool haveAlpha = false;
    uint8_t alpha = 255;
    bool noise = false;
    uint8_t noiseLow = 0, noiseHigh = 0;
    uint32_t noiseSeed = 1;
    // A negative first entry means no swap was asked for; after --swap all four entries are 0 to
    // 3.
    int swap[4] = {-1, -1, -1, -1};
    bool swapAlpha = false;
    bool crop = false;
    int threads = 1;
    bool quiet = false;
    bool assumeStudio = false;
    bool repack = false;  // YUV to YUV: samples moved, no colour conversion
};

// Throwing, rather than exiting, lets the destructors run, and OutputFiles depends on that to
// remove its temporary files.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Accepts a decimal number only if it uses up the whole string, so "12x" is refused.
int ParseInt(const std::string& s, const char* what, long lo, long hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The empty string needs its own test, because strtol would leave end on the terminator and
    // return 0, which looks like a valid number. errno catches values too large for a long.
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        Fail(std::string("bad ") + what + " '" + s + "' (expected " + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return int(v);
}

// Keeps empty parts: "1::2" gives three parts and an empty string gives one, so callers can rely
// on at least one element.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        // When no separator is left, at is npos and the count is huge; substr cuts it to the end
        // of the string.
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

const char* kUsage =
    "usage: pixmill convert INPUT OUTPUT [options]\n"
    "  --from FORMAT, --to FORMAT   override the format the file extension gives\n"
    "  --size WxH                   frame size of raw input (required for raw formats)\n"
    "  --alpha A                    alpha byte 0..255 of every output pixel\n"
    "  --noise LOW:HIGH[:SEED]      add uniform noise in [LOW, HIGH] to B, G and R\n"
    "  --swap ORDER                 reorder channels, e.g. 2,1,0 swaps blue and red;\n"
    "                               entry i names the source channel of channel i (0 B, 1 G, 2 R, 3 A)\n"
    "  --crop                       drop an odd last row or column where a 4:2:0 format needs even sizes\n"
    "                               (the encoders do; repacks between YUV layouts keep odd sizes)\n"
    "  --threads N                  convert each frame in N bands of row pairs\n"
    "  --quiet                      no progress bar\n"
    "  --assume-studio-range        decode a Y4M stream that declares full range (XCOLORRANGE=FULL)\n"
    "                               as studio range; without it such a stream is refused for\n"
    "                               decoding (repacks pass it through unchanged)\n"
    "Between YUV layouts of the same subsampling (4:2:0: y4m, i420, nv12, nv21; packed 4:2:2:\n"
    "yuy2, yvyu, uyvy) the samples are moved unchanged, at any width and height. From packed\n"
    "4:2:2 to 4:2:0 luma is kept and each chroma sample is the rounded average (a + b + 1) / 2\n"
    "of the samples of rows 2k and 2k+1 (an odd last row's chroma as it is). --noise and\n"
    "--swap work on BGRA pixels and make such a conversion go through BGRA.\n"
    "OUTPUT may hold %d (printf style) to write one PNG per frame of a multi-frame input.\n"
    "formats:\n";

// Options and file names may come in any order, and a repeated option overrides the earlier one.
// Checks that need both formats wait until all arguments are read.
Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so each option must call it exactly once
        // per value.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "--from" || a == "--to") {
            const std::string name = value();
            const FormatInfo* f = FindFormat(name);
            if (!f) Fail("unknown format '" + name + "'; known formats:\n" + FormatTable());
            (a == "--from" ? o.from : o.to) = f;
        } else if (a == "--size") {
            const auto wh = Split(value(), 'x');
            if (wh.size() != 2) Fail("--size takes WxH, e.g. 1920x1080");
            // With at most 32768 pixels a row, a BGRA step is at most 131,072 bytes and fits an
            // int easily.
            o.width = ParseInt(wh[0], "width", 1, 1 << 15);
            o.height = ParseInt(wh[1], "height", 1, 1 << 15);
        } else if (a == "--alpha") {
            o.haveAlpha = true;
            o.alpha = uint8_t(ParseInt(value(), "alpha", 0, 255));
        } else if (a == "--noise") {
            const auto parts = Split(value(), ':');
            if (parts.size() < 2 || parts.size() > 3) Fail("--noise takes LOW:HIGH[:SEED]");
            o.noise = true;
            o.noiseLow = uint8_t(ParseInt(parts[0], "noise low", 0, 255));
            o.noiseHigh = uint8_t(ParseInt(parts[1], "noise high", 0, 255));
            if (parts.size() == 3) o.noiseSeed = uint32_t(std::strtoul(parts[2].c_str(), nullptr, 10));
        } else if (a == "--swap") {
            const auto parts = Split(value(), ',');
            if (parts.size() < 3 || parts.size() > 4) Fail("--swap takes three or four channel numbers, e.g. 2,1,0");
            // A three-entry order gets 3 as its last entry, so "2,1,0" is stored as 2, 1, 0, 3;
            // swapAlpha records which form was given.
            for (int c = 0; c < 4; ++c)
                o.swap[c] = c < int(parts.size()) ? ParseInt(parts[c], "channel", 0, 3) : 3;
            o.swapAlpha = parts.size() == 4;
        } else if (a == "--crop") {
            o.crop = true;
        } else if (a == "--threads") {
            o.threads = ParseInt(value(), "thread count", 1, 256);
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--assume-studio-range") {
            o.assumeStudio = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s%s", kUsage, FormatTable().c_str());
            std::exit(0);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            Fail("unknown option " + a);
        } else {
            // A lone "-" also ends up here and counts as a file name.
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) Fail(std::string("expected INPUT and OUTPUT\n") + kUsage + FormatTable());
    o.input = positional[0];
    o.output = positional[1];
    // The extension is consulted only when no explicit format was given.
    if (!o.from) o.from = FormatFromPath(o.input);
    if (!o.to) o.to = FormatFromPath(o.output);
    if (!o.from) Fail("cannot tell the format of '" + o.input + "' from its name; use --from (known:\n" + FormatTable() + ")");
    if (!o.to) Fail("cannot tell the format of '" + o.output + "' from its name; use --to (known:\n" + FormatTable() + ")");
    if (!o.from->readable) Fail(std::string("pixmill cannot read ") + o.from->name + " (" + o.from->description + ")");
    const bool pixelOps = o.noise || o.swap[0] >= 0;
    // Noise and swap need BGRA pixels, so they turn the repack off even between two layouts that
    // allow it. Run and the Y4M reader and writer all branch on this flag.
    o.repack = CanRepack(o.from->format, o.to->format) && !pixelOps;
    // A format without an encoder can still be an output when the samples only need moving.
    if (!o.to->writable && !o.repack)
        Fail(std::string("pixmill cannot write ") + o.to->name + " from " + o.from->name +
             ": the library has no encoder for it (" + o.to->description + ")" +
             (pixelOps && CanRepack(o.from->format, o.to->format) ? "; --noise and --swap need BGRA pixels" : ""));
    // PNG and Y4M carry their own dimensions; other inputs have no header. Testing the width is
    // enough, since --size sets both values and neither may be 0.
    const bool rawIn = o.from->format != Format::Png && o.from->format != Format::Y4m;
    if (rawIn && o.width == 0) Fail(std::string("raw ") + o.from->name + " input needs --size WxH");
    return o;
}

// Everything written goes to a temporary name first; only a complete
// conversion is renamed into place.
class OutputFiles {
public:
    // Runs on failure as well, while the exception unwinds Run, and then deletes whatever was
    // added but not committed.
    ~OutputFiles() {
        if (!committed_)
            for (const auto& f : files_) std::remove(f.temp.c_str());
    }
    std::string Add(const std::string& path) {
        // The process id keeps two simultaneous runs apart, and staying in the target's directory
        // lets rename work within one file system. With id 1234, out.png is written as
        // out.png.partial-1234.
        files_.push_back({path, path + ".partial-" + std::to_string(getpid())});
        return files_.back().temp;
    }
    // Files must be complete and closed first. The renames go in order, and if one fails those
    // before it stay in place while the destructor removes the remaining temporary names.
    void Commit() {
        for (const auto& f : files_)
            if (std::rename(f.temp.c_str(), f.path.c_str()) != 0) Fail("cannot rename into " + f.path);
        committed_ = true;
    }

private:
    struct File {
        std::string path, temp;
    };
    std::vector<File> files_;
    bool committed_ = false;
};

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const std::string& path, const char* mode) {
    File f(std::fopen(path.c_str(), mode));
    if (!f) Fail("cannot open " + path + ": " + std::strerror(errno));
    return f;
}

// ---- input --------------------------------------------------------------

class Reader {
public:
    virtual ~Reader() = default;
    // Next frame as contiguous BGRA; false at the end.
    virtual bool Next(std::vector<uint8_t>& bgra) = 0;
    // Next frame in the input's own layout (raw YUV and Y4M input); false at the end.
    virtual bool NextRaw(std::vector<uint8_t>&) { throw std::logic_error("no raw frames"); }
    // A value of -1 means the length is unknown, and Progress then shows a bare count.
    virtual long long FrameCount() const { return -1; }
    // RawReader and Y4mReader set these in their constructors, PngReader only in Next, so they
    // should be read after a frame has been fetched.
    int width = 0, height = 0;
};

class PngReader : public Reader {
public:
    PngReader(const Options& o) : o_(o) {}
    bool Next(std::vector<uint8_t>& bgra) override {
        if (done_) return false;
        // A PNG holds one picture, so the second call reports the end.
        done_ = true;
        if (o_.haveAlpha) {
            // Colour bytes from the file, alpha from the caller: fill, then copy
            // three bytes a pixel keeping byte 3.
            const std::vector<uint8_t> bgr = ReadPngBgr(o_.input, &width, &height);
            bgra.resize(size_t(width) * height * 4);
            const ImageSize size{width, height};
            // The fill writes whole pixels and so must come before the copy. An alpha of 128 gives
            // 0x80000000, whose top byte is byte 3 of a pixel in little-endian memory.
            if (SetPixels32(uint32_t(o_.alpha) << 24, bgra.data(), 4 * width, size) < 0 ||
                CopyPixels3To4(bgr.data(), 3 * width, bgra.data(), 4 * width, size) < 0)
                Fail("widening the picture failed");
        } else {
            Picture p = ReadPng(o_.input);
            width = p.width;
            height = p.height;
            bgra = std::move(p.bgra);
        }
        return true;
    }
    long long FrameCount() const override { return 1; }

private:
    const Options& o_;
    bool done_ = false;
};

class RawReader : public Reader {
public:
    RawReader(const Options& o) : o_(o), file_(Open(o.input, "rb")) {
        width = o.width;
        height = o.height;
        frameBytes_ = FrameBytes(o.from->format, width, height);
        struct stat st{};
        // Only a regular file has a size that can be checked in advance; for a pipe frames_ stays
        // -1 and truncation is noticed while reading.
        if (fstat(fileno(file_.get()), &st) == 0 && S_ISREG(st.st_mode)) {
            // Zero is a multiple of any frame size, so an empty file would pass the next test.
            if (st.st_size == 0) Fail(o.input + " is empty");
            if (size_t(st.st_size) % frameBytes_ != 0)
                Fail(o.input + ": its size, " + std::to_string(st.st_size) + " bytes, does not match " +
                     o.from->name + " frames of " + std::to_string(width) + "x" + std::to_string(height) + " (" +
                     std::to_string(frameBytes_) + " bytes each)");
            // An i420 frame of 1920x1080 takes 3,110,400 bytes, so a file of 31,104,000 bytes
            // holds 10 frames.
            frames_ = (long long)(size_t(st.st_size) / frameBytes_);
        }
    }
    bool NextRaw(std::vector<uint8_t>& frame) override {
        frame.resize(frameBytes_);
        const size_t got = std::fread(frame.data(), 1, frameBytes_, file_.get());
        // Only a read that yields nothing at the end of the file is a normal end; a partial frame
        // is an error.
        if (got == 0 && std::feof(file_.get())) return false;
        if (got != frameBytes_) Fail(o_.input + " is truncated: its last frame has " + std::to_string(got) + " of " +
                                     std::to_string(frameBytes_) + " bytes");
        return true;
    }
    bool Next(std::vector<uint8_t>& bgra) override {
        // Decoding builds on the raw read, and frame_ keeps its storage from one frame to the
        // next.
        if (!NextRaw(frame_)) return false;
        bgra.resize(size_t(width) * height * 4);
        DecodeFrame(o_.from->format, frame_.data(), width, height, o_.alpha, bgra.data(), o_.threads);
        return true;
    }
    long long FrameCount() const override { return frames_; }

private:
    const Options& o_;
    File file_;
    size_t frameBytes_ = 0;
    long long frames_ = -1;
    std::vector<uint8_t> frame_;
};

// YUV4MPEG2 with 8-bit 4:2:0 chroma of any siting.
class Y4mReader : public Reader {
public:
    Y4mReader(const Options& o) : o_(o), file_(Open(o.input, "rb")) {
        // The header is parsed in the constructor so that width, height, rate and aspect are known
        // before the first frame and before a writer is created.
        header = Line();
        const auto fields = Split(header, ' ');
        if (fields.empty() || fields[0] != "YUV4MPEG2") Fail(o.input + " is not a YUV4MPEG2 stream");
        bool interlaced = false, fullRange = false;
        for (size_t i = 1; i < fields.size(); ++i) {
            const std::string& f = fields[i];
            // Two spaces in a row produce an empty field, and the tests below look at f[0].
            if (f.empty()) continue;
            if (f[0] == 'W') width = ParseInt(f.substr(1), "Y4M width", 1, 1 << 15);
            if (f[0] == 'H') height = ParseInt(f.substr(1), "Y4M height", 1, 1 << 15);
            // Kept as text, so a ratio such as 30000:1001 reaches the output header unchanged.
            if (f[0] == 'F') rate = f.substr(1);
            if (f[0] == 'A') aspect = f.substr(1);
            if (f[0] == 'C' && f != "C420" && f != "C420jpeg" && f != "C420paldv" && f != "C420mpeg2")
                Fail(o.input + ": chroma layout " + f + " is not supported (pixmill reads 8-bit 4:2:0 streams: " +
                     "C420, C420jpeg, C420paldv, C420mpeg2 or no C tag)");
            if (f[0] == 'I' && f != "Ip" && f != "I?") interlaced = true;
            if (f == "XCOLORRANGE=FULL") fullRange = true;
        }
        // ParseInt refuses 0, so a zero here means that the tag was absent.
        if (width == 0 || height == 0) Fail(o.input + ": Y4M header without W and H");
        if (!o.repack) {
            // Decoding to BGRA: the decoders read progressive studio-range
            // 4:2:0 of even sizes. Repacks move the samples as they are.
            if (interlaced) Fail(o.input + ": interlaced streams are decoded only as repacks to another YUV layout");
            if (fullRange && !o.assumeStudio)
                Fail(o.input + ": the stream declares full range (XCOLORRANGE=FULL) and the decoders are studio "
                     "range; pass --assume-studio-range to decode it anyway");
            if (width % 2 || height % 2)
                Fail(o.input + ": y4m frames need an even width and height to decode (" + std::to_string(width) + "x" +
                     std::to_string(height) + " given)");
        }
    }
    bool NextRaw(std::vector<uint8_t>& frame) override {
        // Looks one byte ahead: the end of the file between frames finishes the stream, while an
        // end inside the line or the samples is reported as truncation.
        int c = std::fgetc(file_.get());
        if (c == EOF) return false;
        std::ungetc(c, file_.get());
        frameTag = Line();
        // Only the first five characters are compared, so frame parameters after FRAME are
        // accepted, and they stay in frameTag for a Y4M to Y4M repack.
        if (frameTag.compare(0, 5, "FRAME") != 0)
            Fail(o_.input + ": expected FRAME, found '" + frameTag.substr(0, 16) + "'");
        frame.resize(FrameBytes(Format::Y4m, width, height));
        if (std::fread(frame.data(), 1, frame.size(), file_.get()) != frame.size())
            Fail(o_.input + " is truncated inside a frame");
        return true;
    }
    bool Next(std::vector<uint8_t>& bgra) override {
        if (!NextRaw(frame_)) return false;
        bgra.resize(size_t(width) * height * 4);
        DecodeFrame(Format::Y4m, frame_.data(), width, height, o_.alpha, bgra.data(), o_.threads);
        return true;
    }
    std::string header, frameTag;        // the stream header and the last frame's line, as read
    // These values stand when the header has no F or A field.
    std::string rate = "25:1", aspect = "1:1";

private:
    // Returns the text up to the newline, without it.
    std::string Line() {
        std::string s;
        for (int c; (c = std::fgetc(file_.get())) != '\n';) {
            if (c == EOF) Fail(o_.input + " is truncated");
            // Keeps a file without newlines from being read into memory as one endless line.
            if (s.size() > 4096) Fail(o_.input + ": Y4M header line too long");
            s.push_back(char(c));
        }
        return s;
    }
    const Options& o_;
    File file_;
    std::vector<uint8_t> frame_;
};

// ---- output -------------------------------------------------------------

class Writer {
public:
    virtual ~Writer() = default;
    // The index counts frames from 0, and writers use it to recognise the first one.
    virtual void Write(const uint8_t* bgra, int width, int height, long long index) = 0;
};

class PngWriter : public Writer {
public:
    PngWriter(const Options& o, OutputFiles& files) : o_(o), files_(files) {}
    void Write(const uint8_t* bgra, int width, int height, long long index) override {
        std::string path = o_.output;
        // With a pattern each frame gets a file of its own: frame%04d.png and index 7 give
        // frame0007.png. Without one, only index 0 is accepted.
        if (path.find('%') != std::string::npos) {
            char name[4096];
            std::snprintf(name, sizeof name, o_.output.c_str(), int(index));
            path = name;
        } else if (index > 0) {
            Fail("the input has several frames but a PNG holds one; give OUTPUT a %d, e.g. frame%04d.png");
        }
        // The picture is written under its temporary name, and each frame adds an entry that
        // Commit renames at the end.
        WritePng(files_.Add(path), bgra, width, height);
    }

private:
    const Options& o_;
    OutputFiles& files_;
};

class RawWriter : public Writer {
public:
    // `y4m` is the input stream when the input is Y4M.
    RawWriter(const Options& o, OutputFiles& files, const Y4mReader* y4m)
        : o_(o), file_(Open(files.Add(o.output), "wb")), y4m_(y4m) {}
    void Write(const uint8_t* bgra, int width, int height, long long index) override {
        // The header lines have to go out before the samples, so this precedes Put; for formats
        // other than Y4M it writes nothing.
        Headers(width, height, index);
        buffer_.resize(FrameBytes(o_.to->format, width, height));
        EncodeFrame(o_.to->format, bgra, width, height, buffer_.data(), o_.threads);
        Put();
    }
    // One frame in the input's layout, repacked into the output's.
    void WriteRaw(const uint8_t* frame, int width, int height, long long index) {
        Headers(width, height, index);
        buffer_.resize(FrameBytes(o_.to->format, width, height));
        RepackFrame(o_.from->format, frame, o_.to->format, buffer_.data(), width, height);
        Put();
    }
    ~RawWriter() override = default;
    // Flushes while an error can still be reported, because the closer ignores the result of
    // fclose. Run calls it before committing.
    void Close() {
        if (std::fflush(file_.get()) != 0) Fail("cannot write " + o_.output + ": " + std::strerror(errno));
    }

private:
    // A repack from Y4M to Y4M keeps the stream's header and frame lines as
    // they are (the samples are unchanged); an encoded stream keeps the
    // input's frame rate and aspect and declares what the encoders write.
    void Headers(int width, int height, long long index) {
        if (o_.to->format != Format::Y4m) return;
        // y4m_ is null unless the input is Y4M, so a repack from i420, for example, gets a newly
        // written header.
        const bool same = o_.repack && y4m_;
        if (index == 0) {
            if (same)
                std::fprintf(file_.get(), "%s\n", y4m_->header.c_str());
            else
                std::fprintf(file_.get(), "YUV4MPEG2 W%d H%d F%s Ip A%s C420jpeg XCOLORRANGE=LIMITED\n", width, height,
                             y4m_ ? y4m_->rate.c_str() : "25:1", y4m_ ? y4m_->aspect.c_str() : "1:1");
        }
        // Uses the line kept by the latest NextRaw, so each frame must be written before the next
        // one is read.
        std::fprintf(file_.get(), "%s\n", same ? y4m_->frameTag.c_str() : "FRAME");
    }
    void Put() {
        // A short count means the write failed, for instance on a full disk.
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size())
            Fail("cannot write " + o_.output + ": " + std::strerror(errno));
    }
    const Options& o_;
    File file_;
    const Y4mReader* y4m_;
    std::vector<uint8_t> buffer_;
};

void Progress(long long done, long long total, bool show) {
    if (!show) return;
    const int width = 30;
    if (total > 0) {
        // The product is computed as long long and rounded down: 50 of 200 frames fill 7 of the 30
        // cells. The carriage return redraws the same line each time.
        const int filled = int(width * done / total);
        std::fprintf(stderr, "\r[%s%s] %lld/%lld frames", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), done, total);
    } else {
        std::fprintf(stderr, "\r%lld frames", done);
    }
    std::fflush(stderr);
}

// Channel swap on BGRA. Three entries reorder blue, green and red in place
// and keep alpha; a fourth entry also moves alpha, by splitting the image into
// planes and merging them back in the new order.
void SwapChannels(std::vector<uint8_t>& bgra, int width, int height, const int order[4], bool withAlpha) {
    const ImageSize size{width, height};
    if (!withAlpha) {
        const int32_t order3[3] = {order[0], order[1], order[2]};
        // This form leaves alpha where it is, so 3 is not a valid source, although Parse lets it
        // through.
        for (int c = 0; c < 3; ++c)
            if (order3[c] > 2) Fail("a three-entry --swap takes channels 0 to 2");
        if (SwapChannels3(bgra.data(), 4 * width, bgra.data(), 4 * width, size, order3) < 0)
            Fail("swapping channels failed");
        return;
    }
    std::vector<uint8_t> planes(size_t(width) * height * 4);
    uint8_t* p[4];
    // The size_t cast keeps the offset from overflowing an int; at 32768x32768 the last plane
    // starts at 3,221,225,472.
    for (int c = 0; c < 4; ++c) p[c] = planes.data() + size_t(c) * width * height;
    if (SplitPlanes4(bgra.data(), 4 * width, p, width, size) < 0) Fail("splitting planes failed");
    // Only pointers are rearranged. With the order 3,2,1,0 output channel 0 reads the old alpha
    // plane; a repeated number simply makes two channels read the same plane.
    const uint8_t* reordered[4] = {p[order[0]], p[order[1]], p[order[2]], p[order[3]]};
    if (MergePlanes4(reordered, width, bgra.data(), 4 * width, size) < 0) Fail("merging planes failed");
}

void Run(const Options& o) {
    std::unique_ptr<Reader> reader;
    // Borrowed from the reader, which is declared before the writer and so outlives it.
    const Y4mReader* y4m = nullptr;
    switch (o.from->format) {
        case Format::Png: reader = std::make_unique<PngReader>(o); break;
        case Format::Y4m: {
            auto r = std::make_unique<Y4mReader>(o);
            // Taken before the move, after which r is null.
            y4m = r.get();
            reader = std::move(r);
            break;
        }
        default: {
            // Decoding 4:2:0 needs even sizes, whereas a repack accepts odd ones. The Y4M reader
            // makes the same check itself, since its size comes from the stream.
            if (!o.repack && o.from->subsampled420 && (o.width % 2 || o.height % 2))
                Fail(std::string(o.from->name) + " frames need an even width and height (" + std::to_string(o.width) +
                     "x" + std::to_string(o.height) + " given)");
            reader = std::make_unique<RawReader>(o);
        }
    }
    // Declared before the writer so that, on an error, the writer is destroyed first and closes
    // its file before the temporary name is removed.
    OutputFiles files;
    std::unique_ptr<Writer> writer;
    RawWriter* raw = nullptr;
    if (o.to->format == Format::Png) {
        writer = std::make_unique<PngWriter>(o, files);
    } else {
        auto w = std::make_unique<RawWriter>(o, files, y4m);
        raw = w.get();
        writer = std::move(w);
    }
    // No bar is drawn when standard error is redirected, which keeps carriage returns out of log
    // files.
    const bool bar = !o.quiet && isatty(STDERR_FILENO);
    long long index = 0;
    if (o.repack) {
        // The samples of each frame moved from the input's layout into the output's.
        std::vector<uint8_t> frame;
        while (reader->NextRaw(frame)) {
            // The writer gets the index of this frame, and Progress then sees the number of frames
            // done.
            raw->WriteRaw(frame.data(), reader->width, reader->height, index++);
            Progress(index, reader->FrameCount(), bar);
        }
    } else {
        // Lives outside the loop, so the noise calls for all frames share one seed variable.
        uint32_t seed = o.noiseSeed;
        std::vector<uint8_t> bgra, cropped;
        while (reader->Next(bgra)) {
            int w = reader->width, h = reader->height;
            const uint8_t* out = bgra.data();
            if (o.to->subsampled420 && (w % 2 || h % 2)) {
                if (!o.crop)
                    Fail(std::string(o.to->name) + " needs an even width and height; the picture is " +
                         std::to_string(w) + "x" + std::to_string(h) + ". Pass --crop to drop the odd last " +
                         (w % 2 && h % 2 ? "column and row" : w % 2 ? "column" : "row") + ".");
                // Clearing the lowest bit rounds down to even: 1921 becomes 1920, and 1 becomes 0,
                // which the next line refuses.
                const int cw = w & ~1, ch = h & ~1;
                if (cw == 0 || ch == 0) Fail("the picture is too small for a 4:2:0 format");
                cropped.resize(size_t(cw) * ch * 4);
                if (CopyImage32(bgra.data(), 4 * w, cropped.data(), 4 * cw, {cw, ch}) < 0) Fail("cropping failed");
                // Exchanges the two buffers without copying, so out must be set again below; the
                // old full-size storage is kept for reuse in the next frame.
                bgra.swap(cropped);
                w = cw;
                h = ch;
                out = bgra.data();
            }
            // Works in place on bgra, as the noise below does, so out stays valid. Noise comes
            // second and therefore lands on the channels in their new order.
            if (o.swap[0] >= 0) SwapChannels(bgra, w, h, o.swap, o.swapAlpha);
            if (o.noise && AddUniformNoise4(bgra.data(), 4 * w, {w, h}, o.noiseLow, o.noiseHigh, &seed) < 0)
                Fail("adding noise failed");
            writer->Write(out, w, h, index++);
            Progress(index, reader->FrameCount(), bar);
        }
    }
    if (bar) std::fputc('\n', stderr);
    // Thrown before the commit, so an input without frames leaves no output file.
    if (index == 0) Fail(o.input + " holds no frame");
    if (raw) raw->Close();
    // Closes the raw output file before it is renamed.
    writer.reset();
    files.Commit();
}

}  // namespace

// Returns 0 on success and 1 on failure. No exception derived from std::exception leaves this
// function, and its text goes to standard error.
int Convert(int argc, char** argv) {
    try {
        const Options o = Parse(argc, argv);
        Run(o);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pixmill convert: %s\n", e.what());
        return 1;
    }
}

}  // namespace pixmill::cli
