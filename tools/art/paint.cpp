#include "paint.h"

#include <png.h>

#include <atomic>
#include <thread>

namespace art {

void Canvas::paint(int samples, const std::function<void(float, float, float[4])>& shade) {
    std::atomic<int> next_row{0};
    auto work = [&] {
        for (int y; (y = next_row.fetch_add(1)) < height;) {
            for (int x = 0; x < width; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx) {
                        float out[4] = {0, 0, 0, 1};
                        shade(x + (sx + 0.5f) / samples, y + (sy + 0.5f) / samples, out);
                        for (int c = 0; c < 4; ++c) acc[c] += out[c];
                    }
                float* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                for (int c = 0; c < 4; ++c) p[c] = acc[c] / (samples * samples);
            }
        }
    };
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(work);
    for (auto& t : threads) t.join();
}

bool Canvas::save_png(const std::string& path, bool with_alpha) const {
    int channels = with_alpha ? 4 : 3;
    std::vector<png_byte> bytes(static_cast<std::size_t>(width) * height * channels);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Ordered dither keeps the long sky gradients free of bands.
            int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            float dither = (hash2(x, y, 99 + c) - 0.5f) / 255.0f;
            float v = clamp01(pixels[i * 4 + c] + (c < 3 ? dither : 0.0f));
            bytes[i * channels + c] = static_cast<png_byte>(v * 255.0f + 0.5f);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

Canvas Canvas::downsample(int w, int h) const {
    Canvas out(w, h);
    int fx = width / w, fy = height / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < fy; ++sy)
                for (int sx = 0; sx < fx; ++sx) {
                    const float* p = &pixels[(static_cast<std::size_t>(y * fy + sy) * width + (x * fx + sx)) * 4];
                    // Premultiplied, so transparent edges do not darken.
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * p[3];
                    acc[3] += p[3];
                }
            float* o = &out.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) o[c] = acc[3] > 0 ? acc[c] / acc[3] : 0;
            o[3] = acc[3] / (fx * fy);
        }
    return out;
}

}  // namespace art
