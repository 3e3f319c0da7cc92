#include "platform/imagecodec/LinuxImageCodec.hpp"

#include "platform/imagecodec/StbCodecs.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>
#include <zlib.h>

namespace platform::imagecodec {
namespace {

ImageError error(ImageErrorCode code, std::string message) {
    return ImageError{code, std::move(message)};
}

ImageError unknownFormat() {
    return error(ImageErrorCode::unknownFormat, "the data is not a JPEG, PNG or GIF image");
}

std::string describe(PixelSize size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

ImageError outOfMemory() {
    return error(ImageErrorCode::malformed, "out of memory");
}

// The error for an image whose header puts it over the limits that every
// format shares; none when it is within them.
std::optional<ImageError> overSharedLimits(const char* format, PixelSize size) {
    if (size.pixelCount() > kMaxImagePixels) {
        return error(ImageErrorCode::tooLarge, std::string(format) + ": the image has " + describe(size) +
                                                   ", more than " + std::to_string(kMaxImagePixels));
    }
    if (size.width > kMaxImageSide || size.height > kMaxImageSide) {
        return error(ImageErrorCode::tooLarge, std::string(format) + ": the image has " + describe(size) +
                                                   ", a side over " + std::to_string(kMaxImageSide));
    }
    return std::nullopt;
}

// How a run inside a library's frame ended, when it did not succeed.
enum class Failure { none, malformed, tooLarge, outOfMemory };

// Resizes `v` without throwing: false when memory runs out. The frames that
// call libjpeg and libpng allocate through it, so that no exception ever
// leaves them (the decoder would not be released) and no longjmp ever leaves
// a catch block.
template <typename Vector>
bool tryResize(Vector& v, std::size_t size) noexcept {
    try {
        v.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- Reduction while reading -----------------------------------------------

// Averages rgba rows of a `from` image into a `to` image no larger, each
// source pixel weighing by the area it shares with each target pixel and
// colour weighing by alpha. Each pixel comes once. Rows in order (`ordered`)
// need two target rows of sums, each target row written out once the source
// rows have passed it; rows in any order (the passes of an interlaced image)
// need sums for the whole target: 16 bytes a target pixel. The answer's pixels
// are allocated at start. Nothing here throws.
class AreaReducer {
public:
    // False when memory runs out.
    bool start(PixelSize from, PixelSize to, bool ordered) noexcept {
        from_ = from;
        to_ = to;
        ordered_ = ordered;
        out_.width = to.width;
        out_.height = to.height;
        out_.layout = PixelLayout::rgba;
        const std::size_t rowFloats = std::size_t{to.width} * 4;
        if (!tryResize(out_.pixels, rowFloats * to.height) ||
            !tryResize(sums_, rowFloats * (ordered ? std::min<std::uint32_t>(2, to.height) : to.height)) ||
            !tryResize(line_, rowFloats) || !tryResize(columns_, to.width)) {
            return false;
        }
        // Target pixel X spans [X * from, (X + 1) * from) in units where a
        // source pixel spans `to`; at most one source pixel straddles its end.
        const std::uint64_t width = from.width;
        const std::uint64_t target = to.width;
        for (std::uint64_t x = 0; x < target; ++x) {
            Column& column = columns_[x];
            const std::uint64_t end = (x + 1) * width;
            column.begin = static_cast<std::uint32_t>((x * width + target - 1) / target);
            column.end = static_cast<std::uint32_t>(end / target);
            column.straddles = end % target != 0;
            column.first = static_cast<float>(end - std::uint64_t{column.end} * target) / static_cast<float>(width);
            column.second = static_cast<float>(target) / static_cast<float>(width) - column.first;
        }
        return true;
    }

    // `count` rgba pixels of row y, at x = x0, x0 + step, ...
    void addRow(const std::uint8_t* pixels, std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                std::uint32_t count) noexcept {
        std::fill(line_.begin(), line_.end(), 0.0f);
        if (step == 1 && x0 == 0 && count == from_.width) {
            addWholeRow(pixels);
        } else {
            addSparseRow(pixels, x0, step, count);
        }
        addLine(y);
    }

    // The target image, rgba.
    Image finish() noexcept {
        for (; pending_ < to_.height; ++pending_) emit(pending_);
        return std::move(out_);
    }

private:
    struct Column {
        std::uint32_t begin = 0; // the source pixels wholly inside: [begin, end)
        std::uint32_t end = 0;
        bool straddles = false; // source pixel `end` is shared with the next column,
        float first = 0;        // weighing this much here
        float second = 0;       // and this much there
    };

    // A whole row, column by column: the pixels inside one add up in
    // integers (a row is at most 65535 pixels of 255 x 255 each).
    void addWholeRow(const std::uint8_t* pixels) noexcept {
        const float whole = static_cast<float>(to_.width) / static_cast<float>(from_.width);
        float* cell = line_.data();
        for (const Column& column : columns_) {
            std::uint32_t red = 0;
            std::uint32_t green = 0;
            std::uint32_t blue = 0;
            std::uint32_t alphas = 0;
            for (const std::uint8_t* p = pixels + std::size_t{column.begin} * 4;
                 p != pixels + std::size_t{column.end} * 4; p += 4) {
                const std::uint32_t alpha = p[3];
                red += p[0] * alpha;
                green += p[1] * alpha;
                blue += p[2] * alpha;
                alphas += alpha;
            }
            cell[0] += static_cast<float>(red) * whole;
            cell[1] += static_cast<float>(green) * whole;
            cell[2] += static_cast<float>(blue) * whole;
            cell[3] += static_cast<float>(alphas) * whole;
            if (column.straddles) {
                const std::uint8_t* p = pixels + std::size_t{column.end} * 4;
                const std::uint32_t alpha = p[3];
                const float values[4] = {static_cast<float>(p[0] * alpha), static_cast<float>(p[1] * alpha),
                                         static_cast<float>(p[2] * alpha), static_cast<float>(alpha)};
                for (int c = 0; c < 4; ++c) {
                    cell[c] += values[c] * column.first;
                    cell[4 + c] += values[c] * column.second;
                }
            }
            cell += 4;
        }
    }

    // Pixels x0, x0 + step, ... of a row (a pass of an interlaced image).
    void addSparseRow(const std::uint8_t* pixels, std::uint32_t x0, std::uint32_t step, std::uint32_t count) noexcept {
        // Positions in units of 1 / (from x to) of the image's width: a source
        // pixel spans to.width units, a target one from.width.
        const std::uint64_t sourceSpan = to_.width;
        const std::uint64_t targetSpan = from_.width;
        const float unit = 1.0f / static_cast<float>(targetSpan);
        const float whole = static_cast<float>(sourceSpan) * unit;
        std::uint64_t begin = std::uint64_t{x0} * sourceSpan;
        auto target = static_cast<std::uint32_t>(begin / targetSpan);
        std::uint64_t boundary = (std::uint64_t{target} + 1) * targetSpan;
        const std::uint64_t advance = std::uint64_t{step} * sourceSpan;
        // Pixels wholly inside the current target pixel add up in integers,
        // weighed once when the run ends.
        std::uint64_t run[4] = {0, 0, 0, 0};
        auto flush = [&] {
            float* cell = line_.data() + std::size_t{target} * 4;
            for (int c = 0; c < 4; ++c) {
                cell[c] += static_cast<float>(run[c]) * whole;
                run[c] = 0;
            }
        };
        for (std::uint32_t i = 0; i < count; ++i, pixels += 4, begin += advance) {
            if (boundary <= begin) {
                flush();
                do {
                    ++target;
                    boundary += targetSpan;
                } while (boundary <= begin);
            }
            const std::uint32_t alpha = pixels[3];
            const std::uint64_t end = begin + sourceSpan;
            if (end <= boundary) {
                run[0] += pixels[0] * alpha;
                run[1] += pixels[1] * alpha;
                run[2] += pixels[2] * alpha;
                run[3] += alpha;
                continue;
            }
            const float values[4] = {static_cast<float>(pixels[0] * alpha), static_cast<float>(pixels[1] * alpha),
                                     static_cast<float>(pixels[2] * alpha), static_cast<float>(alpha)};
            float* cell = line_.data() + std::size_t{target} * 4;
            const float first = static_cast<float>(boundary - begin) * unit;
            const float second = static_cast<float>(end - boundary) * unit;
            for (int c = 0; c < 4; ++c) {
                cell[c] += values[c] * first;
                cell[4 + c] += values[c] * second;
            }
        }
        flush();
    }

    // Adds the row reduced across (line_) to the target rows it covers.
    void addLine(std::uint32_t y) noexcept {
        const std::uint64_t rowSpan = to_.height;
        const std::uint64_t cellSpan = from_.height;
        const std::uint64_t top = std::uint64_t{y} * rowSpan;
        const auto row = static_cast<std::uint32_t>(top / cellSpan);
        const std::uint64_t rowEnd = (std::uint64_t{row} + 1) * cellSpan;
        const float rowUnit = 1.0f / static_cast<float>(cellSpan);
        if (ordered_) {
            for (; pending_ < row; ++pending_) emit(pending_);
        }
        if (top + rowSpan <= rowEnd) {
            addLineTo(row, static_cast<float>(rowSpan) * rowUnit);
        } else {
            addLineTo(row, static_cast<float>(rowEnd - top) * rowUnit);
            addLineTo(row + 1, static_cast<float>(top + rowSpan - rowEnd) * rowUnit);
        }
    }

    float* sumsOf(std::uint32_t row) noexcept {
        const std::uint32_t slot = ordered_ ? row % 2 : row;
        return sums_.data() + std::size_t{slot} * to_.width * 4;
    }

    void addLineTo(std::uint32_t row, float weight) noexcept {
        float* sums = sumsOf(row);
        for (std::size_t i = 0; i < line_.size(); ++i) sums[i] += line_[i] * weight;
    }

    // Writes target row `row` out, and clears its sums for the row after next.
    void emit(std::uint32_t row) noexcept {
        float* sums = sumsOf(row);
        std::uint8_t* pixel = out_.pixels.data() + std::size_t{row} * to_.width * 4;
        auto channel = [](float value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
        for (std::size_t i = 0; i < line_.size(); i += 4, pixel += 4) {
            const float alpha = sums[i + 3];
            if (alpha < 0.5f / 255) {
                std::fill(pixel, pixel + 4, std::uint8_t{0});
                continue;
            }
            for (int c = 0; c < 3; ++c) pixel[c] = channel(sums[i + c] / alpha);
            pixel[3] = channel(alpha);
        }
        std::fill(sums, sums + line_.size(), 0.0f);
    }

    PixelSize from_;
    PixelSize to_;
    bool ordered_ = true;
    std::uint32_t pending_ = 0; // the first target row not written out
    Image out_;
    std::vector<float> sums_; // target rows x 4: premultiplied colour, alpha
    std::vector<float> line_; // one source row, reduced across
    std::vector<Column> columns_;
};

// ---- JPEG ------------------------------------------------------------------

// What one libjpeg run reads and answers. Lives in the caller's frame, so that
// nothing with a destructor lives in the frame that calls setjmp.
struct JpegJob {
    std::span<const std::uint8_t> bytes;
    bool headerOnly = false;
    std::uint32_t maxPixelSize = 0;   // 0: full size
    PixelSize size;                   // from the header
    std::size_t coefficientBytes = 0; // what libjpeg keeps for a file of several scans
    Image image;                      // at the chosen DCT scale
    Failure failure = Failure::none;
    char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg's handlers and the way back to the frame that owns the decoder.
struct JpegContext {
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    JpegJob* job;
    unsigned int componentsBegun = 0; // a bit per component (its index) whose first scan began
};

JpegContext& contextOf(j_common_ptr cinfo) {
    // `errors` is the first member: libjpeg hands back the pointer it was given.
    return *reinterpret_cast<JpegContext*>(cinfo->err);
}

[[noreturn]] void failJpeg(j_common_ptr cinfo) {
    JpegContext& context = contextOf(cinfo);
    context.job->failure = Failure::malformed;
    (*cinfo->err->format_message)(cinfo, context.job->message);
    std::longjmp(context.jump, 1);
}

// Whether libjpeg's warning `code` leaves the pixels as the file gives them.
// libjpeg goes on past every warning: past data that ends early or is corrupt
// it makes pixels up (grey from missing coefficients, or whatever a bad code
// decodes to), so any warning not known to leave the pixels whole makes the
// decode malformed:
//  - JWRN_JPEG_EOF (the bytes end), JWRN_HIT_MARKER (a marker, most often
//    the end of image, met before the scan's data ended), JWRN_MUST_RESYNC
//    (a restart marker missing or out of order: data was lost or skipped),
//    JWRN_HUFF_BAD_CODE and JWRN_ARITH_BAD_CODE (corrupt entropy-coded data);
//    and any warning this list does not name.
// Harmless, the pixels are those of the file:
//  - JWRN_EXTRANEOUS_DATA: bytes skipped before a marker, when a scan's data
//    runs on past the blocks it holds or between segments; every block was
//    decoded (data that ends early is JWRN_HIT_MARKER). Some encoders write
//    a stray byte or two before the end of image.
//  - JWRN_NOT_SEQUENTIAL: a sequential scan's progression fields are not
//    their fixed values; libjpeg ignores them and decodes the whole scan.
//  - JWRN_BOGUS_PROGRESSION: a progressive scan repeats or reorders
//    refinements; its data is all there, and kMaxJpegScans bounds the
//    repeats.
//  - JWRN_ADOBE_XFORM, JWRN_JFIF_MAJOR: an unknown value in a marker libjpeg
//    only reads for its colour space and version.
//  - JWRN_TOO_MUCH_DATA (more rows asked for than the image has: never here)
//    and JWRN_BOGUS_ICC (a bad colour profile, never read here).
bool leavesPixelsWhole(int code) {
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_TOO_MUCH_DATA:
    case JWRN_BOGUS_ICC: return true;
    default: return false;
    }
}

// Warnings (level < 0) that leave the pixels whole are not printed and libjpeg
// goes on; any other is an error. Trace messages (level >= 0) are dropped.
// Every road (the header, a whole decode, a DCT-scaled one) comes through here.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && !leavesPixelsWhole(cinfo->err->msg_code)) failJpeg(cinfo);
}

// Called while the scans are read, at least once in each: a file past
// kMaxJpegScans is malformed (each scan is a pass over every coefficient, and
// scans can repeat). Notes the components whose first scan began: sequential,
// any scan of theirs; progressive, a first scan of their DC coefficients.
void onJpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    JpegContext& context = contextOf(cinfo);
    if (decompress->input_scan_number > kMaxJpegScans) {
        context.job->failure = Failure::malformed;
        std::snprintf(context.job->message, sizeof context.job->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(context.jump, 1);
    }
    if (decompress->progressive_mode && (decompress->Ss != 0 || decompress->Ah != 0)) return;
    for (int i = 0; i < decompress->comps_in_scan; ++i) {
        context.componentsBegun |= 1u << decompress->cur_comp_info[i]->component_index;
    }
}

// The coefficients libjpeg keeps whole for a file of several scans: a block
// of 64 two-byte coefficients per 8 x 8 pixels of each component, rounded
// up to whole sampling units.
std::size_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    std::size_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& component = cinfo.comp_info[i];
        const auto roundUp = [](std::size_t n, int multiple) {
            const auto m = static_cast<std::size_t>(multiple > 0 ? multiple : 1);
            return (n + m - 1) / m * m;
        };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                 roundUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
    }
    return bytes;
}

std::optional<ImageError> jpegOverLimits(const JpegJob& job) {
    if (auto shared = overSharedLimits("JPEG", job.size)) return shared;
    if (job.coefficientBytes > kJpegCoefficientBudget) {
        return error(ImageErrorCode::tooLarge, "JPEG: the image has " + describe(job.size) +
                                                   " in several scans, whose coefficients need " +
                                                   std::to_string(job.coefficientBytes >> 20) + " MB, more than " +
                                                   std::to_string(kJpegCoefficientBudget >> 20));
    }
    return std::nullopt;
}

// Runs libjpeg over job.bytes: every libjpeg call is in this frame, which
// owns the decoder and releases it on every road (errors come back here by
// longjmp). False with job.failure set when it fails.
bool runJpeg(JpegJob& job) {
    jpeg_decompress_struct cinfo;
    JpegContext context;
    cinfo.err = jpeg_std_error(&context.errors);
    context.errors.error_exit = failJpeg;
    context.errors.emit_message = onJpegMessage;
    context.progress.progress_monitor = onJpegProgress;
    context.job = &job;
    if (setjmp(context.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &context.progress;
    // A backstop: the limits below keep libjpeg well within it.
    cinfo.mem->max_memory_to_use = static_cast<long>(kJpegCoefficientBudget + (std::size_t{8} << 20));
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    job.size = PixelSize{cinfo.image_width, cinfo.image_height};
    job.coefficientBytes = jpeg_has_multiple_scans(&cinfo) ? coefficientBytes(cinfo) : 0;
    if (job.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (jpegOverLimits(job)) {
        job.failure = Failure::tooLarge;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    if (job.maxPixelSize != 0) {
        const PixelSize target = fitWithin(job.size, job.maxPixelSize);
        // The smallest scale n/8 whose output covers the target.
        for (unsigned int n = 1; n <= 8; ++n) {
            cinfo.scale_num = n;
            cinfo.scale_denom = 8;
            jpeg_calc_output_dimensions(&cinfo);
            if (cinfo.output_width >= target.width && cinfo.output_height >= target.height) break;
        }
    }
    jpeg_start_decompress(&cinfo);
    // A file of several scans is read whole by now. One that ends (an end of
    // image marker, no warning) before a component's scan would answer it
    // as grey: every component needs a scan, and in a progressive file its
    // DC coefficients at least (later refinements may be left out, and the
    // pixels are then the file's own at a lower precision).
    if (jpeg_has_multiple_scans(&cinfo) && context.componentsBegun != (1u << cinfo.num_components) - 1) {
        job.failure = Failure::malformed;
        std::snprintf(job.message, sizeof job.message, "the data ends before a scan of every component");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    job.image.width = cinfo.output_width;
    job.image.height = cinfo.output_height;
    job.image.layout = PixelLayout::rgb;
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    if (!tryResize(job.image.pixels, stride * cinfo.output_height)) {
        job.failure = Failure::outOfMemory;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    constexpr int kRowsPerRead = 16;
    JSAMPROW rows[kRowsPerRead];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = job.image.pixels.data() + (first + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

ImageError jpegError(const JpegJob& job) {
    switch (job.failure) {
    case Failure::tooLarge: return *jpegOverLimits(job);
    case Failure::outOfMemory: return outOfMemory();
    default: return error(ImageErrorCode::malformed, std::string("JPEG: ") + job.message);
    }
}

// ---- PNG -------------------------------------------------------------------

constexpr std::size_t kMessageLength = 160; // libpng's error text, kept in the job

struct PngReadJob {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    PixelSize size;   // from the header
    PixelSize target; // the answer's size: the size itself, or smaller to reduce while reading
    Image image;
    std::vector<png_bytep> rows;   // whole image
    std::vector<std::uint8_t> row; // one row at a time, when reducing
    AreaReducer reducer;
    Failure failure = Failure::none;
    char message[kMessageLength] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    if (text) std::snprintf(text, kMessageLength, "%s", message ? message : "libpng failed");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void readPng(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    if (job->bytes.size() - job->offset < length) png_error(png, "the PNG data ends early");
    std::memcpy(out, job->bytes.data() + job->offset, length);
    job->offset += length;
}

// Runs libpng over job.bytes, to rgba at job.target: the whole image when it
// is the image's size, else each row read once and reduced while reading
// (interlaced passes too). Every libpng call is in this frame, which owns the
// decoder and releases it on every road. False with job.failure set when it
// fails. REQUIRES: the header checked against the limits.
bool runPngRead(PngReadJob& job) {
    job.failure = Failure::malformed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.message, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(job.message, sizeof job.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(job.message, sizeof job.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readPng);
    png_read_info(png, info);
    const PixelSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
    if (size != job.size) png_error(png, "the header changed");
    const bool reducing = job.target != size;
    png_set_expand(png); // palette and low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Whole: libpng puts the passes of an interlaced image together in it.
    // Reducing: each pass's rows come as they are, and land where they belong.
    if (!reducing) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t{size.width} * 4;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size after conversion");
    if (!reducing) {
        job.image.width = size.width;
        job.image.height = size.height;
        job.image.layout = PixelLayout::rgba;
        if (!tryResize(job.image.pixels, stride * size.height) || !tryResize(job.rows, size.height)) {
            job.failure = Failure::outOfMemory;
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        for (std::uint32_t y = 0; y < size.height; ++y) job.rows[y] = job.image.pixels.data() + y * stride;
        png_read_image(png, job.rows.data());
    } else {
        const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
        if (!tryResize(job.row, stride) || !job.reducer.start(size, job.target, !interlaced)) {
            job.failure = Failure::outOfMemory;
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
            const std::uint32_t columns = interlaced ? PNG_PASS_COLS(size.width, pass) : size.width;
            const std::uint32_t rows = interlaced ? PNG_PASS_ROWS(size.height, pass) : size.height;
            if (columns == 0 || rows == 0) continue; // libpng skips empty passes
            const std::uint32_t x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
            const std::uint32_t dx = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
            const std::uint32_t y0 = interlaced ? PNG_PASS_START_ROW(pass) : 0;
            const std::uint32_t dy = interlaced ? PNG_PASS_ROW_OFFSET(pass) : 1;
            for (std::uint32_t r = 0; r < rows; ++r) {
                png_read_row(png, job.row.data(), nullptr);
                job.reducer.addRow(job.row.data(), y0 + r * dy, x0, dx, columns);
            }
        }
        job.image = job.reducer.finish();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    job.failure = Failure::none;
    return true;
}

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

struct PngHeader {
    PixelSize size;
    std::uint64_t dataBytes = 0; // the image data once inflated: filter bytes and rows, every pass
    bool interlaced = false;
};

// The IHDR chunk, which a PNG must start with: the 33 first bytes are all
// that is read (libpng would read on to the first data chunk).
ImageResult<PngHeader> pngHeader(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
    static constexpr std::uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (bytes.size() < kHeaderEnd || !std::equal(std::begin(ihdr), std::end(ihdr), bytes.begin() + 8)) {
        return error(ImageErrorCode::malformed, "PNG: no IHDR chunk first");
    }
    if (::crc32(0, bytes.data() + 12, 17) != bigEndian32(bytes.data() + 29)) {
        return error(ImageErrorCode::malformed, "PNG: IHDR: CRC error");
    }
    PngHeader header;
    header.size = PixelSize{bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)};
    const PixelSize size = header.size;
    constexpr std::uint32_t kLargest = 0x7FFFFFFFu; // the format's own limit
    if (size.width == 0 || size.height == 0 || size.width > kLargest || size.height > kLargest) {
        return error(ImageErrorCode::malformed, "PNG: IHDR: invalid image size");
    }
    // Samples a pixel by colour type (grey, -, rgb, palette, grey + alpha, -, rgba).
    static constexpr std::uint64_t kSamples[] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint8_t depth = bytes[24];
    const std::uint8_t colourType = bytes[25];
    const std::uint64_t bitsPerPixel = depth * (colourType < 7 ? kSamples[colourType] : 0);
    auto rowsBytes = [&](std::uint64_t columns, std::uint64_t rows) {
        return columns == 0 ? 0 : rows * (1 + (columns * bitsPerPixel + 7) / 8);
    };
    header.interlaced = bytes[28] == PNG_INTERLACE_ADAM7;
    if (header.interlaced) {
        for (int pass = 0; pass < 7; ++pass) {
            header.dataBytes += rowsBytes(PNG_PASS_COLS(std::uint64_t{size.width}, pass),
                                          PNG_PASS_ROWS(std::uint64_t{size.height}, pass));
        }
    } else {
        header.dataBytes = rowsBytes(size.width, size.height);
    }
    return header; // libpng checks the depth, colour type and interlace method
}

std::optional<ImageError> pngOverLimits(const PngHeader& header) {
    if (auto shared = overSharedLimits("PNG", header.size)) return shared;
    const std::uint64_t work = header.dataBytes + (header.interlaced ? 6 : 2) * header.size.pixelCount();
    if (work > kMaxPngWork) {
        return error(ImageErrorCode::tooLarge, "PNG: the image has " + describe(header.size) + ", whose data (" +
                                                   std::to_string(header.dataBytes >> 20) +
                                                   " MB) and pixels are more work than " +
                                                   std::to_string(kMaxPngWork >> 20) + " MB");
    }
    return std::nullopt;
}

ImageResult<Image> readPng(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) {
    const auto header = pngHeader(bytes);
    if (!header) return header.error();
    if (auto over = pngOverLimits(*header)) return *over;
    PngReadJob job;
    job.bytes = bytes;
    job.size = header->size;
    job.target = maxPixelSize == 0 ? job.size : fitWithin(job.size, maxPixelSize);
    if (!runPngRead(job)) {
        if (job.failure == Failure::outOfMemory) return outOfMemory();
        return error(ImageErrorCode::malformed, std::string("PNG: ") + job.message);
    }
    return std::move(job.image);
}

struct PngWriteJob {
    const Image* image = nullptr;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> out;
    char message[kMessageLength] = {};
};

bool tryAppend(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length) noexcept {
    try {
        out.insert(out.end(), data, data + length);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void writePng(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    if (!tryAppend(job->out, data, length)) png_error(png, "out of memory");
}

void flushPng(png_structp) {}

// Every libpng call of one encoding is in this frame, which owns the encoder
// and releases it on every road.
bool runPngWrite(PngWriteJob& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.message, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(job.message, sizeof job.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(job.message, sizeof job.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const Image& image = *job.image;
    png_set_write_fn(png, &job, writePng, flushPng);
    png_set_IHDR(png, info, image.width, image.height, 8,
                 image.layout == PixelLayout::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Banners are made once and shown small: a fast deflate level and the
    // one filter that suits photographs cost a fraction of the defaults for
    // a file a little larger.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(png, info);
    png_write_image(png, job.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- GIF -------------------------------------------------------------------

std::optional<ImageError> gifOverLimits(PixelSize size) {
    if (auto shared = overSharedLimits("GIF", size)) return shared;
    if (size.pixelCount() > kMaxGifPixels) {
        return error(ImageErrorCode::tooLarge, "GIF: the image has " + describe(size) + ", more than " +
                                                   std::to_string(kMaxGifPixels) + " (the limit for GIF)");
    }
    return std::nullopt;
}

ImageResult<Image> readGif(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) {
    std::string message;
    const auto size = stb::gifSize(bytes, message);
    if (!size) return error(ImageErrorCode::malformed, "GIF: " + message);
    if (auto over = gifOverLimits(*size)) return *over;
    auto frame = stb::gifFirstFrame(bytes, message);
    if (!frame) return error(ImageErrorCode::malformed, "GIF: " + message);
    const std::size_t stride = std::size_t{frame->size.width} * 4;
    const PixelSize target = maxPixelSize == 0 ? frame->size : fitWithin(frame->size, maxPixelSize);
    Image image;
    if (target == frame->size) {
        image.width = frame->size.width;
        image.height = frame->size.height;
        image.layout = PixelLayout::rgba;
        image.pixels.assign(frame->pixels.get(), frame->pixels.get() + stride * frame->size.height);
        return image;
    }
    AreaReducer reducer;
    if (!reducer.start(frame->size, target, true)) return outOfMemory();
    for (std::uint32_t y = 0; y < frame->size.height; ++y) {
        reducer.addRow(frame->pixels.get() + y * stride, y, 0, 1, frame->size.width);
    }
    return reducer.finish();
}

// ---- Shared ----------------------------------------------------------------

bool matchesSize(const Image& image) {
    return image.width != 0 && image.height != 0 &&
           image.pixels.size() == std::size_t{image.width} * image.height * image.bytesPerPixel();
}

// The header's size, and the error when the limits refuse it.
struct Header {
    PixelSize size;
    std::optional<ImageError> overLimits;
};

ImageResult<Header> readHeader(std::span<const std::uint8_t> bytes) {
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::jpeg: {
        JpegJob job;
        job.bytes = bytes;
        job.headerOnly = true;
        if (!runJpeg(job)) return jpegError(job);
        return Header{job.size, jpegOverLimits(job)};
    }
    case ImageFormat::png: {
        auto header = pngHeader(bytes);
        if (!header) return header.error();
        return Header{header->size, pngOverLimits(*header)};
    }
    case ImageFormat::gif: {
        std::string message;
        auto size = stb::gifSize(bytes, message);
        if (!size) return error(ImageErrorCode::malformed, "GIF: " + message);
        return Header{*size, gifOverLimits(*size)};
    }
    case ImageFormat::unknown: break;
    }
    return unknownFormat();
}

// The first frame at fitWithin(size, maxPixelSize) (whole when 0), or for a
// JPEG at the chosen DCT scale. Sets `fullSize` to the size the header gives.
ImageResult<Image> decodeFrame(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize, PixelSize& fullSize) {
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::jpeg: {
        JpegJob job;
        job.bytes = bytes;
        job.maxPixelSize = maxPixelSize;
        if (!runJpeg(job)) return jpegError(job);
        fullSize = job.size;
        return std::move(job.image);
    }
    case ImageFormat::png: {
        auto image = readPng(bytes, maxPixelSize);
        if (image) fullSize = pngHeader(bytes)->size;
        return image;
    }
    case ImageFormat::gif: {
        auto image = readGif(bytes, maxPixelSize);
        std::string message;
        if (image) fullSize = *stb::gifSize(bytes, message);
        return image;
    }
    case ImageFormat::unknown: break;
    }
    return unknownFormat();
}

} // namespace

ImageFormat LinuxImageCodec::format(std::span<const std::uint8_t> bytes) const {
    return sniffImageFormat(bytes);
}

ImageResult<PixelSize> LinuxImageCodec::size(std::span<const std::uint8_t> bytes) const {
    try {
        auto header = readHeader(bytes);
        if (!header) return header.error();
        return header->size;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

ImageResult<PixelSize> LinuxImageCodec::decodableSize(std::span<const std::uint8_t> bytes) const {
    try {
        auto header = readHeader(bytes);
        if (!header) return header.error();
        if (header->overLimits) return *header->overLimits;
        return header->size;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

ImageResult<Image> LinuxImageCodec::decode(std::span<const std::uint8_t> bytes) const {
    try {
        PixelSize fullSize;
        return decodeFrame(bytes, 0, fullSize);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

ImageResult<Image> LinuxImageCodec::thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const {
    if (maxPixelSize == 0) return error(ImageErrorCode::invalidArgument, "the thumbnail's size is 0");
    try {
        PixelSize fullSize;
        auto frame = decodeFrame(bytes, maxPixelSize, fullSize);
        if (!frame) return frame;
        Image image = std::move(frame).value();
        // From the full size, not the DCT-scaled one: every format rounds alike.
        const PixelSize target = fitWithin(fullSize, maxPixelSize);
        if (image.size() == target) return image;
        Image resized;
        if (!stb::resample(image, target, resized)) {
            return error(ImageErrorCode::malformed, "the image could not be resampled");
        }
        return resized;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

ImageResult<Image> LinuxImageCodec::crop(const Image& image, const PixelRect& rect) const {
    try {
        auto cropped = cropImage(image, rect);
        if (!cropped) return error(ImageErrorCode::invalidArgument, "the rectangle is empty or outside the image");
        return std::move(*cropped);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

ImageResult<std::vector<std::uint8_t>> LinuxImageCodec::encodePng(const Image& image) const {
    if (!matchesSize(image)) return error(ImageErrorCode::invalidArgument, "the pixels do not match the image's size");
    try {
        PngWriteJob job;
        job.image = &image;
        const std::size_t stride = std::size_t{image.width} * image.bytesPerPixel();
        job.rows.resize(image.height);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            job.rows[y] = const_cast<png_bytep>(image.pixels.data() + y * stride);
        }
        if (!runPngWrite(job)) return error(ImageErrorCode::encodingFailed, std::string("PNG: ") + job.message);
        return std::move(job.out);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

} // namespace platform::imagecodec
