/*
 * Shared command-line helpers. They load settings and the port map into an Environment, and turn a
 * --port argument into a name, device path and number. They also print text and compact JSON, rank
 * exit codes, and report failures, also as JSON on stdout when a file-wide flag is set. Finally
 * they wait on a Qt event loop for a condition and parse decimal or hexadecimal integers.
 */
#include "cli/CliSupport.h"

#include "core/PortInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace ordalis::cli {

Environment Environment::Load() {
    Environment env;
    env.paths = ResolveSettingsPaths(QCoreApplication::applicationDirPath());
    LoadSettings(env.paths.read, env.settings);
    env.ports = PortMap::FromIni(env.paths.read);
    env.portNames = PortNames(env.paths.read);
    return env;
}

bool ResolvePort(Environment& env, const QString& text, PortChoice* choice, QString* error) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *error = QStringLiteral("no port given: use --port COM1 or --port /dev/ttyUSB0");
        return false;
    }
    // For a device path, an existing COMn mapping with a nonzero number is reused. Otherwise the
    // search runs from COM255 downward for a name whose DevicePath is the name itself, that is,
    // unmapped, and maps it to the path in env.ports. In that case the chosen name is the path.
    if (t.contains(QLatin1Char('/'))) {
        // A device path: the COMn mapped to it, else a free number mapped to it here.
        for (const QString& name : env.portNames) {
            if (env.ports.DevicePath(name) == t) {
                *choice = {name, t, static_cast<uint8_t>(name.mid(3).toUInt())};
                // A mapped name whose text after "COM" is not a number gives 0 and is passed over.
                if (choice->number != 0) return true;
            }
        }
        for (int n = 255; n > 0; --n) {
            const QString name = QStringLiteral("COM%1").arg(n);
            if (env.ports.DevicePath(name) != name) continue;
            env.ports.Set(name, t);
            *choice = {t, t, static_cast<uint8_t>(n)};
            return true;
        }
        *error = QStringLiteral("no free port number for %1").arg(t);
        return false;
    }
    const QString name = t.toUpper();
    bool ok = false;
    const uint n = name.startsWith(QLatin1String("COM")) ? name.mid(3).toUInt(&ok) : 0;
    // The number must lie in 1..255, because it is kept as a uint8_t.
    if (!ok || n < 1 || n > 255) {
        *error = QStringLiteral("'%1' is no port: use COM1 .. COM255 or a device path").arg(t);
        return false;
    }
    *choice = {name, env.ports.DevicePath(name), static_cast<uint8_t>(n)};
    return true;
}

void Out(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Err(const QString& line) {
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void PrintJson(const QJsonValue& value) {
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Out(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

int WorseExitCode(int a, int b) {
    // kDone ranks 0, kDifferent 1, and every other code 100 plus the code. So any error outranks a
    // difference, the larger error code wins, and ties keep a. Example: (kDifferent, kDone)
    // returns kDifferent.
    auto rank = [](int code) { return code == kDifferent ? 1 : code == kDone ? 0 : 100 + code; };
    return rank(a) >= rank(b) ? a : b;
}

namespace {
// Set by SetJsonErrors and read by Fail.
bool g_jsonErrors = false;
}  // namespace

void SetJsonErrors(bool on) { g_jsonErrors = on; }
bool JsonErrors() { return g_jsonErrors; }

QJsonObject ErrorJson(int code, const QString& message, int address) {
    QJsonObject o{{"error", QJsonObject{{"code", code}, {"message", message}}}};
    if (address >= 0) o["address"] = address;
    return o;
}

int Fail(int code, const QString& message) {
    Err(QStringLiteral("ordalis-cli: ") + message);
    // The message always goes to stderr; with the flag on, it is also repeated as JSON on stdout.
    if (g_jsonErrors) PrintJson(ErrorJson(code, message));
    return code;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    // A condition already met returns at once, without running a loop.
    if (done()) return true;
    QEventLoop loop;
    QTimer tick;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The condition is polled every 2 ms. The deadline is clamped to int's range because QTimer
    // takes int milliseconds, and done() is asked once more after the loop ends.
    tick.start(2);
    limit.start(static_cast<int>(std::min<int64_t>(deadline.count(), std::numeric_limits<int>::max())));
    loop.exec();
    return done();
}

bool ParseNumber(const QString& text, int64_t* value) {
    bool ok = false;
    const QString t = text.trimmed();
    // The sign is split off before the "0x" test, so "-0x10" parses as hexadecimal 10 and yields
    // −16.
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = negative ? t.mid(1) : t;
    qlonglong v = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? digits.mid(2).toLongLong(&ok, 16)
                                                                               : digits.toLongLong(&ok, 10);
    if (!ok) return false;
    *value = negative ? -v : v;
    return true;
}

}  // namespace ordalis::cli
