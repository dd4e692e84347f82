#pragma once
// A JPEG made in memory by libjpeg from rows the caller gives, for pictures the benchmarks and
// tests make themselves.
#include <jpeglib.h>

#include <cstdlib>
#include <string>

namespace orbasel::bench {

struct JpegLayout {
    int width = 0, height = 0;
    int components = 3;                 // bytes a pixel in the rows given
    J_COLOR_SPACE given = JCS_RGB;      // what those bytes are
    int quality = 90;
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // unknown: libjpeg's choice for `given`
};

// row(y) returns row y, which must stay valid until the next call.
template <class Row>
std::string EncodeJpeg(const JpegLayout& layout, Row row) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(layout.width);
    cinfo.image_height = static_cast<JDIMENSION>(layout.height);
    cinfo.input_components = layout.components;
    cinfo.in_color_space = layout.given;
    jpeg_set_defaults(&cinfo);
    if (layout.stored != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, layout.stored);  // CMYK: writes the Adobe marker
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string file(reinterpret_cast<char*>(out), size);
    std::free(out);
    return file;
}

}  // namespace orbasel::bench
