/*
 * Turns the services settings file into a ServiceSettings, stopping at the first fault. load()
 * reads the whole file and passes it to parse(), which checks each known member and names the file
 * and the JSON path in its error. Absent members keep the defaults from the struct and unknown
 * ones are ignored. Faults come back as an Error, never as a half-filled result.
 */
#include "platform/services/ServiceSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kestrel {

namespace {

using Json = nlohmann::json;

// Reads an optional string member; a member of another kind is an error naming its path.
bool readString(const Json& obj, const char* key, const std::string& path, std::string& out,
                std::string& error) {
    // Absent is fine and leaves out at its default, but an explicit null is an error, since null
    // is not a string.
    if (!obj.contains(key)) return true;
    const Json& v = obj[key];
    if (!v.is_string()) {
        error = path + "/" + key + ": expected a string, got " + v.type_name();
        return false;
    }
    out = v.get<std::string>();
    return true;
}

// Three outcomes: absent gives true with out null, an object gives true with out set, and any
// other kind gives false with an error. Callers test out before using it. It points into root, so
// root must outlive it.
bool section(const Json& root, const char* key, const Json*& out, std::string& error) {
    out = nullptr;
    if (!root.contains(key)) return true;
    if (!root[key].is_object()) {
        error = std::string("/") + key + ": expected an object, got " + root[key].type_name();
        return false;
    }
    out = &root[key];
    return true;
}

} // namespace

Result<ServiceSettings> ServiceSettings::parse(const std::string& text, const std::string& fileName) {
    // The last argument turns exceptions off, so bad text, an empty file included, yields a
    // discarded value to test for.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) return Error{fileName + ": not valid JSON"};
    if (!root.is_object()) return Error{fileName + ": /: expected an object"};

    ServiceSettings s;
    std::string error;
    // Holds error by reference, so it uses the text that a helper wrote just before the call.
    auto fail = [&] { return Error{fileName + ": " + error}; };

    if (root.contains("ads")) {
        if (!root["ads"].is_boolean()) return Error{fileName + ": /ads: expected true or false"};
        s.adsEnabled = root["ads"].get<bool>();
    }
    if (root.contains("houseAdLoadSeconds")) {
        const Json& v = root["houseAdLoadSeconds"];
        // The kind is tested first because get<double>() throws on a value that is not a number.
        // Whole numbers such as 2 pass as well as 1.5.
        if (!v.is_number() || v.get<double>() < 0.0)
            return Error{fileName + ": /houseAdLoadSeconds: expected a number of seconds, 0 or more"};
        s.houseAdLoadSeconds = v.get<float>();
    }
    if (root.contains("houseAdGapSeconds")) {
        const Json& v = root["houseAdGapSeconds"];
        if (!v.is_number() || v.get<double>() < 0.0)
            return Error{fileName + ": /houseAdGapSeconds: expected a number of seconds, 0 or more"};
        s.houseAdGapSeconds = v.get<float>();
    }
    if (!readString(root, "houseAdRetryMoment", "", s.houseAdRetryMoment, error)) return fail();
    if (!readString(root, "houseAdCaption", "", s.houseAdCaption, error)) return fail();
    // Reused for every section; section() resets it to null each time, so an absent section cannot
    // read the previous one. A number for the ad unit gives "/networkA/interstitialAdUnit:
    // expected a string, got number" after the file name.
    const Json* sec = nullptr;
    if (!section(root, "networkA", sec, error)) return fail();
    if (sec && !readString(*sec, "interstitialAdUnit", "/networkA", s.networkAAdUnit, error)) return fail();
    if (!section(root, "networkB", sec, error)) return fail();
    if (sec && !readString(*sec, "interstitialPlacement", "/networkB", s.networkBPlacement, error))
        return fail();
    if (!section(root, "push", sec, error)) return fail();
    if (sec && !readString(*sec, "applicationCode", "/push", s.pushApplicationCode, error)) return fail();
    if (!section(root, "gamesService", sec, error)) return fail();
    if (sec) {
        if (!readString(*sec, "leaderboard", "/gamesService", s.leaderboard, error)) return fail();
        if (sec->contains("achievements")) {
            const Json& a = (*sec)["achievements"];
            // The list is all or nothing: 9 or 11 entries are an error, while leaving it out keeps
            // ten empty strings.
            if (!a.is_array() || a.size() != s.achievements.size())
                return Error{fileName + ": /gamesService/achievements: expected a list of 10 identifiers"};
            for (size_t i = 0; i < a.size(); ++i) {
                if (!a[i].is_string())
                    return Error{fileName + ": /gamesService/achievements/" + std::to_string(i) +
                                 ": expected a string"};
                s.achievements[i] = a[i].get<std::string>();
            }
        }
    }
    if (!readString(root, "storePage", "", s.storePageAddress, error)) return fail();
    return s;
}

Result<ServiceSettings> ServiceSettings::load(const std::filesystem::path& file) {
    // Binary mode hands the parser the file's bytes without line-ending translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open the services settings file"};
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string());
}

} // namespace kestrel
