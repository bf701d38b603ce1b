// Still parts of a group drawn as one mesh per material. A group is the tree under a body that moves
// as one (the nearest ancestor with a rigid body, else the top of the tree): an aeroplane and its
// cockpit, the runway and its markings. Parts that keep their pose in the group, their mesh and
// their material are merged, per equal material and layer, into one mesh in the group's frame, drawn
// with the group's pose; a part that moves in the group (a propeller, a needle, a control surface)
// is taken out and drawn alone until it has kept still for a while. Merging happens the first time
// a group is drawn and again only when the set of its still parts changes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderFrame.h"

namespace kestrel {

class StaticBatches {
  public:
    /// Frames a part that moved must keep still before it is merged again.
    static constexpr int kSettleFrames = 60;

    /// Replaces the items of still parts that share a group, a material and a layer by one merged
    /// item each; other items are kept as they are, in their order.
    void apply(std::vector<DrawItem>& items);

    /// Merged meshes drawn in the last frame, and the parts they hold.
    size_t mergedCount() const { return mergedCount_; }
    size_t mergedParts() const { return mergedParts_; }

  private:
    struct Part {
        uint64_t meshId = 0, meshVersion = 0;
        Material material;
        Mat4 inGroup;
        int layer = 0;
        int still = 0;
        uint64_t seen = 0;
    };
    struct Merged {
        std::shared_ptr<const Mesh> mesh; ///< null: a single part, drawn as it is
        std::vector<size_t> parts;        ///< indices into the group's still parts
        int layer = 0;
    };
    struct Group {
        std::vector<const void*> still; ///< the still parts the merged meshes were built from
        std::vector<Merged> merged;
        uint64_t seen = 0;
    };

    void rebuild(Group& g, const std::vector<const DrawItem*>& still);

    std::unordered_map<const void*, Part> parts_;
    std::unordered_map<const void*, Group> groups_;
    uint64_t frame_ = 0;
    size_t mergedCount_ = 0, mergedParts_ = 0;
};

/// The parts of `items` merged into one mesh, each placed by its `inGroup` pose (normals by the
/// inverse transpose, mirrored parts with their triangles turned back). Missing normals and uvs
/// read as the renderer's defaults.
Mesh mergeParts(const std::vector<const DrawItem*>& items);

} // namespace kestrel
