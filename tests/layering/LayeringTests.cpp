// The layering of src/: every #include names a file under src/, and crosses from one folder to another
// only along an edge of the table below. The table itself has no cycle, so no two folders include each
// other. The build's modules (one static library per
// folder or group of folders) must declare, as direct dependencies, the modules of what their files
// include, so the dependency lists in the CMake files say what the code does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each folder, lowest first, and the folders its files may include. "@engine-api" stands for the
// platform folders game code may use (everything of the host engine but its top, platform/engine).
// Subfolders of tools are part of tools.
constexpr const char* kLayers = R"(
math
platform/log         math
platform/prefs       platform/log
platform/data        platform/log
platform/time        platform/log
platform/scene       math platform/log platform/data platform/time
platform/tween       math platform/log platform/scene platform/time
platform/physics     math platform/log platform/scene
platform/input       math platform/log
platform/audio       math platform/log platform/data platform/scene
platform/render      math platform/log platform/data platform/physics platform/prefs platform/scene
platform/ui          math platform/data platform/input platform/render platform/scene
platform/services    math platform/log platform/data platform/input platform/render platform/scene platform/ui
platform/engine      math platform/log platform/prefs platform/data platform/scene platform/time platform/tween platform/physics platform/input platform/audio platform/render platform/ui platform/services
flight               @engine-api
controls             @engine-api flight
cameras              @engine-api flight
instruments          @engine-api flight
effects              @engine-api
gamestate            @engine-api flight
online               @engine-api
menus                @engine-api controls gamestate online
overlays             @engine-api gamestate online
testsupport          math platform/log platform/data platform/scene platform/input platform/render platform/ui platform/engine
tools                @engine-api platform/engine flight controls gamestate menus
app                  @engine-api platform/engine gamestate tools
)";

constexpr const char* kEngineApi =
    "math platform/log platform/prefs platform/data platform/scene platform/time "
    "platform/tween platform/physics platform/input platform/audio platform/render "
    "platform/ui platform/services";

std::vector<std::vector<std::string>> rows(const char* text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        if (!row.empty()) out.push_back(row);
    }
    return out;
}

struct Table {
    std::vector<std::string> order;
    std::map<std::string, std::set<std::string>> allowed;
};

const Table& table() {
    static const Table t = [] {
        Table t;
        std::vector<std::string> api;
        for (const auto& r : rows(kEngineApi))
            api.insert(api.end(), r.begin(), r.end());
        for (const auto& r : rows(kLayers)) {
            t.order.push_back(r[0]);
            auto& to = t.allowed[r[0]];
            for (std::size_t i = 1; i < r.size(); ++i) {
                if (r[i] == "@engine-api")
                    to.insert(api.begin(), api.end());
                else
                    to.insert(r[i]);
            }
        }
        return t;
    }();
    return t;
}

const fs::path& srcRoot() {
    static const fs::path root = fs::path(KESTREL_SOURCE_DIR) / "src";
    return root;
}

/// The folder of the table a path below src/ belongs to: "platform/X" for the engine's folders, the
/// first folder otherwise ("tools/autopilot/Autopilot.h" is in tools).
std::string folderOf(const std::string& relative) {
    const auto slash = relative.find('/');
    if (slash == std::string::npos) return "";
    const std::string first = relative.substr(0, slash);
    if (first != "platform") return first;
    const auto second = relative.find('/', slash + 1);
    return second == std::string::npos ? "" : relative.substr(0, second);
}

struct Include {
    std::string file; // below src/
    int line = 0;
    std::string target; // as written
    std::string from, to;
};

/// Every quoted #include of every source file under src/.
const std::vector<Include>& includes() {
    static const std::vector<Include> all = [] {
        std::vector<Include> out;
        const std::regex directive(R"(^\s*#\s*include\s*"([^"]+)\")");
        for (const auto& entry : fs::recursive_directory_iterator(srcRoot())) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp")) continue;
            const std::string rel = fs::relative(entry.path(), srcRoot()).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            int n = 0;
            while (std::getline(in, line)) {
                ++n;
                std::smatch m;
                if (!std::regex_search(line, m, directive)) continue;
                out.push_back({rel, n, m[1], folderOf(rel), folderOf(m[1])});
            }
        }
        return out;
    }();
    return all;
}

std::string where(const Include& inc) {
    return "src/" + inc.file + ":" + std::to_string(inc.line);
}

TEST(Layering, TheTableIsAcyclicAndNamesOnlyItsOwnFolders) {
    const Table& t = table();
    // Lowest first: a folder may include only folders listed before it.
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < t.order.size(); ++i)
        rank[t.order[i]] = i;
    EXPECT_EQ(rank.size(), t.order.size()) << "a folder is listed twice";
    for (const auto& [from, tos] : t.allowed)
        for (const std::string& to : tos) {
            ASSERT_TRUE(rank.count(to)) << from << " may include " << to << ", which the table does not list";
            EXPECT_LT(rank[to], rank[from]) << from << " may include " << to << ", listed above it";
        }
}

TEST(Layering, EveryFolderUnderSrcIsInTheTable) {
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(srcRoot()))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
            seen.insert(folderOf(fs::relative(entry.path(), srcRoot()).generic_string()));
    for (const std::string& f : seen)
        EXPECT_TRUE(table().allowed.count(f))
            << "src/" << f << " holds code but has no line in the layering table";
}

TEST(Layering, IncludesPointOnlyAlongAllowedEdges) {
    ASSERT_GT(includes().size(), 1000u) << "the source tree was not found under " << srcRoot();
    const Table& t = table();
    for (const Include& inc : includes()) {
        if (!fs::exists(srcRoot() / inc.target)) {
            // A quoted include names a file by its path below src/, never beside the includer.
            ADD_FAILURE() << where(inc) << ": #include \"" << inc.target << "\" names no file below src/";
            continue;
        }
        if (inc.from == inc.to) continue;
        const auto allowed = t.allowed.find(inc.from);
        if (allowed == t.allowed.end()) continue; // reported by EveryFolderUnderSrcIsInTheTable
        if (allowed->second.count(inc.to)) continue;
        ADD_FAILURE() << where(inc) << ": #include \"" << inc.target << "\": " << inc.from
                      << " may not include " << inc.to << " (not an edge of the layering table)";
    }
}

// The build writes each module's folders and direct dependencies to KESTREL_MODULES_FILE:
// "<module>\t<folder> <folder>...\t<dependency> <dependency>..." per line, and the programs built
// from files under src/ as "program:<name>\t<folder>\t<module>..." (the modules it links).
TEST(Layering, EachModuleDeclaresTheModulesItIncludes) {
    const char* file = std::getenv("KESTREL_MODULES_FILE");
    ASSERT_TRUE(file && *file) << "KESTREL_MODULES_FILE is not set (the test is run by ctest)";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file << ": cannot open the build's list of modules";
    std::map<std::string, std::string> moduleOfFolder;
    std::map<std::string, std::set<std::string>> depsOf;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name, folders, deps;
        std::getline(fields, name, '\t');
        std::getline(fields, folders, '\t');
        std::getline(fields, deps, '\t');
        std::istringstream fs_(folders), ds(deps);
        for (std::string f; fs_ >> f;) {
            EXPECT_FALSE(moduleOfFolder.count(f)) << "src/" << f << " is in two modules";
            moduleOfFolder[f] = name;
        }
        auto& d = depsOf[name];
        for (std::string x; ds >> x;)
            d.insert(x);
    }
    ASSERT_FALSE(moduleOfFolder.empty()) << file << " lists no module";

    std::map<std::string, std::set<std::string>> used; // module -> modules it includes
    for (const Include& inc : includes()) {
        if (!moduleOfFolder.count(inc.from)) {
            ADD_FAILURE() << where(inc) << ": src/" << inc.from << " is in no module";
            continue;
        }
        const auto to = moduleOfFolder.find(inc.to);
        if (to == moduleOfFolder.end()) continue; // reported by IncludesPointOnlyAlongAllowedEdges
        const std::string& from = moduleOfFolder[inc.from];
        if (from == to->second) continue;
        used[from].insert(to->second);
        EXPECT_TRUE(depsOf[from].count(to->second))
            << where(inc) << ": #include \"" << inc.target << "\": " << from << " does not list "
            << to->second << " among its dependencies";
    }
    // A program may link modules it never includes: the behaviours that scene data names.
    for (const auto& [module, deps] : depsOf) {
        if (module.rfind("program:", 0) == 0) continue;
        for (const std::string& d : deps)
            EXPECT_TRUE(used[module].count(d))
                << module << " lists " << d << ", but none of its files includes it";
    }
}

} // namespace
