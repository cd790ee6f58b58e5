// The bus scan over the fake bus with a fake clock: verdicts and rates, and that the port
// and the link are the session's again afterwards, however the scan ends.
#include "core/BusScan.h"
#include "tests/core/CoreFixture.h"

namespace ordalis::test {
namespace {

class BusScanTest : public CoreTest {
protected:
    BusScanTest() {
        QObject::connect(&scan, &BusScan::Probing, [this](int address, int32_t rate) {
            // Stray bytes while address 5 is probed at 9600: no valid answer.
            if (address == 5 && rate == 9600 && noiseAt5) port.Inject({0x00, 0xFF, 0x00});
        });
        QObject::connect(&scan, &BusScan::Finished, [this] { ++finished; });
    }
    // After a scan the session connects as usual: the link hears the port again.
    void ExpectTheSessionConnects(uint8_t address) {
        drive.ConnectDrive(1, 115200, address);
        Run(3000);
        EXPECT_EQ(session.mirror.ModelName(), bus.Find(address)->model);
        EXPECT_EQ(linkLost, 0);
    }
    BusScan scan{session};
    bool noiseAt5 = false;
    int finished = 0;
};

TEST_F(BusScanTest, VerdictsAndRatesOverEveryRate) {
    bus.drives = {{2, 19200, "LQ560"}, {9, 9600, "HV120"}};
    noiseAt5 = true;
    ASSERT_EQ(scan.Start("COM1", 9600, true), PortOpenError::None);
    Run(20000);
    ASSERT_EQ(finished, 1);
    const std::vector<ScanResult>& r = scan.Results();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[2].verdict, ScanVerdict::Found);
    EXPECT_EQ(r[2].rate, 19200);
    EXPECT_EQ(r[2].model, "LQ560");
    EXPECT_EQ(r[9].verdict, ScanVerdict::Found);
    EXPECT_EQ(r[9].rate, 9600);
    EXPECT_EQ(r[9].model, "HV120");
    EXPECT_EQ(r[5].verdict, ScanVerdict::Garbled);
    EXPECT_EQ(r[5].garbledRates, std::vector<int32_t>{9600});
    EXPECT_EQ(r[0].verdict, ScanVerdict::Silent);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(session.link.Queue(RunQueue).answerTimeout, 200);
    EXPECT_EQ(session.link.Queue(RunQueue).timeoutRetryLimit, 3);
    bus.drives[0].baud = 9600;
    ExpectTheSessionConnects(2);
}

TEST_F(BusScanTest, OneRateOnlyAndAStopInTheMiddle) {
    bus.drives = {{1, 38400, "LQ340"}};
    ASSERT_EQ(scan.Start("COM1", 38400, false, 0, 3), PortOpenError::None);
    Run(3000);
    ASSERT_EQ(scan.Results().size(), 4u);
    EXPECT_EQ(scan.Results()[1].verdict, ScanVerdict::Found);
    EXPECT_EQ(scan.Results()[1].rate, 38400);
    EXPECT_EQ(scan.Results()[2].verdict, ScanVerdict::Silent);

    ASSERT_EQ(scan.Start("COM1", 9600, true), PortOpenError::None);
    Run(150);
    scan.Stop();
    EXPECT_FALSE(scan.IsScanning());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BaudRate(), 9600);
    Run(2000);
    EXPECT_EQ(finished, 1) << "a stopped scan does not finish";
    ExpectTheSessionConnects(1);
}

// Used to probe the rates after the first only once: on a lossy line a drive at 115200
// whose answer was lost came out silent.
TEST_F(BusScanTest, ALostAnswerAtALaterRateIsSentAgain) {
    bus.drives = {{2, 115200, "LQ340"}};
    // The line loses the first probe of address 2 at 115200: the drive never hears it.
    const auto drive = port.onWrite;
    int lost = 0;
    port.onWrite = [&](const std::vector<uint8_t>& frame) {
        const auto r = DecodeRequest(frame.data(), frame.size());
        if (r && r->address == 2 && r->command == CmdCommTest && port.BaudRate() == 115200 && lost++ == 0) return;
        drive(frame);
    };
    ASSERT_EQ(scan.Start("COM1", 9600, true, 2, 2), PortOpenError::None);
    Run(5000);
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(lost, 2) << "the probe at 115200 went out again after the lost one";
    EXPECT_EQ(scan.Results()[0].verdict, ScanVerdict::Found);
    EXPECT_EQ(scan.Results()[0].rate, 115200);
    EXPECT_EQ(scan.Results()[0].model, "LQ340");
}

// Used to probe every address of a bus at 115200 at four other rates first: 16 drives
// took 13 s. After a drive answers, the next address is tried at its rate first.
TEST_F(BusScanTest, TheNextAddressIsTriedAtTheRateTheLastDriveAnsweredAt) {
    bus.drives = {{1, 115200, "LQ340"}, {2, 115200, "LQ340"}, {3, 115200, "HV120"}, {5, 9600, "LQ560"}};
    std::vector<std::pair<int, int32_t>> probes;
    QObject::connect(&scan, &BusScan::Probing, [&](int address, int32_t rate) { probes.emplace_back(address, rate); });
    ASSERT_EQ(scan.Start("COM1", 9600, true, 1, 5), PortOpenError::None);
    Run(20000);
    ASSERT_EQ(finished, 1);
    const std::vector<std::pair<int, int32_t>> expected = {
        {1, 9600}, {1, 19200}, {1, 38400}, {1, 57600}, {1, 115200},  // the first drive: every rate
        {2, 115200}, {3, 115200},                                    // then the bus's rate at once
        {4, 115200}, {4, 9600}, {4, 19200}, {4, 38400}, {4, 57600},  // an empty address: all
        {5, 115200}, {5, 9600}};
    EXPECT_EQ(probes, expected);
    for (int a : {1, 2, 3, 5}) EXPECT_EQ(scan.Results()[size_t(a - 1)].verdict, ScanVerdict::Found) << a;
}

TEST_F(BusScanTest, APortThatCannotBeOpenedStartsNothing) {
    port.openResults["COM4"] = PortOpenError::PortInUse;
    EXPECT_EQ(scan.Start("COM4", 9600, true), PortOpenError::PortInUse);
    EXPECT_FALSE(scan.IsScanning());
    Run(500);
    EXPECT_TRUE(port.written.empty());
}

}  // namespace
}  // namespace ordalis::test
