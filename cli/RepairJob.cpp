#include "RepairJob.h"

#include <algorithm>
#include <cctype>

#include "RepairFile.h"
#include "RepairFileAvi.h"

RepairKind repairKindForPath(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return RepairKind::Unknown;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "avi") return RepairKind::Avi;
    if (ext == "mov" || ext == "mp4" || ext == "m4v") return RepairKind::Movie;
    return RepairKind::Unknown;
}

namespace {

class AviRepairJob : public RepairJob {
public:
    void setDelegate(const std::shared_ptr<RepairFileDelegate>& delegate) override { repair_.setDelegate(delegate); }
    void setStopflag(bool stop) override { repair_.setStopflag(stop); }
    bool prepare(const std::string& damaged, std::string& error) override {
        if (repair_.fileValidityCheckAtPath(damaged)) return true;
        error = "the file does not look like an AVI file";
        return false;
    }
    void run(const std::string& damaged, const std::string&, const std::string& workingPath) override {
        repair_.retrieveAudioVideoSamplesForFileAtPath(damaged, workingPath);
    }

private:
    RepairFileAvi repair_;
};

class MovieRepairJob : public RepairJob {
public:
    void setDelegate(const std::shared_ptr<RepairFileDelegate>& delegate) override { repair_.setDelegate(delegate); }
    void setStopflag(bool stop) override { repair_.setStopflag(stop); }
    bool prepare(const std::string&, std::string&) override { return true; }
    void run(const std::string& damaged, const std::string& reference, const std::string& workingPath) override {
        repair_.repairMOVWithRefFileAtPath(reference.empty() ? damaged : reference, damaged, workingPath);
    }

private:
    RepairFile repair_;
};

}  // namespace

std::unique_ptr<RepairJob> makeRepairJob(RepairKind kind, std::string& error) {
    switch (kind) {
    case RepairKind::Avi:
        return std::make_unique<AviRepairJob>();
    case RepairKind::Movie:
        return std::make_unique<MovieRepairJob>();
    case RepairKind::Unknown:
        break;
    }
    error = "unsupported file type (expected .avi, .mov, .mp4 or .m4v)";
    return nullptr;
}
