// The vantrel farm command line: submit, status, and the job steps the
// submitted scripts run on the nodes (analyse, chunk, join).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "vantrel/farm/farm_submit.h"

namespace vantrel::cli {

class FarmCommand {
public:
    FarmCommand(CLI::App& app, const char* argv0);
    bool Chosen() const { return farm_->parsed(); }
    int Run();

private:
    CLI::App* farm_ = nullptr;
    CLI::App* submit_ = nullptr;
    CLI::App* status_ = nullptr;
    CLI::App* analyse_ = nullptr;
    CLI::App* chunk_ = nullptr;
    CLI::App* join_ = nullptr;
    FarmSubmitRequest request_;
    std::string target_;
    int chunkIndex_ = 0;
    int attempt_ = 1;
};

}  // namespace vantrel::cli
