#pragma once
// Motor parameters (TForm12): the motor's electrical and feedback data, read from the
// drive on every showing.
#include <QWidget>
#include <cstdint>

#include "core/DriveRequest.h"

class QLineEdit;

namespace ordalis {

class DriveAccess;

// Creates the window (TForm12) hidden, as a top-level window of parent.
QWidget* CreateMotorDataWindow(DriveAccess& drive, QWidget* parent);

class MotorDataWindow : public QWidget {
    Q_OBJECT
public:
    MotorDataWindow(DriveAccess& drive, QWidget* parent);

    // Asks for the motor data; the edits are filled by MotorReadDone.
    void FormShow();
    void MotorReadDone(const RequestResult& result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit(int number) const;

    DriveAccess& drive_;
    RequestId read_ = 0;  // the read on its way
};

}  // namespace ordalis
