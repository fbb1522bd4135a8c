#include "RepairEngine.h"

#include "RepairFile.h"
#include "RepairFileAvi.h"

namespace {

class MovieRepairEngine final : public RepairEngine {
public:
    void setDelegate(const std::shared_ptr<RepairFileDelegate>& delegate) override { repairer_->setDelegate(delegate); }
    void setPause(bool pause) override { repairer_->setPauseRepairing(pause); }
    void setStop(bool stop) override { repairer_->setStopflag(stop); }
    void run(const std::string& referencePath, const std::string& damagedPath,
             const std::string& workingPath) override {
        repairer_->repairMOVWithRefFileAtPath(referencePath, damagedPath, workingPath);
    }
    std::shared_ptr<RepairFile> movieRepairer() const override { return repairer_; }

private:
    std::shared_ptr<RepairFile> repairer_ = std::make_shared<RepairFile>();
};

class AviRepairEngine final : public RepairEngine {
public:
    void setDelegate(const std::shared_ptr<RepairFileDelegate>& delegate) override { repairer_->setDelegate(delegate); }
    void setPause(bool pause) override { repairer_->setPauseRepairingAVI(pause); }
    void setStop(bool stop) override { repairer_->setStopflag(stop); }
    bool fileValidityCheckAtPath(const std::string& path) override { return repairer_->fileValidityCheckAtPath(path); }
    void run(const std::string&, const std::string& damagedPath, const std::string& workingPath) override {
        repairer_->retrieveAudioVideoSamplesForFileAtPath(damagedPath, workingPath);
    }
    std::shared_ptr<RepairFileAvi> aviRepairer() const override { return repairer_; }

private:
    std::shared_ptr<RepairFileAvi> repairer_ = std::make_shared<RepairFileAvi>();
};

}  // namespace

std::shared_ptr<RepairEngine> makeRepairEngine(RepairFamily family) {
    if (family == RepairFamily::Avi) return std::make_shared<AviRepairEngine>();
    return std::make_shared<MovieRepairEngine>();
}
