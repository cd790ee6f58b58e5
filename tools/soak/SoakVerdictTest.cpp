// The soak verdict: memory growth counts only after the baseline, a stalled poll and a
// run without captures fail as a failure dialog does.
#include <gtest/gtest.h>

#include "tools/soak/SoakCounters.h"

namespace ordalis::soak {
namespace {

// Samples a minute apart; rssMiB[i], polls and captures rising unless told otherwise.
std::vector<Sample> Minutes(std::vector<long> rssMiB, bool pollsStallAtEnd = false, bool noCaptures = false) {
    std::vector<Sample> out;
    for (size_t i = 0; i < rssMiB.size(); ++i) {
        Sample s;
        s.seconds = 60.0 * double(i);
        s.rssKiB = rssMiB[i] * 1024;
        s.polls = 100 * i;
        s.captures = noCaptures ? 0 : 10 * i;
        out.push_back(s);
    }
    if (pollsStallAtEnd && out.size() >= 2) out.back().polls = out[out.size() - 2].polls;
    return out;
}

TEST(SoakVerdict, FailsOnlyForTheRealFaults) {
    Limits limits;
    limits.baselineSeconds = 120;
    limits.maxGrowthKiB = 16 * 1024;
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        int failures;
        QStringList messages;
        bool ok;
        const char* reason;  // a piece of the first reason when failing
    } cases[] = {
        {"flat after start-up growth", Minutes({40, 60, 80, 81, 80, 81}), 0, {}, true, ""},
        {"growth within the bound", Minutes({40, 40, 40, 50, 55, 55}), 0, {}, true, ""},
        {"growth past the bound after the baseline", Minutes({40, 40, 40, 50, 60, 70}), 0, {}, false, "RSS grew"},
        {"a failure dialog", Minutes({40, 40, 40, 40}), 1, {}, false, "failure dialog"},
        {"the read-back's progress window", Minutes({40, 40, 40, 40}), 0, {"[dialog TForm10]"}, true, ""},
        {"a refused write's message", Minutes({40, 40, 40, 40}), 0, {"[dialog TForm10]", "refused"}, false, "unexpected"},
        {"the poll stopped answering", Minutes({40, 40, 40, 40}, true), 0, {}, false, "no poll"},
        {"no capture completed", Minutes({40, 40, 40, 40}, false, true), 0, {}, false, "no capture"},
    };
    for (const Case& c : cases) {
        const Verdict v = Judge(c.samples, c.failures, UnexpectedMessages(c.messages), limits);
        EXPECT_EQ(v.ok, c.ok) << c.what << ": " << v.reasons.join(';').toStdString();
        if (!c.ok && !v.reasons.isEmpty()) {
            EXPECT_TRUE(v.reasons[0].contains(QLatin1String(c.reason))) << c.what;
        }
    }
}

// Used to allow 64 MiB of growth: a leak that more than doubled the program's 47 MiB
// within the hour still passed.
TEST(SoakVerdict, DefaultBoundCatchesALeakOfTenMiB) {
    EXPECT_TRUE(Judge(Minutes({45, 47, 47, 47, 47, 47, 48, 48}), 0, {}, Limits{}).ok);
    EXPECT_FALSE(Judge(Minutes({45, 47, 47, 47, 47, 47, 52, 57}), 0, {}, Limits{}).ok);
}

TEST(SoakVerdict, GrowthPerHourIsMeasuredFromTheBaseline) {
    Limits limits;
    limits.baselineSeconds = 120;
    const Verdict v = Judge(Minutes({10, 30, 40, 41, 42}), 0, {}, limits);
    EXPECT_EQ(v.baselineSeconds, 120);
    EXPECT_EQ(v.baselineKiB, 40 * 1024);
    EXPECT_DOUBLE_EQ(v.growthKiBPerHour, 2 * 1024 * 30.0);  // 2 MiB in two minutes
}

}  // namespace
}  // namespace ordalis::soak
