// capture: one oscilloscope capture through the core's CaptureSequence, on a drive
// connected and read back as the program does, saved as CSV.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "cli/Commands.h"
#include "cli/DriveConnection.h"
#include "core/CaptureExport.h"
#include "core/CaptureSequence.h"
#include "model/ModelFamily.h"

namespace ordalis::cli {

namespace {

// "25ms", "0.5s", "250000us" or a number of milliseconds, as microseconds.
bool ParseTraceTime(const QString& text, uint32_t* us) {
    // With no suffix the number is taken as milliseconds (scale 1000). "us" and "ms" are tested
    // before "s" because both also end in "s". Example: "0.5s" chops to "0.5" and gives 0.5 × 1e6
    // = 500000.
    QString t = text.trimmed().toLower();
    double scale = 1000;
    if (t.endsWith(QLatin1String("us"))) {
        scale = 1;
        t.chop(2);
    } else if (t.endsWith(QLatin1String("ms"))) {
        t.chop(2);
    } else if (t.endsWith(QLatin1String("s"))) {
        scale = 1e6;
        t.chop(1);
    }
    bool ok = false;
    const double v = t.toDouble(&ok) * scale;
    if (!ok) return false;
    // Only a value within 0.5 µs of an entry of TraceTimesUs is accepted, and the table's exact
    // entry is stored. So "1.25s" yields exactly 1250000 even if the double product is slightly
    // off.
    for (uint32_t allowed : TraceTimesUs)
        if (std::abs(v - allowed) < 0.5) {
            *us = allowed;
            return true;
        }
    return false;
}

}  // namespace

// Every option is checked before any connection is made. The recorder lists are then sent one at a
// time, each waiting for an idle link. Finally a single capture runs, bounded by the capacity and
// baud deadline, and is written to CSV. Returns kDone or the Fail code.
int CaptureCommand(Environment& env, const Args& args) {
    std::array<int16_t, TraceChannels> codes{};
    // SkipEmptyParts makes "1,,4" two channels. The codes array starts zeroed, so slots beyond the
    // given channels keep code 0.
    const QStringList channels = args.Value("channels").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (channels.isEmpty() || channels.size() > TraceChannels)
        return Fail(kUsage, QStringLiteral("--channels takes 1 to 6 variable codes, e.g. --channels 1,4"));
    for (int k = 0; k < channels.size(); ++k) {
        int64_t code = 0;
        // Accepted codes run from 1 to TraceCodeCount − 1; code 0 is only used for the unused
        // slots.
        if (!ParseNumber(channels[k], &code) || code < 1 || code >= TraceCodeCount)
            return Fail(kUsage, QStringLiteral("'%1' is no variable code (1 .. %2)").arg(channels[k]).arg(TraceCodeCount - 1));
        codes[static_cast<size_t>(k)] = static_cast<int16_t>(code);
    }
    // Without --time, the first entry of TraceTimesUs is used.
    uint32_t traceUs = TraceTimesUs[0];
    if (args.Has("time") && !ParseTraceTime(args.Value("time"), &traceUs))
        return Fail(kUsage, QStringLiteral("--time must be one of 25ms, 50ms, 125ms, 250ms, 500ms, 1.25s, 2.5s, 5s"));
    const QString csv = args.Value("csv");
    if (csv.isEmpty()) return Fail(kUsage, QStringLiteral("--csv FILE names where the samples go"));

    std::unique_ptr<DriveConnection> c;
    if (const int r = ConnectDrive(env, args, true, &c); r != kDone) return r;
    DriveSession& drive = c->Drive();
    // Polling is stopped and the link is let go idle, so the recorder lists below do not share the
    // line with poll traffic. This first wait's result is not checked.
    drive.StopPoll();
    DriveLink& link = c->State().link;
    auto idle = [&] { return WaitFor([&] { return !link.AnyBusy(); }, std::chrono::seconds(20)); };
    idle();
    CaptureSequence capture(drive.Capture());
    // The velocity factors are updated only when IsHv120 holds for the mirrored model name.
    if (IsHv120(c->State().mirror.ModelName())) capture.UpdateVelocityFactors();
    bool ended = false;
    CaptureEnd why = CaptureEnd::NoAnswer;
    capture.OnEnded = [&](CaptureEnd e) {
        ended = true;
        why = e;
    };
    // One recorder list at a time: a list queued while another runs would replace it.
    capture.SelectTraceTime(traceUs);
    capture.SendSetup();
    if (!idle()) return Fail(kNoAnswer, QStringLiteral("the recorder set-up was not answered"));
    // All TraceChannels slots are sent, not just the requested ones, so unused slots go out with
    // code 0. Each list waits for the link to go idle before the next.
    for (int k = 0; k < TraceChannels; ++k) {
        capture.SendChannel(k, codes[static_cast<size_t>(k)]);
        if (!idle()) return Fail(kNoAnswer, QStringLiteral("the channel set-up was not answered"));
    }
    capture.SendTraceTime(traceUs);
    if (!idle()) return Fail(kNoAnswer, QStringLiteral("the trace time was not answered"));
    // Single mode makes a good capture end with CaptureEnd::Single after one picture.
    capture.SetSingle(true);
    switch (capture.Start()) {
        case StartResult::Started: break;
        case StartResult::NoSampling: return Fail(kNoAnswer, QStringLiteral("the drive did not tell its recorder's capacity"));
        case StartResult::NoChannel:
        case StartResult::NotSent: return Fail(kNoAnswer, QStringLiteral("the capture could not be started"));
    }
    // As long as the recorder's capacity and the line rate make the capture last, not a
    // fixed time: a large recorder at 9600 baud takes minutes.
    const std::chrono::milliseconds deadline = capture.Deadline(c->State().Port().BaudRate());
    // On timeout, the capture is aborted before the failure is reported, so nothing keeps running
    // on the link.
    if (!WaitFor([&] { return ended; }, deadline)) {
        capture.Abort();
        return Fail(kNoAnswer, QStringLiteral("the capture did not complete within %1 s").arg(deadline.count() / 1000.0));
    }
    // NoAnswer gets its own message. Any end not listed in the switch falls to the default "ended
    // before complete" failure.
    if (why == CaptureEnd::NoAnswer) return Fail(kNoAnswer, QStringLiteral("the drive stopped answering during the capture"));
    switch (why) {
        case CaptureEnd::Single: break;
        case CaptureEnd::Refused:
            return Fail(kRefused, QStringLiteral("the drive refused the capture (code %1)").arg(capture.RefusedStatus()));
        case CaptureEnd::OutOfStep:
            return Fail(kRefused, QStringLiteral("the drive sent samples while its recorder was still recording"));
        case CaptureEnd::BadAnswer:
            return Fail(kRefused, QStringLiteral("the capture's samples did not fit its channels"));
        default: return Fail(kRefused, QStringLiteral("the capture ended before its picture was complete"));
    }
    const CaptureResult& r = capture.Last();
    // The CSV origin records the current time, the mirrored model name, the drive's address and
    // the constant 1.
    const CaptureOrigin origin{QDateTime::currentDateTime(), QString::fromStdString(c->State().mirror.ModelName()),
                               c->Address(), 1};
    QString error;
    if (!WriteCaptureCsv(csv, r, origin, capture.Info(), &error))
        return Fail(kFileError, QStringLiteral("%1 could not be written: %2").arg(csv, error));
    // Only the requested codes are reported, not the zero-filled unused slots.
    QJsonArray used;
    for (int k = 0; k < channels.size(); ++k) used.append(codes[static_cast<size_t>(k)]);
    // With --json a compact object is printed; otherwise one line. For example, a TraceTimeUs of
    // 500000 prints "over 500 ms".
    if (args.Has("json"))
        PrintJson(QJsonObject{{"file", csv},
                              {"samples", r.SampleCount},
                              {"sampleIntervalNs", static_cast<qint64>(r.SampleIntervalNs)},
                              {"traceTimeUs", static_cast<qint64>(r.TraceTimeUs)},
                              {"channels", used}});
    else
        Out(QStringLiteral("%1 samples of %2 channel(s) over %3 ms into %4")
                .arg(r.SampleCount)
                .arg(channels.size())
                .arg(r.TraceTimeUs / 1000.0)
                .arg(csv));
    return kDone;
}

}  // namespace ordalis::cli
