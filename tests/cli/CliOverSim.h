#pragma once
// The simulator started for a test with a settings file whose COM1 is its link, and the
// tool run against it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::clitest {

class CliOverSim : public ::testing::Test {
protected:
    // Starts the simulator with args and a settings file whose COM1 is its link.
    void Start(std::vector<std::string> args) {
        sim = std::make_unique<testing::SimProcess>(std::move(args));
        ASSERT_TRUE(sim->Start()) << sim->Output();
        env = std::make_unique<CliEnv>(QStringList{"COM1=" + QString::fromStdString(sim->LinkPath())});
    }
    CliResult Cli(QStringList args) const { return env->Run(args); }
    // The drive at the rate it runs at (the tool finds it).
    static QStringList Drive(QStringList args, int address = 1) {
        return args + QStringList{"--port", "COM1", "--address", QString::number(address)};
    }

    std::unique_ptr<testing::SimProcess> sim;
    std::unique_ptr<CliEnv> env;
};

}  // namespace ordalis::clitest
