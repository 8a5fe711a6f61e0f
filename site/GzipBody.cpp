/*
 * Compresses a whole buffer into one gzip member with zlib in a single deflate call, its output
 * buffer sized up front from deflateBound so no loop over output space is needed.
 */
#include "site/GzipBody.h"

#include <zlib.h>

#include <stdexcept>

namespace quenlix {

std::string GzipBody(std::string_view bytes)
{
    // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    // 15 window bits + 16 asks zlib for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Room for the worst case this stream can produce plus a margin, so one Z_FINISH call can
    // write everything; Z_STREAM_END below confirms it did.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    // zlib's input pointer is not const, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = out.size() - stream.avail_out;
    // deflateEnd runs before the check, so zlib's state is freed on failure too.
    const int ended = deflateEnd(&stream);
    if (result != Z_STREAM_END || ended != Z_OK) {
        throw std::runtime_error("deflate did not finish");
    }
    // Trims the buffer to the bytes deflate actually wrote.
    out.resize(written);
    return out;
}

}  // namespace quenlix
