// Scene and prefab files: any bytes must give a loaded scene or one clear error, never a crash, a
// hang or a leak. The input is a scene text, optionally followed by a line "---" and a prefab text
// that the scene can instantiate as "prefabs/fuzz.json".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "testsupport/Harness.h"

namespace {

struct World {
    std::filesystem::path assets;
    std::unique_ptr<kestrel::Harness> harness;

    World() {
        kestrel::log::setStderrEnabled(false);
        // The cap on objects per load is what is checked, not how long 250,000 objects take under
        // the sanitizers.
        kestrel::SceneLoader::setObjectLimit(20000);
        assets =
            std::filesystem::temp_directory_path() / ("kestrel-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(assets / "prefabs");
        std::ofstream(assets / "buildlist.json") << R"({"scenes": []})";
        std::ofstream(assets / "prefabs" / "fixed.json")
            << R"({"root": {"name": "Fixed", "children": [{"name": "Kid"}]}})";
        kestrel::HarnessOptions o;
        o.assetsDir = assets;
        harness = std::make_unique<kestrel::Harness>(o);
    }
    ~World() {
        harness.reset();
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view prefab;
    if (auto split = text.find("\n---\n"); split != std::string_view::npos) {
        prefab = text.substr(split + 5);
        text = text.substr(0, split);
    }
    std::ofstream(world.assets / "prefabs" / "fuzz.json", std::ios::binary | std::ios::trunc) << prefab;
    // Cached prefab documents would hide the new text.
    world.harness->engine().assets().clear();
    world.harness->loadSceneJson(std::string(text), "Fuzz");
    // Run a frame of whatever loaded, then drop it so the next input starts from nothing.
    world.harness->step(1);
    world.harness->loadSceneJson(R"({"objects": []})", "Empty");
    world.harness->log().clear();
    return 0;
}
