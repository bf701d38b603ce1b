/*
 * Formats, saves and grades level times. bankRun reads the old best through bestTime, compares in
 * whole milliseconds and writes back under the same key. Medals take another path: medalTable asks
 * the asset store for the table, the loader at the end checks the JSON, and medalFor weighs a time
 * against the reference. Missing values travel as numbers, -1 for no best time and 0 for no
 * reference.
 */
#include "gamestate/LevelRecords.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"
#include "platform/prefs/PrefsStore.h"

namespace kestrel {
namespace records {

std::string formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return "-:--.-";
    // Tenths cut, so 59.99 s shows 0:59.9, never 1:00.0.
    const long long tenths = static_cast<long long>(std::min(seconds, 1.0e9) * 10.0 + 1e-6);
    char text[32];
    // 834 tenths give 834 / 600 = 1 minute, 83 % 60 = 23 seconds and 4 tenths: 1:23.4.
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return text;
}

std::string bestTimeKey(int level, int plane) {
    return "BestTime_L" + std::to_string(level) + "_P" + std::to_string(plane);
}

double bestTime(const PrefsStore& prefs, int level, int plane) {
    const std::string key = bestTimeKey(level, plane);
    if (!prefs.hasKey(key)) return -1.0;
    const int ms = prefs.getInt(key);
    return ms > 0 ? ms / 1000.0 : -1.0;
}

Outcome bankRun(PrefsStore& prefs, const Run& run) {
    Outcome out;
    out.seconds = run.seconds;
    out.best = bestTime(prefs, run.level, run.plane);
    // An unfinished or invalid run returns here with the old best and saves nothing.
    if (!run.finished || !std::isfinite(run.seconds) || run.seconds <= 0.0) return out;
    // Milliseconds rounded up, so the saved best is never better than the run.
    const double ms = std::ceil(run.seconds * 1000.0);
    // Clamped before the cast, since converting a double beyond the int range is undefined.
    const int saved = ms >= static_cast<double>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : static_cast<int>(ms);
    // Rounding recovers the whole milliseconds from the seconds. Against a saved 83457, a run of
    // 83.4568 s also rounds up to 83457 and is no new best.
    if (out.best < 0.0 || saved < static_cast<int>(std::lround(out.best * 1000.0))) {
        prefs.setInt(bestTimeKey(run.level, run.plane), saved);
        out.best = saved / 1000.0;
        out.newBest = true;
    }
    return out;
}

Medal medalFor(double seconds, double autopilotSeconds) {
    // Written as negated comparisons so that NaN fails them too and earns no medal.
    if (!(seconds > 0.0) || !(autopilotSeconds > 0.0)) return Medal::None;
    // A microsecond of slack: 100 s against 115 s times 1.15 is a hair under 115 in binary.
    const auto within = [&](double factor) { return seconds <= autopilotSeconds * factor + 1e-6; };
    // Tightest limit first, because a gold time also meets the others. Against 100 s, 95 is gold,
    // 96 silver, 120 bronze and 151 nothing.
    if (within(MedalRule::kGold)) return Medal::Gold;
    if (within(MedalRule::kSilver)) return Medal::Silver;
    if (within(MedalRule::kBronze)) return Medal::Bronze;
    return Medal::None;
}

const char* medalName(Medal medal) {
    switch (medal) {
    case Medal::Gold:
        return "GOLD";
    case Medal::Silver:
        return "SILVER";
    case Medal::Bronze:
        return "BRONZE";
    case Medal::None:
        break;
    }
    return "";
}

double MedalTable::reference(int level, int plane) const {
    // Levels and planes count from 1, the array from 0. Outside the table the answer is 0, which
    // medalFor turns into no medal.
    if (level < 1 || level > 10 || plane < 1 || plane > 5) return 0.0;
    return autopilotSeconds[level - 1][plane - 1];
}

std::shared_ptr<const MedalTable> medalTable(AssetStore& assets) {
    static const auto kEmpty = std::make_shared<const MedalTable>();
    const auto table = assets.load<MedalTable>(kMedalTablePath);
    if (table) return table.value();
    const std::string& error = table.error();
    static std::string reported;
    // Remembers the last message, so repeated calls with the same fault log it once and a
    // different fault is logged again.
    if (reported != error) {
        log::warning(error + " (no medals are awarded)");
        reported = error;
    }
    return kEmpty;
}

} // namespace records

Result<Asset<records::MedalTable>> AssetLoader<records::MedalTable>::load(const std::filesystem::path& file,
                                                                          AssetStore&) {
    auto text = readWholeFile(file, 64 * 1024);
    if (!text.ok()) return Error{text.error()};
    // A successful read without a value means the file does not exist.
    if (!text.value()) {
        return Error{file.string() + ": no such file"};
    }
    const nlohmann::json j = nlohmann::json::parse(*text.value(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("levels") || !j["levels"].is_object()) {
        return Error{file.string() + ": expected an object with \"levels\": {\"1\": [five times], ...}"};
    }
    auto table = std::make_shared<records::MedalTable>();
    for (auto it = j["levels"].begin(); it != j["levels"].end(); ++it) {
        int level = 0;
        try {
            // A key that is not a number throws, leaving level at 0 for the range check below to
            // refuse.
            level = std::stoi(it.key());
        } catch (...) {
        }
        if (level < 1 || level > 10 || !it->is_array() || it->size() != 5) {
            return Error{file.string() + ": /levels/" + it.key() +
                         ": expected a level 1 to 10 with five times"};
        }
        // An entry that is not a positive number stays 0, meaning unknown, and does not refuse the
        // whole file.
        for (int p = 0; p < 5; ++p) {
            const auto& v = (*it)[p];
            if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0.0)
                table->autopilotSeconds[level - 1][p] = v.get<double>();
        }
    }
    return Asset<records::MedalTable>(std::move(table));
}

} // namespace kestrel
