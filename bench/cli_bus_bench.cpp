// One ordalis-cli call over a line of 16 drives against 16 calls of one drive each, as a
// shell loop runs them; both against the simulator pacing its answers at 115200 baud,
// every drive at that rate. Each command writes parameter 39 and stores it in the EEPROM.
// The values alternate from run to run, so every run really writes. Prints the median
// and spread of each and their ratio; asserts nothing.
//
//   ordalis_cli_bus_bench [runs]   (default 5)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/simsupport/SimProcess.h"

namespace {

constexpr int kDrives = 16;

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

class Tool {
public:
    explicit Tool(const std::string& link) {
        QFile cfg(dir_.filePath(QStringLiteral("cfg.ini")));
        if (cfg.open(QIODevice::WriteOnly)) cfg.write("[ports]\r\nCOM1=" + QByteArray::fromStdString(link) + "\r\n");
    }
    // Seconds the command took; exit code into *code.
    double Run(const QStringList& args, int* code) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORDALIS_CFG"), dir_.filePath(QStringLiteral("cfg.ini")));
        env.insert(QStringLiteral("HOME"), dir_.path());
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(ORDALIS_CLI_PATH), args);
        p.waitForFinished(120000);
        *code = p.exitCode();
        return t.nsecsElapsed() / 1e9;
    }

private:
    QTemporaryDir dir_;
};

QStringList Write(int value, const QString& address, const QStringList& extra = {}) {
    return QStringList{"write", QStringLiteral("39=%1").arg(value), "--eeprom-save", "--port", "COM1",
                       "--address", address, "--baud", "115200"} +
           extra;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::string> args = {"--pace"};
    for (int a = 0; a < kDrives; ++a) {
        args.insert(args.end(), {"--drive", std::to_string(a) + ":LQ340", "--param", std::to_string(a) + ":53=115200"});
    }
    ordalis::testing::SimProcess sim(args);
    std::vector<double> oneCall, loop, wakeLoop;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        // Every run on drives fresh at 115200: a wake-up wakes every drive back to 9600,
        // so the --wake loop leaves all but its last drive there.
        if (!sim.Start()) {
            std::fprintf(stderr, "simulator did not start: %s\n", sim.Output().c_str());
            return 1;
        }
        const Tool tool(sim.LinkPath());
        int code = 0;
        oneCall.push_back(tool.Run(Write(600 + i % 2, QStringLiteral("0-%1").arg(kDrives - 1)), &code));
        failures += code != 0;
        double seconds = 0;
        for (int a = 0; a < kDrives; ++a) {
            seconds += tool.Run(Write(700 + i % 2, QString::number(a)), &code);
            failures += code != 0;
        }
        loop.push_back(seconds);
        // The program's own connection (wake-up, rate switch) for every drive, as before.
        seconds = 0;
        for (int a = 0; a < kDrives; ++a) {
            seconds += tool.Run(Write(800 + i % 2, QString::number(a), {"--wake"}), &code);
            failures += code != 0;
        }
        wakeLoop.push_back(seconds);
        sim.Stop();
    }
    const auto print = [](const char* what, const Figures& f) {
        std::printf("%-52s median %6.2f s  (min %.2f, max %.2f)\n", what, f.median, f.min, f.max);
    };
    const Figures one = Summary(oneCall), each = Summary(loop), woken = Summary(wakeLoop);
    std::printf("16 drives at 115200 baud, paced simulator, %d runs, write 39 --eeprom-save\n", runs);
    print("one call, --address 0-15", one);
    print("16 calls, one drive each (shell loop)", each);
    print("16 calls with --wake (the program's connection)", woken);
    std::printf("ratio loop / one call: %.1f;  --wake loop / one call: %.1f\n", each.median / one.median,
                woken.median / one.median);
    if (failures) std::printf("%d commands failed\n", failures);
    return failures ? 1 : 0;
}
