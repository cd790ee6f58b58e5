/*
 * Implements the wizard's ConnectionAccess interface over a Session and a DriveSession, both held
 * by reference. Neither is owned, so both must outlive this object, and each call goes straight to
 * one of them.
 */
#pragma once
// The wizard's ConnectionAccess over the program's Session and its DriveSession.
#include "core/ConnectionAccess.h"

namespace ordalis {

struct Session;
class DriveSession;

class SessionConnection : public ConnectionAccess {
public:
    SessionConnection(Session& state, DriveSession& drive) : state_(state), drive_(drive) {}

    uint8_t Language() const override;
    const LinkRecord& StoredLink() const override;
    void StoreLink(const LinkRecord& record) override;
    bool TryOtherRates() const override;
    void SetTryOtherRates(bool on) override;
    QStringList ProbePorts() override;
    PortDescription DescribePort(const QString& portName) const override;
    void ConnectDrive(uint8_t port, int32_t baud, uint8_t address) override;
    bool ConnectStoredLink() override;
    void CancelConnecting() override;
    bool IsConnecting() const override;
    void StopPoll() override;
    AddressSearchHandle* NewAddressSearch(QObject* parent) override;

private:
    Session& state_;
    DriveSession& drive_;
};

}  // namespace ordalis
