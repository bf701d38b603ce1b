// Alignment operations between two scene objects, destination first, source second. Positions and
// rotations are in world space; two positions count as the same place when their squared distance is
// below 1e-10.
#pragma once

namespace kestrel {

class SceneObject;

struct Align {
    /// Turns the destination to look from the source toward the destination (world up as up); at the
    /// same place it takes the source's rotation instead.
    static void AlignUsingPosition(SceneObject* _dstObject, SceneObject* _srcObject);
    /// As AlignUsingPosition, then the source takes the destination's new rotation, so both face from
    /// the source toward the destination. At the same place only the destination changes.
    static void AlignBothUsingPosition(SceneObject* _dstObject, SceneObject* _srcObject);
    /// The destination's forward axis becomes the source's forward axis.
    static void AlignDirection(SceneObject* _dstObject, SceneObject* _srcObject);
    /// The destination moves to the source's position.
    static void AlignPosition(SceneObject* _dstObject, SceneObject* _srcObject);
};

} // namespace kestrel
