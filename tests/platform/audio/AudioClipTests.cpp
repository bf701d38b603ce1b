// Sound files: the committed sounds are usable as the game uses them (loops join without a click),
// other sample formats become 16-bit, and broken files are refused with the file and the fault named.
#include "platform/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kestrel {
namespace {

// Tests sound loading from two sides: the committed WAV files go through loadWav, and small WAV
// images built in memory go through parseWav. The measuring helpers reduce a clip's samples to a
// peak, an RMS level and a figure for the loop seam, which the first test holds against fixed
// limits. The later tests get their bytes from wav(), so they can vary the format, channels and
// length without needing a file for each case.
const std::filesystem::path kSounds = std::filesystem::path(KESTREL_SOURCE_DIR) / "assets" / "sounds";

float peak(const AudioClip& c) {
    // The magnitude is kept as an int because -32768 has no positive counterpart in 16 bits; it
    // gives 32768 and a peak of exactly 1.0.
    int m = 0;
    for (std::int16_t s : c.samples)
        m = std::max(m, std::abs(static_cast<int>(s)));
    return static_cast<float>(m) / 32768.0f;
}

float rms(const AudioClip& c) {
    // Squares are summed as doubles: three samples of 32767 would already overflow a 32-bit int.
    // The clip must have samples, as the mean divides by their count.
    double sum = 0;
    for (std::int16_t s : c.samples)
        sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(c.samples.size())) / 32768.0);
}

// The bend where the end of a loop runs into its start, against the clip's ordinary bends (second
// differences): a loop that does not join clicks with a bend far above the rest.
float worstSeamBend(const AudioClip& c) {
    const auto& s = c.samples;
    const std::size_t n = s.size();
    // The modulo makes the clip a ring. With n = 4, bend(0) reads samples 1, 0 and 3, and bend(3)
    // reads 0, 3 and 2. Adding n before taking 1 away keeps the unsigned index from wrapping at i
    // = 0. Neighbouring indices are neighbours in time only for mono clips.
    auto bend = [&](std::size_t i) {
        return std::abs(static_cast<double>(s[(i + 1) % n]) - 2.0 * s[i % n] + s[(i + n - 1) % n]);
    };
    double sum = 0;
    // Only inner points count as ordinary, so the seam cannot raise the figure it is measured
    // against. They run from 1 to n - 2, which is why the mean divides by n - 2 and n must be at
    // least 3.
    for (std::size_t i = 1; i + 1 < n; ++i)
        sum += bend(i) * bend(i);
    const double typical = std::sqrt(sum / static_cast<double>(n - 2));
    return static_cast<float>(std::max(bend(n - 1), bend(0)) / typical);
}

TEST(AudioClip, CommittedSoundsAreCleanAndLoopsJoin) {
    struct Case {
        const char* file;
        bool loops;
        float minSeconds;
        float maxSeconds;
    };
    for (const Case& c :
         {Case{"engine-run.wav", true, 0.5f, 3.0f}, Case{"engine-start.wav", false, 1.0f, 3.0f},
          Case{"stall-horn.wav", true, 0.2f, 2.0f}, Case{"wheel-roll.wav", true, 0.5f, 3.0f},
          Case{"wind.wav", true, 1.0f, 4.0f}, Case{"coin.wav", false, 0.2f, 1.5f},
          Case{"click.wav", false, 0.01f, 0.2f}, Case{"splash.wav", false, 0.5f, 3.0f},
          Case{"explosion.wav", false, 0.8f, 3.0f}}) {
        SCOPED_TRACE(c.file);
        const auto loaded = AudioClip::loadWav(kSounds / c.file);
        // An ASSERT, because value() is read next; a file that fails to load ends the test before
        // the remaining cases.
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        const auto& clip = loaded.value();
        EXPECT_EQ(clip->channels, 1) << "mono, so that it can be placed in 3-D";
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        EXPECT_LT(peak(*clip), 0.95f) << "no clipping";
        EXPECT_GT(rms(*clip), 0.03f) << "audible";
        if (c.loops) {
            // The limit is a multiple of the clip's own typical bend, so a rough sound may have a
            // larger jump at its seam than a smooth one.
            EXPECT_LT(worstSeamBend(*clip), 3.0f) << "the loop clicks where it wraps";
        } else {
            // One-shots start and end at rest, so they do not click either.
            EXPECT_LT(std::abs(clip->samples.front()) + std::abs(clip->samples.back()), 200);
        }
    }
}

// A WAV file in memory: a 16-byte fmt chunk and the data as given.
std::vector<std::uint8_t> wav(int formatTag, int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    // Writes the low byte first, as WAV requires: 22050 is 0x5622, so it goes out as 0x22, 0x56
    // and then zeros up to the width asked for.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Copies exactly four characters, leaving out the string's terminating zero.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk with its
    // header, 8 for the data header, then the data.
    put(static_cast<std::uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(static_cast<std::uint32_t>(formatTag), 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 22050 Hz stereo at 32 bits gives 176400 and 8.
    put(static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    tag("data");
    put(static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(AudioClip, OtherSampleFormatsBecomeSixteenBit) {
    // 8-bit samples are unsigned: 128 is rest.
    auto bytes = wav(1, 1, 8000, 8, {128, 255, 0, 128});
    auto parsed = AudioClip::parseWav(bytes.data(), bytes.size(), "eight.wav");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    auto c = parsed.value();
    ASSERT_EQ(c->samples.size(), 4u);
    EXPECT_EQ(c->sampleRate, 8000);
    EXPECT_EQ(c->samples[0], 0);
    // Centred on 0 and scaled by 256, 255 becomes 32512 and 0 becomes -32768; the bounds leave
    // room for a slightly different scale.
    EXPECT_GT(c->samples[1], 32000);
    EXPECT_LT(c->samples[2], -32000);

    // Float stereo: frames are counted per pair.
    std::vector<std::uint8_t> floats(4 * 4);
    const float values[4] = {0.5f, -0.5f, 0.25f, 0.0f};
    // Copies the floats as the host stores them, which matches the file format on a little-endian
    // machine.
    std::memcpy(floats.data(), values, sizeof values);
    bytes = wav(3, 2, 22050, 32, floats);
    parsed = AudioClip::parseWav(bytes.data(), bytes.size(), "float.wav");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    c = parsed.value();
    EXPECT_EQ(c->channels, 2);
    EXPECT_EQ(c->frameCount(), 2u);
    // 0.5 scaled by 32768 is 16384, and by 32767 about 16383.5; the tolerance accepts either.
    EXPECT_NEAR(c->samples[0], 16384, 2);
    EXPECT_NEAR(c->samples[1], -16384, 2);
    EXPECT_NEAR(c->length(), 2.0f / 22050.0f, 1e-7f);
}

TEST(AudioClip, BrokenFilesAreRefusedWithTheFileAndFaultNamed) {
    // The valid image the truncated case is cut from. Its first 30 bytes end 10 bytes into the
    // 16-byte fmt body.
    const auto good = wav(1, 1, 22050, 16, std::vector<std::uint8_t>(200, 0));
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* fault;
        const char* label;
    };
    // At 44 characters this is as long as the header wav() writes, so a length check alone would
    // not turn it away.
    const std::string text = "not a sound at all, just some text in a file";
    for (const Case& c :
         {Case{{}, "empty", "empty file"},
          Case{std::vector<std::uint8_t>(text.begin(), text.end()), "not a readable WAV", "text"},
          Case{std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "not a readable WAV",
               "cut in the header"},
          Case{wav(1, 4, 22050, 16, std::vector<std::uint8_t>(64, 0)), "4 channels", "four channels"},
          Case{wav(1, 1, 22050, 16, {}), "no samples", "no data"}}) {
        SCOPED_TRACE(c.label);
        const auto parsed = AudioClip::parseWav(c.bytes.data(), c.bytes.size(), "sounds/bad.wav");
        EXPECT_FALSE(parsed.ok());
        const std::string& error = parsed.error();
        EXPECT_NE(error.find("sounds/bad.wav"), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
    const auto missing = AudioClip::loadWav(kSounds / "missing.wav");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("missing.wav: cannot open"), std::string::npos) << missing.error();
}

} // namespace
} // namespace kestrel
