// JPEG through libjpeg(-turbo), decoded straight into the rows of a buffer.
// libjpeg leaves through longjmp; that happens only inside DecodeJpeg, whose locals are all
// trivially destructible, and the C++ side throws after it has returned.

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/readers.h"

namespace orbasel::detail {

namespace {

// Progressive files can repeat scans without end; real ones have a few dozen at most.
constexpr int kMaxScans = 1000;
// Bound for libjpeg's own buffers (the whole-image coefficients of a progressive file).
constexpr long kMaxLibjpegMemory = 2L << 30;

struct JpegJob {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint64_t max_pixels = 0;
    // Sizes the output for the frame and returns false when the storage cannot be had.
    bool (*allocate)(JpegJob&, int width, int height) noexcept = nullptr;
    TBitmap32* out = nullptr;
    bool cmyk = false;
    bool ok = false;
    bool out_of_memory = false;  // the file may be fine; the machine could not hold it
    char message[JMSG_LENGTH_MAX + 64] = {};
};

// libjpeg's own texts are English; the message says in German why the file was refused.
void Reason(JpegJob& job, int code) {
    const char* why = nullptr;
    switch (code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
        case JERR_BAD_ALLOC_CHUNK:
            why = "nicht genügend Arbeitsspeicher";
            job.out_of_memory = true;
            break;
        case JERR_NO_SOI: why = "keine JPEG-Datei (Anfangsmarke fehlt)"; break;
        case JERR_INPUT_EMPTY: why = "Datei ist leer"; break;
        case JERR_INPUT_EOF:
        case JWRN_JPEG_EOF: why = "Datei ist abgeschnitten"; break;
        case JWRN_HIT_MARKER: why = "Bilddaten enden vorzeitig"; break;
        case JWRN_MUST_RESYNC: why = "Bilddaten enden vorzeitig oder sind beschädigt (Neustartmarke fehlt)"; break;
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW: why = "Bild ist zu groß"; break;
        case JERR_EMPTY_IMAGE: why = "Bild ohne Bildpunkte"; break;
        case JERR_SOF_UNSUPPORTED:
        case JERR_ARITH_NOTIMPL:
        case JERR_NOTIMPL:
        case JERR_NOT_COMPILED: why = "nicht unterstützte JPEG-Variante"; break;
        case JERR_BAD_PRECISION: why = "nicht unterstützte Genauigkeit (nur 8 Bit)"; break;
        case JERR_COMPONENT_COUNT:
        case JERR_BAD_J_COLORSPACE:
        case JERR_CONVERSION_NOTIMPL: why = "nicht unterstützte Farbkomponenten"; break;
        case JERR_BAD_SAMPLING:
        case JERR_BAD_MCU_SIZE: why = "ungültige Unterabtastung"; break;
        case JERR_NO_HUFF_TABLE:
        case JERR_NO_QUANT_TABLE:
        case JERR_BAD_HUFF_TABLE:
        case JERR_HUFF_CLEN_OVERFLOW:
        case JERR_HUFF_MISSING_CODE:
        case JERR_DHT_INDEX:
        case JERR_DQT_INDEX:
        case JERR_DAC_INDEX:
        case JERR_DAC_VALUE: why = "fehlende oder ungültige Tabelle"; break;
        case JERR_BAD_LENGTH: why = "ungültige Länge eines Markers"; break;
        case JERR_SOF_DUPLICATE:
        case JERR_SOI_DUPLICATE:
        case JERR_SOS_NO_SOF:
        case JERR_SOF_NO_SOS:
        case JERR_NO_IMAGE:
        case JERR_EOI_EXPECTED:
        case JERR_UNKNOWN_MARKER: why = "ungültige Markerfolge"; break;
        case JERR_BAD_PROGRESSION: why = "ungültige progressive Scanfolge"; break;
        default: break;
    }
    if (why != nullptr)
        std::snprintf(job.message, sizeof job.message, "%s", why);
    else
        std::snprintf(job.message, sizeof job.message, "beschädigte Bilddaten (libjpeg-Meldung %d)", code);
}

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    JpegJob* job;
};

struct Progress {
    jpeg_progress_mgr pub;
    ErrorManager* err;
};

[[noreturn]] void Abort(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    Reason(*err->job, cinfo->err->msg_code);
    Abort(cinfo);
}

// A file cut short is invalid content; libjpeg would only warn and fill the rest with grey.
// A restart marker that is not where the interval ends means the same, for either coding.
// Every other warning stays quiet.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        Reason(*err->job, code);
        Abort(cinfo);
    }
    cinfo->err->num_warnings++;
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<Progress*>(cinfo->progress)->err;
        std::snprintf(err->job->message, sizeof err->job->message, "zu viele Scans in progressiver JPEG-Datei");
        Abort(cinfo);
    }
}

// All locals are trivially destructible: longjmp may leave from anywhere below setjmp.
void DecodeJpeg(JpegJob& job) noexcept {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Progress progress;
    err.job = &job;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = OnOutput;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
    progress.pub.progress_monitor = OnProgress;
    progress.err = &err;
    cinfo.progress = &progress.pub;
    jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
    jpeg_read_header(&cinfo, TRUE);

    const std::uint64_t pixels = std::uint64_t{cinfo.image_width} * cinfo.image_height;
    if (pixels > job.max_pixels) {
        std::snprintf(job.message, sizeof job.message, "Bild ist zu groß (%u x %u)", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    // With Huffman coding every 8 x 8 block costs at least one bit, so a short file cannot hold
    // a big picture. Arithmetic coding has no such floor: its coder drops the zero bytes at the end
    // of a scan, and a blank area costs next to nothing. There, up to 16 M pixels always pass, and
    // beyond that 64 blocks per bit: only a big picture blank nearly throughout is refused, while a
    // few kilobytes can no longer claim a gigabyte.
    const std::uint64_t floor = std::uint64_t{job.size} * (cinfo.arith_code ? 64 * 64 * 8 : 512);
    if (pixels > floor + (cinfo.arith_code ? std::uint64_t{1} << 24 : 0)) {
        std::snprintf(job.message, sizeof job.message, "Datei zu kurz für die angegebene Bildgröße (%u x %u)",
                      cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return;
    }

    job.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = job.cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&cinfo);
    if (!job.allocate(job, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height))) {
        std::snprintf(job.message, sizeof job.message, "nicht genügend Arbeitsspeicher für das Bild (%u x %u)",
                      cinfo.output_width, cinfo.output_height);
        job.out_of_memory = true;
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = std::min<int>(kBatch, static_cast<int>(cinfo.output_height) - first);
        for (int i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(job.out->Row(first + i));
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    job.ok = true;
}

bool Allocate(JpegJob& job, int width, int height) noexcept {
    try {
        job.out->SetSize(width, height);
        return true;
    } catch (...) {
        return false;
    }
}

// Adobe writes CMYK inverted: the stored values are 255 minus the ink, so R = C * K / 255.
void CmykToRgb(TBitmap32& out) {
    for (int y = 0; y < out.Height(); ++y) {
        auto* p = reinterpret_cast<std::uint8_t*>(out.Row(y));
        for (int x = 0; x < out.Width(); ++x, p += 4) {
            const unsigned c = p[0], m = p[1], ye = p[2], k = p[3];
            out.Row(y)[x] = PackColor32((c * k + 127) / 255, (m * k + 127) / 255, (ye * k + 127) / 255, 0xFF);
        }
    }
}

}  // namespace

void ReadJpeg(Bytes data, TBitmap32& out, const PictureOptions& options) {
    if (data.empty()) throw PictureError("Ungültige JPEG-Datei: Datei ist leer");
    TBitmap32 decoded;
    JpegJob job;
    job.data = data.data();
    job.size = data.size();
    job.max_pixels = options.max_pixels;
    job.allocate = Allocate;
    job.out = &decoded;
    DecodeJpeg(job);
    if (!job.ok)
        throw PictureError(std::string(job.out_of_memory ? "JPEG-Datei nicht lesbar: " : "Ungültige JPEG-Datei: ") +
                           job.message);
    if (job.cmyk) CmykToRgb(decoded);
    out.TakeFrom(decoded);
}

}  // namespace orbasel::detail
