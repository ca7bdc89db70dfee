#include "meshview/render_mesh.h"

#include "shell/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace qlm::meshview {
namespace {

using mesh::Vec3;

std::filesystem::path temp_png(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("qlm-meshview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(MeshBounds, CoversFiniteVerticesOnly) {
    mesh::MeshBuilder b;
    EXPECT_EQ(mesh_bounds(b.chunks), std::nullopt);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mesh::add_quad(b, {Vec3{-1, 0, 2}, Vec3{3, 1, 0}, Vec3{nan, 9, 9}, Vec3{0, -2, 1}}, {});
    const auto box = mesh_bounds(b.chunks);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, (Vec3{-1, -2, 0}));
    EXPECT_EQ(box->second, (Vec3{3, 1, 2}));
}

TEST(RenderMesh, DrawsEveryChunkInItsVertexColours) {
    mesh::MeshBuilder b;
    mesh::add_quad(b, {Vec3{-1, -1, 0}, Vec3{0, -1, 0}, Vec3{0, 1, 0}, Vec3{-1, 1, 0}}, {1, 0, 0, 1});
    mesh::chunk_for(b, 10000);  // force the second half into a chunk of its own
    mesh::add_quad(b, {Vec3{0, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}, {0, 0, 1, 1});
    ASSERT_EQ(b.chunks.size(), 2u);

    View view;
    view.width = 200;
    view.height = 200;
    view.yaw = 0;
    view.pitch = 0;
    const auto path = temp_png("halves.png");
    auto saved = render_mesh_png(b.chunks, path, view);
    ASSERT_TRUE(saved) << saved.error();
    auto image = shell::read_png_file(path);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 200);
    EXPECT_EQ(image->pixel(70, 100), (shell::Color{255, 0, 0, 255})) << "left half from the first chunk";
    EXPECT_EQ(image->pixel(130, 100), (shell::Color{0, 0, 255, 255})) << "right half from the second chunk";
    const shell::Color corner = image->pixel(2, 2);
    EXPECT_NE(corner, (shell::Color{255, 0, 0, 255}));
    EXPECT_NE(corner, (shell::Color{0, 0, 255, 255}));
    std::filesystem::remove_all(path.parent_path());
}

}  // namespace
}  // namespace qlm::meshview
