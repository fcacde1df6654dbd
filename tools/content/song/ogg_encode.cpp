/*
 * Encodes interleaved stereo floats into an Ogg Vorbis stream held in memory. Samples pass through
 * the libvorbis analysis state as blocks, then through its bitrate stage as packets, and libogg
 * gathers the packets into pages that are appended to the result. The three header packets go in
 * before audio, and a zero-length write ends the input. The loop stops when the page carrying the
 * end-of-stream mark has been appended.
 */
#include "song/ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace song {

namespace {

constexpr int kSerial = 0x4C564D53;  // fixed: identical input, identical file
constexpr int kChunkFrames = 1024;

void appendPage(const ogg_page& page, std::vector<uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& interleaved, int sampleRate,
                                     float quality, const std::string& title) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, sampleRate, quality) != 0) {
        // Only vi has been set up at this point, so it is all that needs clearing before the
        // throw.
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbis_encode_init_vbr refused the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, kSerial);

    std::vector<uint8_t> out;
    // A starting guess of one byte for two samples; the vector still grows if the stream is
    // larger.
    out.reserve(interleaved.size() / 2);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    // Flushing forces out a partly filled page, so audio begins on a fresh page as the Vorbis
    // mapping for Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) appendPage(page, out);

    const size_t frames = interleaved.size() / 2;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(kChunkFrames, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            // libvorbis wants one array for each channel, so the frames are split apart here.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            const float* src = interleaved.data() + 2 * done;
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = src[2 * i];
                buffer[1][i] = src[2 * i + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One chunk may complete no block or several, so this drains whatever is ready before more
        // samples are written.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    appendPage(page, out);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // Teardown runs opposite to the setup; vi goes last because the analysis state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace song
