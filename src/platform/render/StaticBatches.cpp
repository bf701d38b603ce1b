/*
 * Cuts draw calls by replacing parts that stay still within a group with merged meshes. Each frame
 * apply() sorts the eligible items by group, compares every part with what it remembers of it, and
 * collects those that have settled. When a group's list of settled parts changes, rebuild() sorts
 * them by layer and material and mergeParts() bakes each set of two or more into one mesh in group
 * space. Items that were not merged pass through unchanged, and merged ones are added at the end
 * of the list.
 */
#include "platform/render/StaticBatches.h"

#include <algorithm>

namespace kestrel {

namespace {

/// Big meshes gain nothing from merging and would be copied for it.
constexpr int kMaxMergedTriangles = 20000;

// Without a group or a part key there is nothing to remember the item by, so it is drawn alone.
bool mergeable(const DrawItem& it) {
    if (!it.group || !it.part || !it.mesh || !it.material) return false;
    const Material& m = *it.material;
    // Transparent surfaces are sorted one by one from far to near; they stay apart.
    if (m.isTransparent() || m.shader == ShaderKind::Multiply || m.shader == ShaderKind::Additive)
        return false;
    return it.mesh->triangleCount() > 0 && it.mesh->triangleCount() <= kMaxMergedTriangles;
}

// Determinant of the upper-left 3 × 3 block, leaving translation out. Its sign shows mirroring: a
// scale of (-1, 1, 1) gives -1.
float determinant3(const Mat4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

} // namespace

// Vertices are moved by each part's pose in the group, not in the world, so a group can travel as
// a whole without its mesh being built again. Every item must have a mesh.
Mesh mergeParts(const std::vector<const DrawItem*>& items) {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    for (const DrawItem* it : items) {
        const Mesh& src = *it->mesh;
        const Mat4& m = it->inGroup;
        const Mat4 inv = m.inverse();
        // Shifts a part's indices past the vertices already stored: after a first part with 24
        // vertices, index 3 of the second becomes 27.
        const auto base = static_cast<uint32_t>(positions.size());
        const auto& p = src.positions();
        const auto& n = src.normals();
        const auto& uv = src.uvs();
        for (size_t i = 0; i < p.size(); ++i) {
            positions.push_back(m.multiplyPoint(p[i]));
            // Missing normals point up and missing uvs are zero, which keeps the three vertex
            // arrays the same length.
            const Vec3 v = i < n.size() ? n[i] : Vec3{0, 1, 0};
            // The inverse transpose keeps normals perpendicular under non-uniform scale.
            normals.push_back(Vec3{inv(0, 0) * v.x + inv(1, 0) * v.y + inv(2, 0) * v.z,
                                   inv(0, 1) * v.x + inv(1, 1) * v.y + inv(2, 1) * v.z,
                                   inv(0, 2) * v.x + inv(1, 2) * v.y + inv(2, 2) * v.z}
                                  .normalized());
            uvs.push_back(i < uv.size() ? uv[i] : Vec2{});
        }
        // Mirroring reverses the winding of a triangle; swapping its last two corners below
        // restores which side is the front.
        const bool mirrored = determinant3(m) < 0;
        const auto& src_idx = src.indices();
        for (size_t i = 0; i + 2 < src_idx.size(); i += 3) {
            const uint32_t a = src_idx[i], b = src_idx[i + 1], c = src_idx[i + 2];
            // Indices past the vertices would draw garbage; the renderer drops those triangles.
            if (a >= p.size() || b >= p.size() || c >= p.size()) continue;
            if (mirrored)
                indices.insert(indices.end(), {base + a, base + c, base + b});
            else
                indices.insert(indices.end(), {base + a, base + b, base + c});
        }
    }
    Mesh out;
    out.setName("merged parts");
    out.setPositions(std::move(positions));
    out.setNormals(std::move(normals));
    out.setUvs(std::move(uvs));
    out.setIndices(std::move(indices));
    return out;
}

// Merged::parts holds positions in `still`, not in the frame's item list. They remain usable in
// later frames because apply() rebuilds whenever the keys or their order change.
void StaticBatches::rebuild(Group& g, const std::vector<const DrawItem*>& still) {
    g.merged.clear();
    for (size_t i = 0; i < still.size(); ++i) {
        const DrawItem& it = *still[i];
        auto same = std::find_if(g.merged.begin(), g.merged.end(), [&](const Merged& m) {
            const DrawItem& first = *still[m.parts.front()];
            return m.layer == it.layer && first.material->drawsSameAs(*it.material);
        });
        if (same == g.merged.end())
            g.merged.push_back({nullptr, {i}, it.layer});
        else
            same->parts.push_back(i);
    }
    for (Merged& m : g.merged) {
        // A lone part keeps a null mesh, which tells apply() to leave its item as it is.
        if (m.parts.size() < 2) continue;
        std::vector<const DrawItem*> parts;
        for (size_t i : m.parts)
            parts.push_back(still[i]);
        m.mesh = std::make_shared<const Mesh>(mergeParts(parts));
    }
}

void StaticBatches::apply(std::vector<DrawItem>& items) {
    ++frame_;
    mergedCount_ = mergedParts_ = 0;
    // Parts and groups not drawn for a while are forgotten.
    if (frame_ % 120 == 0) {
        // An entry last seen in frame 119 goes at frame 240, since 239 < 240; one seen in frame
        // 120 stays until the sweep at 360.
        std::erase_if(parts_, [&](const auto& e) { return e.second.seen + 120 < frame_; });
        std::erase_if(groups_, [&](const auto& e) { return e.second.seen + 120 < frame_; });
    }
    // Items by group, groups in the order they first appear.
    std::vector<std::pair<const void*, std::vector<size_t>>> byGroup;
    std::unordered_map<const void*, size_t> groupIndex;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!mergeable(items[i])) continue;
        auto [at, added] = groupIndex.emplace(items[i].group, byGroup.size());
        if (added) byGroup.push_back({items[i].group, {}});
        byGroup[at->second].second.push_back(i);
    }
    if (byGroup.empty()) return;

    std::vector<char> replaced(items.size(), 0);
    std::vector<DrawItem> mergedItems;
    for (auto& [groupKey, members] : byGroup) {
        // A single item has nothing to merge with, so its part and group records are not refreshed
        // and can age out.
        if (members.size() < 2) continue;
        std::vector<const DrawItem*> still;
        std::vector<const void*> stillKeys;
        for (size_t i : members) {
            const DrawItem& it = items[i];
            Part& p = parts_[it.part];
            const bool known = p.seen != 0;
            // The group's world pose is deliberately not compared: moving the whole group leaves
            // its parts still.
            const bool same = known && p.meshId == it.mesh->id() && p.meshVersion == it.mesh->version() &&
                              p.layer == it.layer && p.inGroup == it.inGroup &&
                              p.material.drawsSameAs(*it.material);
            if (!same) {
                // A part seen for the first time is taken as still; one that changed waits.
                p.still = known ? 0 : kSettleFrames;
                p.meshId = it.mesh->id();
                p.meshVersion = it.mesh->version();
                p.layer = it.layer;
                p.inGroup = it.inGroup;
                p.material = *it.material;
            } else if (p.still < kSettleFrames) {
                // A changed part counts up once per unchanged frame and is drawn by itself until
                // it reaches kSettleFrames. Otherwise a part in constant motion would force a
                // rebuild each frame.
                ++p.still;
            }
            p.seen = frame_;
            if (p.still >= kSettleFrames) {
                // Points into `items`, which must not be resized or reordered before the merged
                // items are complete.
                still.push_back(&it);
                stillKeys.push_back(it.part);
            }
        }
        Group& g = groups_[groupKey];
        g.seen = frame_;
        // Building meshes is the costly step, so it is skipped while the same parts are still in
        // the same order.
        if (g.still != stillKeys) {
            g.still = stillKeys;
            rebuild(g, still);
        }
        for (const Merged& m : g.merged) {
            if (!m.mesh) continue;
            const DrawItem& first = *still[m.parts.front()];
            DrawItem merged;
            merged.mesh = m.mesh;
            merged.material = first.material;
            // Any part of the set would do for the group's pose, as the vertices are already in
            // group space.
            merged.localToWorld = first.groupToWorld;
            merged.layer = m.layer;
            mergedItems.push_back(std::move(merged));
            // The distance from items.data() turns the pointer back into an index, marking the
            // originals to leave out.
            for (size_t i : m.parts)
                replaced[static_cast<size_t>(still[i] - items.data())] = 1;
            ++mergedCount_;
            mergedParts_ += m.parts.size();
        }
    }
    if (mergedItems.empty()) return;
    std::vector<DrawItem> out;
    // With 10 items, of which 6 went into 2 merged meshes, this reserves 10 - 6 + 2 = 6.
    out.reserve(items.size() - mergedParts_ + mergedItems.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (!replaced[i]) out.push_back(std::move(items[i]));
    // Appending moves only surfaces that mergeable() accepted; the remaining items, transparent
    // ones among them, keep their relative order.
    for (DrawItem& m : mergedItems)
        out.push_back(std::move(m));
    items = std::move(out);
}

} // namespace kestrel
