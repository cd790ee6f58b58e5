#pragma once
// Drives reached from the command line over one port: each attached at the rate it runs
// at (or, asked for, with the program's own connect operation: wake-up, baud switch)
// through DriveSession, then single requests whose answers the tool waits for. The port
// stays open from one drive to the next. Every method returns an ExitCode and, on
// failure, a plain-words reason.
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "cli/CliSupport.h"
#include "core/DriveSession.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"

namespace ordalis::cli {

class DriveConnection {
public:
    DriveConnection(Environment& env, const PortChoice& port);
    ~DriveConnection();

    // Opens the port once, so that one that cannot be opened has its own exit code and
    // the reason in plain words.
    int Open(QString* error);
    // The RunQueue's answer time-out (ms) and re-sends for every request that follows.
    void SetQueue(uint8_t timeoutMs, uint8_t retries);
    // rates: the rates the drive may answer at, the likeliest first (one: that rate only).
    // wake: the program's own connection instead (wake-up byte, rate switch to
    // rates.front()). fullReadBack: the model's whole read-back (every parameter the
    // program shows); otherwise the drive is identified only.
    int Connect(uint8_t address, const std::vector<int32_t>& rates, bool wake, bool fullReadBack, QString* error);
    // Reads the parameters into the mirror, one request each.
    int Read(const std::vector<uint16_t>& ids, QString* error);
    // Reads a parameter the program keeps no field for: the answer's bytes as they came.
    int ReadRaw(uint16_t id, std::vector<uint8_t>* bytes, QString* error);
    // The program's checks: equal to the drive's value (read first) → nothing sent,
    // outside the field's range → usage error; else stored and written. *sent tells
    // whether a write went out. A rate (53) the drive has taken is followed by the port.
    int Write(uint16_t id, int64_t value, bool* sent, QString* error);
    // Parameter 137 as the status monitor's buttons write it: Clear (0) or Free Motor
    // (the drive's word read first, bit 6 set).
    int ClearFaults(QString* error);
    int FreeMotor(QString* error);
    // Stores the working parameters in the drive's EEPROM.
    int EepromSave(QString* error);

    Session& State() { return state_; }
    DriveSession& Drive() { return drive_; }
    uint8_t Address() const { return state_.link.SlaveAddress; }
    int32_t Baud() { return state_.Port().BaudRate(); }

private:
    // Sends one record and waits for its end: Answered, NoAnswer, Failed or a drive code.
    // bytes (when given) receives the answer's data.
    uint16_t Run(QueueLevel level, CommandRecord record, std::vector<uint8_t>* bytes = nullptr);
    QString Describe(uint16_t id) const;
    int WriteStatusWord(const CommandList& list, QString* error);

    PortChoice port_;
    QtTimerFactory timers_;
    CliPrompt prompt_;
    QtSerialPort serial_;
    Session state_;
    DriveSession drive_;
};

// The parameter's short name from the catalogue (its log name where it has no other);
// empty for an id the catalogue does not hold.
QString ParameterName(uint16_t id);
// A parameter of the mirror for the tool's output: id, name, log name, unit, the raw value
// and the value as the program shows it (the model name as text).
QJsonObject ParameterJson(const ParameterMirror& mirror, uint16_t id);
// "127 (Ls)             = 2.2 mH  (raw 220)"
QString ParameterLine(const ParameterMirror& mirror, uint16_t id);

}  // namespace ordalis::cli
