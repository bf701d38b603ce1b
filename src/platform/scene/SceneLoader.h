// Builds scene objects from JSON scene and prefab documents.
//
// An object: {"name", "tag", "layer", "active", "position": [x,y,z], "rotation": [x,y,z] (local Euler
// degrees), "scale", "behaviours": [{"type": "Wing", "enabled": true, <fields>}], "children": [...]}.
// A prefab instance: {"prefab": "prefabs/trainer.json", <root properties to override>,
//   "overrides": [{"path": "Body/LeftWing", "type": "Wing", "fields": {...}}],
//   "behaviours": [<added to the root>], "children": [<added to the root>]}.
// A scene file: {"objects": [...]}; a prefab file: {"root": {...}} or one object.
// References are object paths: "/a/b" from the scene, "a/b" from the file's root (the prefab instance's
// root inside a prefab), "." the root itself.
#pragma once

#include "platform/log/Result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrel {

class AssetStore;
class Scene;
class SceneObject;

namespace SceneLoader {

/// Adds the objects of a scene document to `scene`. On failure nothing is added, and the error names
/// the file, the JSON path and what was expected.
Status loadSceneFile(Scene& scene, const std::filesystem::path& file, AssetStore& assets);
Status loadSceneText(Scene& scene, std::string_view json, const std::string& fileLabel, AssetStore& assets);

/// Spawns a prefab (path relative to the assets folder) under `parent`: its root, or the error.
Result<SceneObject*> instantiatePrefab(Scene& scene, std::string_view prefabPath, SceneObject* parent,
                                       AssetStore& assets);

/// What a filtered spawn builds.
struct SpawnFilter {
    /// Behaviours kept, by type name; null keeps all.
    std::function<bool(std::string_view type)> keepBehaviour;
    /// Prefab instances inside the spawned prefab kept, by their path as written; null keeps all. A
    /// prefab left out is not read at all, nor anything below it.
    std::function<bool(std::string_view prefab)> keepPrefab;
};

/// Spawns a prefab with only what `filter` keeps: every object, its transform and its children
/// (nested prefabs and their overrides included) are built, the other behaviours are left out and
/// overrides of their fields skipped. A menu shows an aeroplane's model this way, drawn but not
/// flown or heard.
Result<SceneObject*> instantiatePrefab(Scene& scene, std::string_view prefabPath, SceneObject* parent,
                                       AssetStore& assets, const SpawnFilter& filter);

/// The most objects one load may create before it fails (250,000 unless set); returns the limit it
/// replaces. Tools that load many small inputs (the fuzzer) set a lower one.
std::size_t setObjectLimit(std::size_t limit);

} // namespace SceneLoader
} // namespace kestrel
