#include "platform/imagecodec/LinuxImageCodec.hpp"

#include "platform/imagecodec/StbCodecs.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <jpeglib.h>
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

ImageError tooLarge(PixelSize size) {
    return error(ImageErrorCode::tooLarge, "the image has " + std::to_string(size.width) + " x " +
                                               std::to_string(size.height) + " pixels, more than " +
                                               std::to_string(kMaxImagePixels));
}

// ---- JPEG ------------------------------------------------------------------

// What one libjpeg run reads and answers. Lives in the caller's frame, so that
// nothing with a destructor lives in the frame that calls setjmp.
struct JpegJob {
    std::span<const std::uint8_t> bytes;
    bool headerOnly = false;
    std::uint32_t maxPixelSize = 0; // 0: full size
    PixelSize size;                 // from the header
    Image image;                    // at the chosen DCT scale
    bool tooLarge = false;
    char message[JMSG_LENGTH_MAX] = {};
};

struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    JpegJob* job;
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->job->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a truncated stream, extra bytes) are not printed; libjpeg goes on.
void onJpegMessage(j_common_ptr) {}

// Runs libjpeg over job.bytes. False on a library error (job.message) or when
// the image is too large (job.tooLarge).
bool runJpeg(JpegJob& job) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.output_message = onJpegMessage;
    errors.job = &job;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(LinuxImageCodec::kJpegMemoryLimit);
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    job.size = PixelSize{cinfo.image_width, cinfo.image_height};
    if (job.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (job.size.pixelCount() > kMaxImagePixels) {
        job.tooLarge = true;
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
    job.image.width = cinfo.output_width;
    job.image.height = cinfo.output_height;
    job.image.layout = PixelLayout::rgb;
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    job.image.pixels.resize(stride * cinfo.output_height);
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

// ---- PNG -------------------------------------------------------------------

struct PngReadJob {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    PixelSize size;
    Image image;
    std::vector<png_bytep> rows;
    bool tooLarge = false;
    std::string message;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void readPng(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    if (job->bytes.size() - job->offset < length) png_error(png, "the PNG data ends early");
    std::memcpy(out, job->bytes.data() + job->offset, length);
    job->offset += length;
}

// Runs libpng over job.bytes, to rgba. False on a library error (job.message)
// or when the image is too large (job.tooLarge).
bool runPngRead(PngReadJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.message, onPngError, onPngWarning);
    if (png == nullptr) {
        job.message = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        job.message = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readPng);
    png_read_info(png, info);
    job.size = PixelSize{png_get_image_width(png, info), png_get_image_height(png, info)};
    if (job.size.pixelCount() > kMaxImagePixels) {
        job.tooLarge = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png); // palette and low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t{job.size.width} * 4;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size after conversion");
    job.image.width = job.size.width;
    job.image.height = job.size.height;
    job.image.layout = PixelLayout::rgba;
    job.image.pixels.resize(stride * job.size.height);
    job.rows.resize(job.size.height);
    for (std::uint32_t y = 0; y < job.size.height; ++y) job.rows[y] = job.image.pixels.data() + y * stride;
    png_read_image(png, job.rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The size in the IHDR chunk, which a PNG must start with: the 33 first
// bytes are all that is read (libpng would read on to the first data chunk).
ImageResult<PixelSize> pngHeaderSize(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
    static constexpr std::uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (bytes.size() < kHeaderEnd || !std::equal(std::begin(ihdr), std::end(ihdr), bytes.begin() + 8)) {
        return error(ImageErrorCode::malformed, "PNG: no IHDR chunk first");
    }
    if (::crc32(0, bytes.data() + 12, 17) != bigEndian32(bytes.data() + 29)) {
        return error(ImageErrorCode::malformed, "PNG: IHDR: CRC error");
    }
    const PixelSize size{bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)};
    constexpr std::uint32_t kLargest = 0x7FFFFFFFu; // the format's own limit
    if (size.width == 0 || size.height == 0 || size.width > kLargest || size.height > kLargest) {
        return error(ImageErrorCode::malformed, "PNG: IHDR: invalid image size");
    }
    return size;
}

struct PngWriteJob {
    const Image* image = nullptr;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> out;
    std::string message;
};

void writePng(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    try {
        job->out.insert(job->out.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushPng(png_structp) {}

bool runPngWrite(PngWriteJob& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.message, onPngError, onPngWarning);
    if (png == nullptr) {
        job.message = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        job.message = "libpng could not start";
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

// ---- Shared ----------------------------------------------------------------

bool matchesSize(const Image& image) {
    return image.width != 0 && image.height != 0 &&
           image.pixels.size() == std::size_t{image.width} * image.height * image.bytesPerPixel();
}

// The first frame at full size, or for a JPEG thumbnail at the chosen DCT
// scale (maxPixelSize != 0). Sets `fullSize` to the size the header gives.
ImageResult<Image> decodeFrame(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize, PixelSize& fullSize) {
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::jpeg: {
        JpegJob job;
        job.bytes = bytes;
        job.maxPixelSize = maxPixelSize;
        if (!runJpeg(job)) {
            if (job.tooLarge) return tooLarge(job.size);
            return error(ImageErrorCode::malformed, std::string("JPEG: ") + job.message);
        }
        fullSize = job.size;
        return std::move(job.image);
    }
    case ImageFormat::png: {
        PngReadJob job;
        job.bytes = bytes;
        if (!runPngRead(job)) {
            if (job.tooLarge) return tooLarge(job.size);
            return error(ImageErrorCode::malformed, "PNG: " + job.message);
        }
        fullSize = job.size;
        return std::move(job.image);
    }
    case ImageFormat::gif: {
        std::string message;
        auto size = stb::gifSize(bytes, message);
        if (!size) return error(ImageErrorCode::malformed, "GIF: " + message);
        if (size->pixelCount() > kMaxImagePixels) return tooLarge(*size);
        auto image = stb::gifFirstFrame(bytes, message);
        if (!image) return error(ImageErrorCode::malformed, "GIF: " + message);
        fullSize = image->size();
        return std::move(*image);
    }
    case ImageFormat::unknown: break;
    }
    return unknownFormat();
}

ImageError outOfMemory() {
    return error(ImageErrorCode::malformed, "out of memory");
}

} // namespace

ImageFormat LinuxImageCodec::format(std::span<const std::uint8_t> bytes) const {
    return sniffImageFormat(bytes);
}

ImageResult<PixelSize> LinuxImageCodec::size(std::span<const std::uint8_t> bytes) const {
    try {
        switch (sniffImageFormat(bytes)) {
        case ImageFormat::jpeg: {
            JpegJob job;
            job.bytes = bytes;
            job.headerOnly = true;
            if (!runJpeg(job)) return error(ImageErrorCode::malformed, std::string("JPEG: ") + job.message);
            return job.size;
        }
        case ImageFormat::png: return pngHeaderSize(bytes);
        case ImageFormat::gif: {
            std::string message;
            auto size = stb::gifSize(bytes, message);
            if (!size) return error(ImageErrorCode::malformed, "GIF: " + message);
            return *size;
        }
        case ImageFormat::unknown: break;
        }
        return unknownFormat();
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
        if (!runPngWrite(job)) return error(ImageErrorCode::encodingFailed, "PNG: " + job.message);
        return std::move(job.out);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

} // namespace platform::imagecodec
