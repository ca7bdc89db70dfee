// The mark check of deform_since; the pass itself is a template in the header.
#include "mesh/smooth/deform.h"

namespace qlm::mesh {

void check_mark(const MeshBuilder& builder, MeshMark mark) {
    if (builder.chunks.empty()) {
        if (mark != MeshMark{}) caller_error("deform_since: mark past the mesh");
        return;
    }
    if (mark.chunk >= builder.chunks.size() || mark.vertex > builder.chunks[mark.chunk].vertices.size())
        caller_error("deform_since: mark past the mesh");
}

}  // namespace qlm::mesh
