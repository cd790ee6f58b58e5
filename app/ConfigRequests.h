#pragma once
// A run of requests on the drive for the configuration windows, one after the other on
// the request path: a read of a parameter, or a write of it followed by a read that tells
// what the drive holds afterwards (also after a refusal). A request that gets no answer
// or is dropped ends the run: the link is gone and the rest would fail the same way.
#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/DriveRequest.h"

namespace ordalis {

class DriveAccess;

struct ConfigStep {
    uint16_t id = 0;
    std::optional<int64_t> write;  // none: read only
};

struct ConfigStepResult {
    bool taken = true;  // false: the request path did not take it (nothing sent)
    RequestResult write;
    RequestResult read;
    // The end that matters for the user: the write's when it failed, else the read's.
    Outcome End() const { return write.outcome != Outcome::Done ? write.outcome : read.outcome; }
};

class ConfigRequests : public QObject {
    Q_OBJECT
public:
    explicit ConfigRequests(DriveAccess& drive, QObject* parent = nullptr);

    // False when one is running already.
    bool Start(std::vector<ConfigStep> steps);
    bool Running() const { return index_ < steps_.size(); }
    size_t Count() const { return steps_.size(); }

signals:
    void StepEnded(int index, const ordalis::ConfigStepResult& result);
    // complete: every step ran (each may still have been refused).
    void Finished(bool complete);

private:
    void Next();
    void Ended(RequestId id, const RequestResult& result);
    void EndStep();

    DriveAccess& drive_;
    std::vector<ConfigStep> steps_;
    size_t index_ = 0;
    RequestId pending_ = 0;
    bool reading_ = false;
    ConfigStepResult result_;
};

}  // namespace ordalis
