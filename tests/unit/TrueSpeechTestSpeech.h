#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Test speech from Debian's codec2-examples package: 8 kHz 16-bit raw files.
namespace truespeechtest {

inline std::filesystem::path codec2RawFolder()
{
    if (const char* dir = std::getenv("PARLOWIN_CODEC2_RAW"))
        return dir;
    return "/usr/share/codec2/raw";
}

// The eight files the codec comparison uses, about 30 s of male and female speech.
inline const std::vector<std::string>& qualityCorpus()
{
    static const std::vector<std::string> names = {"hts1a", "hts2a",    "mmt1",    "morig",
                                                   "forig", "kristoff", "big_dog", "cq_ref"};
    return names;
}

// Empty with `error` set when the file is missing, so tests can fail with a clear message.
inline std::vector<int16_t> loadRaw(const std::string& name, std::string& error)
{
    const std::filesystem::path path = codec2RawFolder() / (name + ".raw");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "missing " + path.string() +
                ": install the codec2-examples package or set PARLOWIN_CODEC2_RAW";
        return {};
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return samples;
}

inline std::vector<int16_t> loadCorpus(std::string& error)
{
    std::vector<int16_t> all;
    for (const std::string& name : qualityCorpus()) {
        const std::vector<int16_t> part = loadRaw(name, error);
        if (part.empty())
            return {};
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace truespeechtest
