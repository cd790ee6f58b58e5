#pragma once
// A drive on the fake port that keeps parameters and records each request in the frame
// notation ("D154=20000", "C127", "G1"). It answers when the test says (Answer), so a
// request can be kept in flight while the program goes on; or, made OnDeliver, every
// request on the next Deliver, never from inside the write that caused it.
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/Codec.h"
#include "model/ParameterMirror.h"
#include "tests/support/FakePort.h"

namespace ordalis::test {

class ScriptedDrive {
public:
    enum Answering { WhenTold, OnDeliver };
    explicit ScriptedDrive(FakePort& port, Answering answering = WhenTold) : port_(port), answering_(answering) {
        port_.onWrite = [this](const std::vector<uint8_t>& frame) { Heard(frame); };
    }

    std::map<uint16_t, int64_t> params;  // reads answer them at the parameter's width; writes set them
    std::string model = "LQ340";         // answered to a read of the model name
    std::vector<std::string> requests;   // every request heard, in order
    bool silent = false;                 // hears nothing: records and answers nothing

    // Answering OnDeliver: a write of an id here is answered "send again" (code 1) as many
    // times as its count says; the EEPROM save with eepromCode when set.
    std::map<uint16_t, int> refuseWrites;
    uint8_t eepromCode = 0;
    int eepromWrites = 0;  // EEPROM saves answered as done

    bool Waiting() const { return waiting_.has_value(); }
    // Answers the request on the wire: 0 with the data of a read, else the condition code.
    void Answer(uint8_t code = 0) {
        ASSERT_TRUE(waiting_) << "no request on the wire";
        const DecodedRequest r = *waiting_;
        waiting_.reset();
        port_.Inject(Reply(r, code));
    }
    // OnDeliver: delivers what was answered since the last call; false when there was nothing.
    bool Deliver() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& a : pending) port_.Inject(a);
        return !pending.empty();
    }
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (const auto& h : requests)
            if (h[0] == 'D') w.push_back(h);
        return w;
    }

private:
    void Heard(const std::vector<uint8_t>& frame) {
        if (silent) return;
        auto r = DecodeRequest(frame.data(), frame.size());
        if (!r) return;  // the wake-up byte
        requests.push_back(RequestText(*r));
        if (answering_ == WhenTold) {
            waiting_ = std::move(r);
            return;
        }
        uint8_t code = 0;
        if (auto it = refuseWrites.find(r->id); r->command == CmdWrite && it != refuseWrites.end() && it->second > 0) {
            --it->second;
            code = 1;
        } else if (r->command == CmdEeprom) {
            code = eepromCode;
        }
        pending_.push_back(Reply(*r, code));
    }
    // The answer frame to r; a write answered as done takes effect.
    std::vector<uint8_t> Reply(const DecodedRequest& r, uint8_t code) {
        if (code != 0) return EncodeAnswer(r.address, 1, &code, 1);
        std::vector<uint8_t> data;
        if (r.command == CmdRead && r.id == pid::ModelName) {
            data.assign(model.begin(), model.end());
        } else if (r.command == CmdRead) {
            const ParamInfo* p = FindParameter(r.id);
            const int64_t v = params[r.id];
            for (int i = 0; i < (p ? p->Width : 2); ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        } else if (r.command == CmdWrite) {
            params[r.id] = RequestValue(r);
        } else if (r.command == CmdEeprom) {
            ++eepromWrites;
        }
        return EncodeAnswer(r.address, 0, data.data(), static_cast<uint8_t>(data.size()));
    }

    FakePort& port_;
    const Answering answering_;
    std::optional<DecodedRequest> waiting_;
    std::vector<std::vector<uint8_t>> pending_;
};

}  // namespace ordalis::test
