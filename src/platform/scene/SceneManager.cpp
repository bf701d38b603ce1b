/*
 * Keeps the current scene and a persistent one, and switches scenes in two steps. The load calls
 * only store a request; applyPendingLoad() later finds the file through the build list, or takes
 * the given text, builds the new scene apart and swaps it in only if that succeeded. A failed load
 * therefore leaves the current scene in place and records an error. Objects moved to the
 * persistent scene are not touched by a switch, and lookups fall back to it.
 */
#include "platform/scene/SceneManager.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/data/AssetStore.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"

namespace kestrel {

// Folds only the ASCII letters, whatever the locale: 'M' is 77 - 65 + 97 = 109, 'm'. Other bytes
// must match exactly, so accented letters in UTF-8 names are case-sensitive.
static bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

SceneManager::SceneManager(Context& context, AssetStore& assets)
    : context_(context), assets_(assets), persistent_(std::make_unique<Scene>(context, "DontDestroyOnLoad")) {
}

SceneManager::~SceneManager() {
    // The current scene ends first, while the persistent scene and its objects still exist.
    current_.reset();
    persistent_.reset();
}

Result<SceneManager::BuildList> SceneManager::parseBuildList(std::string_view text,
                                                             const std::string& label) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value that the
    // next line tests.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return Error{label + ": not valid JSON"};
    if (!j.is_object() || !j.contains("scenes"))
        return Error{label + ": /: expected an object with \"scenes\""};
    std::string error;
    auto readList = [&](const char* key, std::vector<BuildEntry>& out) {
        // A missing list is valid and stays empty. "scenes" was required above, so in practice
        // this makes "extra" optional.
        if (!j.contains(key)) return true;
        const auto& arr = j[key];
        if (!arr.is_array()) {
            error = label + ": /" + key + ": expected an array of scenes";
            return false;
        }
        for (std::size_t i = 0; i < arr.size(); ++i) {
            const auto& e = arr[i];
            BuildEntry entry;
            // A plain path is named after its file: "scenes/Menu.json" becomes "Menu". The object
            // form falls back to the same rule when "name" is missing or not a string.
            if (e.is_string()) {
                entry.file = e.get<std::string>();
                entry.name = std::filesystem::path(entry.file).stem().string();
            } else if (e.is_object() && e.contains("file") && e["file"].is_string()) {
                entry.file = e["file"].get<std::string>();
                entry.name = e.contains("name") && e["name"].is_string()
                                 ? e["name"].get<std::string>()
                                 : std::filesystem::path(entry.file).stem().string();
            } else {
                error = label + ": /" + key + "/" + std::to_string(i) +
                        ": expected a scene file path or {\"name\", \"file\"}";
                return false;
            }
            out.push_back(std::move(entry));
        }
        return true;
    };
    BuildList list;
    if (!readList("scenes", list.scenes) || !readList("extra", list.extra)) return Error{error};
    return list;
}

Status SceneManager::loadBuildList(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open the build list"};
    std::ostringstream text;
    text << in.rdbuf();
    // The lists in use are replaced only after the whole file has parsed, so a bad build list
    // leaves the old one working.
    auto list = parseBuildList(text.str(), file.string());
    if (!list.ok()) return Error{list.error()};
    setBuildList(std::move(list.value().scenes), std::move(list.value().extra));
    return {};
}

void SceneManager::setBuildList(std::vector<BuildEntry> scenes, std::vector<BuildEntry> extra) {
    scenes_ = std::move(scenes);
    extra_ = std::move(extra);
}

// Build scenes are searched before the extra ones, and the first match wins when names repeat. The
// pointer leads into these lists and must not be kept across setBuildList().
const BuildEntry* SceneManager::findEntry(std::string_view name) const {
    for (const auto& e : scenes_)
        if (equalsNoCase(e.name, name)) return &e;
    for (const auto& e : extra_)
        if (equalsNoCase(e.name, name)) return &e;
    return nullptr;
}

void SceneManager::load(std::string_view name) {
    // Only stored, not loaded, and a later request replaces it. If two are made before
    // applyPendingLoad() runs, only the last takes effect.
    pending_ = Request{Request::Name, std::string(name), 0, {}};
}

void SceneManager::loadIndex(int index) {
    // The range is checked when the request is applied, against the build list of that moment.
    pending_ = Request{Request::Index, {}, index, {}};
}

void SceneManager::reloadCurrent() {
    // Takes the name as it is now and looks it up in the build list later, so a scene loaded from
    // text can be reloaded only if the list has an entry of that name.
    pending_ = Request{Request::Reload, currentName_, 0, {}};
}

void SceneManager::loadText(std::string json, std::string name) {
    pending_ = Request{Request::Text, std::move(name), 0, std::move(json)};
}

// Gives -1 when the current scene is not among the build scenes, which includes those found only
// in the extra list.
int SceneManager::currentIndex() const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (equalsNoCase(scenes_[i].name, currentName_)) return static_cast<int>(i);
    return -1;
}

bool SceneManager::applyPendingLoad() {
    // True also means there was nothing to do; false means a requested load failed.
    if (!pending_) return true;
    // Taken out and cleared before any loading, so a load requested by a behaviour or listener
    // during the switch is kept for the next call instead of being wiped.
    Request req = std::move(*pending_);
    pending_.reset();

    std::string name;
    std::string file;
    if (req.kind == Request::Index) {
        if (req.index < 0 || req.index >= static_cast<int>(scenes_.size())) {
            lastError_ = "Scene at build-list position " + std::to_string(req.index) +
                         " couldn't be loaded: the build list has " + std::to_string(scenes_.size()) +
                         " scenes";
            log::error(lastError_);
            ++failedLoads_;
            return false;
        }
        name = scenes_[req.index].name;
        file = scenes_[req.index].file;
    } else if (req.kind != Request::Text) {
        // Serves both named loads and reloads. The entry's own spelling is used from here on, so
        // asking for "menu" gives the scene the name "Menu" if the list has it so.
        const BuildEntry* e = findEntry(req.name);
        if (!e) {
            lastError_ =
                "Scene '" + req.name + "' couldn't be loaded because it has not been added to the build list";
            log::error(lastError_);
            ++failedLoads_;
            return false;
        }
        name = e->name;
        file = e->file;
    } else {
        name = req.name;
    }

    auto scene = std::make_unique<Scene>(context_, name);
    // Nothing of the new scene loads until the old one has ended.
    scene->beginBatch();
    const Status loaded = req.kind == Request::Text
                              ? SceneLoader::loadSceneText(*scene, req.text, name, assets_)
                              : SceneLoader::loadSceneFile(*scene, assets_.resolve(file), assets_);
    // Returning here destroys the new scene, which was never made current. The old scene, its name
    // and the load count stay as they were.
    if (!loaded) {
        lastError_ = "Scene '" + name + "' couldn't be loaded: " + loaded.error();
        log::error(lastError_);
        ++failedLoads_;
        return false;
    }
    // The old scene ends first (its behaviours' onDestroy, scheduled calls and sequences), then the new
    // one's objects load.
    current_.reset();
    current_ = std::move(scene);
    // Name and count are updated before the batch ends, so code that runs as the new objects load
    // already sees the new scene as current.
    currentName_ = name;
    ++loadCount_;
    // Closes the batch opened before loading. The loader's own beginBatch() and endBatch() were
    // nested inside it, which is what held the new objects back until now.
    current_->endBatch();
    for (auto& [id, fn] : listeners_)
        fn(currentName_);
    return true;
}

void SceneManager::keepAcrossLoads(SceneObject& object) {
    // The whole tree moves, not just the object given: keeping a child also keeps its root and its
    // siblings. A tree already in the persistent scene is left alone, so repeated calls do no
    // harm.
    SceneObject& root = object.root();
    if (root.scene() == persistent_.get()) return;
    if (root.scene()) root.scene()->transferTo(root, *persistent_);
}

SceneObject* SceneManager::find(std::string_view name) const {
    // There is no current scene before the first successful load. When both scenes hold a match,
    // the current one wins.
    if (current_)
        if (SceneObject* o = current_->find(name)) return o;
    return persistent_->find(name);
}

SceneObject* SceneManager::findWithTag(std::string_view tag) const {
    if (current_)
        if (SceneObject* o = current_->findWithTag(tag)) return o;
    return persistent_->findWithTag(tag);
}

} // namespace kestrel
