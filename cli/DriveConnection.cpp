/*
 * Wraps one DriveSession and its Session for command-line use and turns the core's signals and
 * record callbacks into blocking calls that return an exit code and a reason. Open names the port;
 * Connect then waits on the session's signals until the first one that decides the attempt. Read,
 * ReadRaw, Write, the status-word writes and the EEPROM save each send a single record through Run
 * and wait for its final status. Write reads first, so the mirror holds the drive's value before
 * it is compared, changed and sent. The free functions format mirror values from the parameter
 * catalogue for text and JSON output.
 */
#include "cli/DriveConnection.h"

#include <QJsonObject>
#include <QObject>
#include <limits>
#include <random>

#include "core/ConfigurationFile.h"
#include "core/Deferred.h"
#include "core/ParameterCatalogue.h"
#include "model/ModelFamily.h"
#include "core/FileTexts.h"
#include "core/Texts.h"

namespace ordalis::cli {

namespace {
// The drive's own code, or what the link makes of error answers to every re-send.
QString CodeText(uint16_t status) {
    // Failed gets words of its own; any other status, e.g. 5, comes out as "code 5".
    return status == Failed ? QStringLiteral("an error answer to the request and every re-send (code 1 or a damaged answer)")
                            : QStringLiteral("code %1").arg(status);
}

// Connect gives the whole attach or wake-up, a full read-back included, this long before it
// cancels; Run gives each single record the shorter limit.
constexpr auto kConnectDeadline = std::chrono::seconds(20);
constexpr auto kRequestDeadline = std::chrono::seconds(10);

// The values a field of each numeric type can hold, for Write's range check; Text yields min 0
// above max -1, an empty range that no value passes.
ValueRange RangeOf(ParamType type) {
    switch (type) {
        case ParamType::I16: return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
        case ParamType::U16: return {0, std::numeric_limits<uint16_t>::max()};
        case ParamType::I32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
        case ParamType::Text: break;
    }
    return {0, -1};
}
}  // namespace

QString ParameterName(uint16_t id) {
    const CatalogueEntry* e = FindCatalogueEntry(id);
    // An unknown id gives an empty name, which Describe and ParameterLine treat as no name.
    if (!e) return {};
    return QString::fromUtf8(*e->key ? e->key : e->logName);
}

QJsonObject ParameterJson(const ParameterMirror& mirror, uint16_t id) {
    QJsonObject o{{"id", id}, {"name", ParameterName(id)}};
    const CatalogueEntry* e = FindCatalogueEntry(id);
    // An id outside the catalogue keeps only its id and an empty name.
    if (!e) return o;
    o["logName"] = QString::fromUtf8(e->logName);
    o["unit"] = QString::fromUtf8(e->unit);
    // Text entries report the mirror's model name instead of a number.
    if (e->shown == Shown::Text) {
        o["value"] = QString::fromStdString(mirror.ModelName());
        return o;
    }
    const int64_t raw = MirrorValue(mirror, id);
    o["value"] = static_cast<qint64>(raw);
    o["shown"] = ShownValue(*e, raw);
    return o;
}

QString ParameterLine(const ParameterMirror& mirror, uint16_t id) {
    const QString name = ParameterName(id);
    const CatalogueEntry* e = FindCatalogueEntry(id);
    QString value;
    // An unknown id gets an empty value; text entries show the model name.
    if (!e || e->shown == Shown::Text) {
        value = e ? QString::fromStdString(mirror.ModelName()) : QString();
    } else {
        const int64_t raw = MirrorValue(mirror, id);
        value = ShownValue(*e, raw);
        if (*e->unit) value += u' ' + QString::fromUtf8(e->unit);
        // The raw number is added only when the shown form differs from it, e.g. 2.2 mH for raw
        // 220.
        if (e->shown != Shown::Plain) value += QStringLiteral("  (raw %1)").arg(raw);
    }
    // The id is right-aligned in three columns and the bracketed name left-aligned in eighteen, so
    // lines stay in columns; a missing name leaves blank space.
    return QStringLiteral("%1 %2 = %3").arg(id, 3).arg(name.isEmpty() ? QString() : "(" + name + ")", -18).arg(value);
}

// state_ is built on serial_, timers_ and prompt_, and drive_ on state_, so the member order in
// the header has to keep them declared in that order.
DriveConnection::DriveConnection(Environment& env, const PortChoice& port)
    : port_(port),
      serial_(env.ports),
      state_(serial_, timers_, prompt_, std::random_device{}()),
      drive_(state_, timers_, prompt_) {
    state_.settings = env.settings;
    // The tool's own messages are English; the core's follow them.
    state_.settings.LanguageIndex = 1;
    // Frames are logged only when the environment holds a log; the pointer stays owned by the
    // environment.
    if (env.frameLog) state_.link.SetFrameLog(env.frameLog.get());
}

// Polling and any pending operation stop before the port closes, so nothing is left sending on a
// closed port.
DriveConnection::~DriveConnection() {
    drive_.StopPoll();
    drive_.Cancel();
    serial_.Close();
}

QString DriveConnection::Describe(uint16_t id) const {
    const QString name = ParameterName(id);
    return name.isEmpty() ? QString::number(id) : QStringLiteral("%1 (%2)").arg(id).arg(name);
}

int DriveConnection::Open(QString* error) {
    // The port is opened by its COM name, e.g. number 3 gives COM3; the device path is only added
    // to the error text.
    serial_.SetCommName("COM" + std::to_string(port_.number));
    if (const PortOpenError e = serial_.Open(); e != PortOpenError::None) {
        *error = PortOpenErrorText(state_.settings, port_.name, e) + QStringLiteral(" (%1)").arg(port_.device);
        return kPortError;
    }
    return kDone;
}

void DriveConnection::SetQueue(uint8_t timeoutMs, uint8_t retries) {
    // Takes effect on the link at once, for every later RunQueue record.
    state_.link.SetRunTimeout(timeoutMs);
    state_.link.SetRunRetries(retries);
}

int DriveConnection::Connect(uint8_t address, const std::vector<int32_t>& rates, bool wake, bool fullReadBack,
                             QString* error) {
    // outcome stays -1 until the first deciding signal sets it; every handler checks that, so a
    // later signal cannot overwrite the first result or its error text.
    int outcome = -1;
    // The connections hang on this local object, which disconnects them when Connect returns, so
    // no handler outlives the locals it captures by reference.
    QObject guard;
    QObject::connect(&drive_, &DriveSession::Identified, &guard, [&](const QString&) {
        // Without a full read-back, identification alone ends the attempt successfully.
        if (!fullReadBack && outcome < 0) outcome = kDone;
    });
    QObject::connect(&drive_, &DriveSession::ReadBackProgress, &guard, [&](int done, int) {
        // The program's connection reads back at once: stop after the first record.
        if (!fullReadBack && done == 1 && outcome < 0) outcome = kDone;
    });
    QObject::connect(&drive_, &DriveSession::ReadBackDone, &guard, [&](const QString&) {
        // A completed read-back succeeds in either mode.
        if (outcome < 0) outcome = kDone;
    });
    QObject::connect(&drive_, &DriveSession::ReadBackFailed, &guard, [&](const QString& text) {
        if (outcome >= 0) return;
        *error = text;
        outcome = kRefused;
    });
    QObject::connect(&drive_, &DriveSession::LinkLost, &guard, [&] {
        if (outcome >= 0) return;
        *error = QStringLiteral("no answer from a drive at address %1 on %2").arg(address).arg(port_.name);
        outcome = kNoAnswer;
    });
    QObject::connect(&drive_, &DriveSession::Message, &guard, [&](const QString& text) {
        if (outcome >= 0) return;
        *error = text;
        // A session message that arrives before any result is taken as a port problem.
        outcome = kPortError;
    });
    QObject::connect(&drive_, &DriveSession::StateChanged, &guard, [&](LinkState s) {
        // Identified but no model the program knows: the attempt ended.
        const std::string model = state_.mirror.ModelName();
        // Only a return to Idle, before any result, with a non-empty model name that is neither
        // HV120 nor LQ/TR, ends the attempt here.
        if (s != LinkState::Idle || outcome >= 0 || model.empty() || IsHv120(model) || IsLqTrFamily(model)) return;
        *error = QStringLiteral("the drive at address %1 on %2 is a model the program does not know (%3)")
                     .arg(address)
                     .arg(port_.name)
                     .arg(QString::fromStdString(state_.mirror.ModelName()));
        outcome = kNoAnswer;
    });
    // Wake-up uses only the first rate; attaching gets the whole list.
    if (wake)
        drive_.ConnectDrive(port_.number, rates.front(), address);
    else
        drive_.AttachDrive(port_.number, rates, address, fullReadBack);
    // On the 20 s time-out the pending operation is cancelled and whatever model name the mirror
    // holds goes into the text.
    if (!WaitFor([&] { return outcome >= 0; }, kConnectDeadline)) {
        drive_.Cancel();
        *error = QStringLiteral("the drive at address %1 on %2 answered but was not identified (model %3)")
                     .arg(address)
                     .arg(port_.name)
                     .arg(QString::fromStdString(state_.mirror.ModelName()));
        return kNoAnswer;
    }
    // The program's read-back cut short: nothing of it may stay queued.
    if (drive_.CurrentState() == LinkState::ReadingBack && !fullReadBack) drive_.Cancel();
    return outcome;
}

uint16_t DriveConnection::Run(QueueLevel level, CommandRecord record, std::vector<uint8_t>* bytes) {
    int result = -1;
    // Sent and Retrying are progress reports and are skipped; only the first final status is kept,
    // and the answer's data are copied only when the caller asked for them and data came.
    record.Callback = [&result, bytes](uint16_t status, const uint8_t* data, uint8_t n) {
        if (status == Sent || status == Retrying) return;
        if (result >= 0) return;
        result = status;
        if (bytes && data) bytes->assign(data, data + n);
    };
    // The tool's own connection, with no window or capture beside it: its single records
    // go straight onto the link, also after a read-back cut short.
    if (state_.link.IsLinkLost()) return NoAnswer;
    // Run records reset the link first and go out as a one-record run list; a Lev2 record is
    // reported as NoAnswer while that queue is still busy, without waiting.
    if (level == RunQueue) {
        state_.link.ResetLink();
        state_.link.SendRunList(&record, 1);
    } else {
        if (state_.link.Queue(Lev2Queue).busy) return NoAnswer;
        state_.link.SendLev2List(&record, 1);
    }
    // Without a final status within 10 s the request counts as unanswered.
    if (!WaitFor([&] { return result >= 0; }, kRequestDeadline)) return NoAnswer;
    return static_cast<uint16_t>(result);
}

int DriveConnection::ReadRaw(uint16_t id, std::vector<uint8_t>* bytes, QString* error) {
    // The record reads into a local four-byte buffer; the caller gets the answer through bytes.
    uint8_t scratch[4] = {};
    const uint16_t status = Run(RunQueue, {CmdRead, id, sizeof scratch, scratch, sizeof scratch, nullptr}, bytes);
    if (status == NoAnswer) {
        *error = QStringLiteral("no answer to the read of %1").arg(id);
        return kNoAnswer;
    }
    // Any final status other than Answered, Failed included, is a refusal with its numeric code.
    if (status != Answered) {
        *error = QStringLiteral("the drive refused the read of %1 (code %2)").arg(id).arg(status);
        return kRefused;
    }
    return kDone;
}

int DriveConnection::Read(const std::vector<uint16_t>& ids, QString* error) {
    for (uint16_t id : ids) {
        const ParamInfo* p = FindParameter(id);
        const FieldRef f = state_.mirror.Field(id);
        // An id without parameter info or without a mirror field stops the list as a usage error;
        // ids before it stay read.
        if (!p || !f.Data) {
            *error = QStringLiteral("parameter %1 is not known").arg(id);
            return kUsage;
        }
        // The read fills the mirror field directly: the parameter's read length, into the field's
        // capacity.
        CommandRecord read{CmdRead, id, p->ReadLen, f.Data, f.Capacity, nullptr};
        read.TextTarget = p->Type == ParamType::Text;
        const uint16_t status = Run(RunQueue, read);
        // The first failing id ends the loop; later ids are not read.
        if (status == NoAnswer) {
            *error = QStringLiteral("no answer to the read of %1").arg(Describe(id));
            return kNoAnswer;
        }
        if (status != Answered) {
            *error = QStringLiteral("the drive refused the read of %1 (code %2)").arg(Describe(id)).arg(status);
            return kRefused;
        }
    }
    return kDone;
}

int DriveConnection::Write(uint16_t id, int64_t value, bool* sent, QString* error) {
    *sent = false;
    const ParamInfo* p = FindParameter(id);
    if (!p || p->Type == ParamType::Text) {
        *error = QStringLiteral("parameter %1 cannot be written").arg(Describe(id));
        return kUsage;
    }
    // The read refreshes the mirror, so an equal value returns kDone with *sent still false and
    // nothing written.
    if (const int r = Read({id}, error); r != kDone) return r;
    if (MirrorValue(state_.mirror, id) == value) return kDone;
    // The range check follows the read, e.g. 70000 for a U16 exceeds 65535 and is a usage error.
    const ValueRange range = RangeOf(p->Type);
    if (value < range.min || value > range.max) {
        *error = QStringLiteral("%1 is outside %2 .. %3 for %4").arg(value).arg(range.min).arg(range.max).arg(Describe(id));
        return kUsage;
    }
    // The new value goes into the mirror field first; the write record then sends that field's
    // bytes, its capacity narrowed to a byte as the length.
    switch (p->Type) {
        case ParamType::I16: state_.mirror.SetI16(id, static_cast<int16_t>(value)); break;
        case ParamType::U16: state_.mirror.SetU16(id, static_cast<uint16_t>(value)); break;
        case ParamType::I32: state_.mirror.SetI32(id, static_cast<int32_t>(value)); break;
        case ParamType::Text: break;
    }
    const FieldRef f = state_.mirror.Field(id);
    const CommandRecord write{CmdWrite, id, static_cast<uint8_t>(f.Capacity), f.Data, f.Capacity, nullptr};
    *sent = true;
    const uint16_t status = Run(Lev2Queue, write);
    if (status == NoAnswer) {
        *error = QStringLiteral("no answer to the write of %1").arg(Describe(id));
        return kNoAnswer;
    }
    if (status != Answered) {
        *error = QStringLiteral("the drive refused the write of %1 = %2 (%3) and keeps its value")
                     .arg(Describe(id))
                     .arg(value)
                     .arg(CodeText(status));
        return kRefused;
    }
    // The drive answered at the old rate and listens at the new one from now on.
    if (id == pid::BaudRate) drive_.FollowRate(static_cast<int32_t>(value));
    return kDone;
}

int DriveConnection::WriteStatusWord(const CommandList& list, QString* error) {
    // Only the list's first record is sent, on the Lev2 queue; a refusal shows the status word as
    // the mirror holds it, in four hex digits.
    const uint16_t status = Run(Lev2Queue, list.Records[0]);
    if (status == NoAnswer) {
        *error = QStringLiteral("no answer to the write of %1").arg(Describe(pid::StatusWord));
        return kNoAnswer;
    }
    if (status != Answered) {
        *error = QStringLiteral("the drive refused the write of %1 = 0x%2 (%3)")
                     .arg(Describe(pid::StatusWord))
                     .arg(state_.mirror.GetU16(pid::StatusWord), 4, 16, QLatin1Char('0'))
                     .arg(CodeText(status));
        return kRefused;
    }
    return kDone;
}

int DriveConnection::ClearFaults(QString* error) {
    // The mirror's word is set to 0 first, so a refusal text shows 0x0000.
    state_.mirror.SetU16(pid::StatusWord, 0);
    return WriteStatusWord(state_.lists.ClearFaultList, error);
}

int DriveConnection::FreeMotor(QString* error) {
    if (const int r = Read({pid::StatusWord}, error); r != kDone) return r;
    // Bit 6 is added to the word just read, e.g. 0x0011 becomes 0x0051; all other bits keep the
    // drive's value.
    state_.mirror.SetU16(pid::StatusWord, static_cast<uint16_t>(state_.mirror.GetU16(pid::StatusWord) | 0x0040));
    return WriteStatusWord(state_.lists.FreeMotorList, error);
}

int DriveConnection::EepromSave(QString* error) {
    // The program's save record and its messages; on the tool's own connection it goes
    // straight onto the link (see Run).
    const uint16_t status = Run(Lev2Queue, state_.lists.EepromSaveList.Records[0]);
    if (status == NoAnswer) {
        *error = QStringLiteral("no answer to the EEPROM save");
        return kNoAnswer;
    }
    if (status != Answered) {
        const Settings& s = state_.settings;
        // Failed gets the refusal text, any other code the condition-code text with its number;
        // either goes into the not-stored message in the language the constructor set.
        const QString why = status == Failed ? Text(s, FileTexts::kRefused) : Text(s, FileTexts::kConditionCode).arg(status);
        *error = Text(s, FileTexts::kEepromNotStored).arg(why);
        return kRefused;
    }
    return kDone;
}

}  // namespace ordalis::cli
