#pragma once
// Helpers of the movie-repair tests: temporary files, the generated media and
// ffmpeg/ffprobe runs (argument lists, no shell).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace movtest {

// A fresh folder under the system temp folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

// $VR_MEDIA_DIR/mov/name (the generated media).
std::string mediaPath(const std::string& name);

struct RunResult {
    int status = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};
// Runs a program found on PATH with the given arguments.
RunResult run(const std::vector<std::string>& argv);

// Top-level boxes of a movie file: type and offset.
struct Box {
    std::string type;
    uint64_t offset = 0;
    uint64_t size = 0;
};
std::vector<Box> topLevelBoxes(const std::vector<uint8_t>& file);

}  // namespace movtest
